; bench/compiled/calls.pasm: three small calls a round in the shape a
; compiler writes them: frames of 17, 11 and 9 words with their constants
; and temporaries, a vector parameter among floats, every argument passed
; with STORE_V, each result copied out of RETURN through a temporary.
; About 889,500 statements; calls.lua does the same work.
.builtin print 8
.builtin ftos 9

; x brought below m by one subtraction: a 9-word frame.
.function wrap(float x, float m)
    .local float t_lt
    .local float t_sub
    .local float r
    .local float t_r1
    .local float t_r2
    .local float t_r3
    .local float t_r4
    LT      x, m, t_lt
    IFNOT   t_lt, over
    RETURN  x
over:
    SUB_F   x, m, t_sub
    STORE_F t_sub, r
    RETURN  r
    DONE
.end

; v_x * v_y + v_z + c - d: an 11-word frame, a vector parameter before two floats.
.function mix(vector v, float c, float d)
    .local float t1
    .local float t2
    .local float t3
    .local float t4
    .local float r
    .local float t5
    MUL_F   v, v+1, t1
    ADD_F   t1, v+2, t2
    ADD_F   t2, c, t3
    SUB_F   t3, d, t4
    STORE_F t4, r
    RETURN  r
    DONE
.end

; k + 1 brought below 16: a 17-word frame (the parameter, two constants,
; locals and the temporaries of every expression of the function).
.function advance(float k)
    .local float one = 1
    .local float sixteen = 16
    .local float x
    .local float t_add
    .local float t_lt
    .local float t_sub
    .local float r
    .local vector t_v1
    .local vector t_v2
    .local float t_f1
    .local float t_f2
    .local float t_f3
    ADD_F   k, one, t_add
    STORE_F t_add, x
    LT      x, sixteen, t_lt
    IFNOT   t_lt, over
    RETURN  x
over:
    SUB_F   x, sixteen, t_sub
    RETURN  t_sub
    DONE
.end

.function main
    .local float i
    .local float k
    .local float acc
    .local float rounds = 24000
    .local float one = 1
    .local float three = 3
    .local float zero = 0
    .local float seven = 7
    .local float prime = 99991
    .local float t_lt
    .local float t_ret
    .local vector t_v
    .local float t_i
    .local string t_s
loop:
    LT      i, rounds, t_lt
    IFNOT   t_lt, done
    STORE_V k, PARM0
    CALL1   advance
    STORE_F RETURN, t_ret
    STORE_F t_ret, k
    STORE_F k, t_v
    STORE_F three, t_v+1
    STORE_F zero, t_v+2
    STORE_V t_v, PARM0
    STORE_V acc, PARM1
    STORE_V seven, PARM2
    CALL3   mix
    STORE_F RETURN, t_ret
    STORE_F t_ret, acc
    STORE_V acc, PARM0
    STORE_V prime, PARM1
    CALL2   wrap
    STORE_F RETURN, t_ret
    STORE_F t_ret, acc
    ADD_F   i, one, t_i
    STORE_F t_i, i
    GOTO    loop
done:
    STORE_V acc, PARM0
    CALL1   ftos
    STORE_S RETURN, t_s
    STORE_V "calls acc ", PARM0
    STORE_V t_s, PARM1
    STORE_V " k ", PARM2
    CALL3   print
    STORE_V k, PARM0
    CALL1   ftos
    STORE_S RETURN, t_s
    STORE_V t_s, PARM0
    STORE_V "\n", PARM1
    CALL2   print
    DONE
.end
