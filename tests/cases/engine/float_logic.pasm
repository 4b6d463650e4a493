; float_logic.pasm: float truth in NOT_F, AND and OR (zero of either sign
; and NaN are false) against the raw-bit tests of IF and IFNOT (every
; non-zero word branches). Entity and function references are denormal
; floats: true for the logic, as in "if (e && f)".
.builtin print 8
.builtin ftos 9
.global entity e = int:64

.function out(float v)
    STORE_F v, PARM0
    CALL1   ftos
    STORE_S " ", PARM0
    STORE_S RETURN, PARM1
    CALL2   print
    RETURN
.end

; prints label, then NOT_F a, AND a b, OR a b, IF a taken, IFNOT a taken
.function row(string label, float a, float b)
    .local float r
    STORE_S label, PARM0
    CALL1   print
    NOT_F   a, #0, r
    STORE_F r, PARM0
    CALL1   out
    AND     a, b, r
    STORE_F r, PARM0
    CALL1   out
    OR      a, b, r
    STORE_F r, PARM0
    CALL1   out
    STORE_F 0, r
    IF      a, +2
    GOTO    +2
    STORE_F 1, r
    STORE_F r, PARM0
    CALL1   out
    STORE_F 0, r
    IFNOT   a, +2
    GOTO    +2
    STORE_F 1, r
    STORE_F r, PARM0
    CALL1   out
    STORE_S "\n", PARM0
    CALL1   print
    RETURN
.end

.function main
    STORE_S "a        b        NOT AND OR IF IFNOT\n", PARM0
    CALL1   print
    STORE_S "0        1       ", PARM0
    STORE_F 0, PARM1
    STORE_F 1, PARM2
    CALL3   row
    STORE_S "-0       1       ", PARM0
    STORE_F bits:0x80000000, PARM1
    STORE_F 1, PARM2
    CALL3   row
    STORE_S "nan      1       ", PARM0
    STORE_F bits:0x7fc00000, PARM1
    STORE_F 1, PARM2
    CALL3   row
    STORE_S "1        1       ", PARM0
    STORE_F 1, PARM1
    STORE_F 1, PARM2
    CALL3   row
    STORE_S "-2       0       ", PARM0
    STORE_F -2, PARM1
    STORE_F 0, PARM2
    CALL3   row
    STORE_S "nan      -0      ", PARM0
    STORE_F bits:0x7fc00000, PARM1
    STORE_F bits:0x80000000, PARM2
    CALL3   row
    STORE_S "entity   function", PARM0
    STORE_ENT e, PARM1
    STORE_FNC main, PARM2
    CALL3   row
    RETURN
.end
