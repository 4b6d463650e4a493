; bench/calls.pasm: many small calls with several parameters: per step one
; call of a four-parameter function and two of a two-parameter one. About
; 959,100 statements; calls.lua does the same work.
.builtin print 8
.builtin ftos 9

; x brought below m by one subtraction.
.function wrap(float x, float m)
    .local float t
    LT      x, m, t
    IFNOT   t, over
    RETURN  x
over:
    SUB_F   x, m, t
    RETURN  t
.end

; a * b + c - d
.function mix(float a, float b, float c, float d)
    .local float t
    MUL_F   a, b, t
    ADD_F   t, c, t
    SUB_F   t, d, t
    RETURN  t
.end

.function main
    .local float i
    .local float k
    .local float acc
    .local float t
    .local float c
loop:
    LT      i, 33000, c
    IFNOT   c, done
    ADD_F   k, 1, t
    STORE_F t, PARM0
    STORE_F 16, PARM1
    CALL2   wrap
    STORE_F RETURN, k
    STORE_F k, PARM0
    STORE_F 3, PARM1
    STORE_F acc, PARM2
    STORE_F 7, PARM3
    CALL4   mix
    STORE_F RETURN, acc
    STORE_F acc, PARM0
    STORE_F 99991, PARM1
    CALL2   wrap
    STORE_F RETURN, acc
    ADD_F   i, 1, i
    GOTO    loop
done:
    STORE_F acc, PARM0
    CALL1   ftos
    STORE_S "calls acc ", PARM0
    STORE_S RETURN, PARM1
    STORE_S " k ", PARM2
    CALL3   print
    STORE_F k, PARM0
    CALL1   ftos
    STORE_S RETURN, PARM0
    STORE_S "\n", PARM1
    CALL2   print
    DONE
.end
