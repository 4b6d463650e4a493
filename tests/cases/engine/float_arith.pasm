; float_arith.pasm: MUL_F, DIV, ADD_F and SUB_F in single precision:
; signed zeros, infinities from division by zero and overflow, a NaN from
; 0/0, and rounding to 24 bits.
.builtin print 8
.builtin ftos 9

.function out(float v)
    STORE_F v, PARM0
    CALL1   ftos
    STORE_S " ", PARM0
    STORE_S RETURN, PARM1
    CALL2   print
    RETURN
.end

; prints label, then a*b a/b a+b a-b
.function row(string label, float a, float b)
    .local float r
    STORE_S label, PARM0
    CALL1   print
    MUL_F   a, b, r
    STORE_F r, PARM0
    CALL1   out
    DIV     a, b, r
    STORE_F r, PARM0
    CALL1   out
    ADD_F   a, b, r
    STORE_F r, PARM0
    CALL1   out
    SUB_F   a, b, r
    STORE_F r, PARM0
    CALL1   out
    STORE_S "\n", PARM0
    CALL1   print
    RETURN
.end

.function main
    .local float r
    .local float nan
    STORE_S "a      b       MUL DIV ADD SUB\n", PARM0
    CALL1   print
    STORE_S "6      3      ", PARM0
    STORE_F 6, PARM1
    STORE_F 3, PARM2
    CALL3   row
    STORE_S "1      0      ", PARM0
    STORE_F 1, PARM1
    STORE_F 0, PARM2
    CALL3   row
    STORE_S "1      -0     ", PARM0
    STORE_F 1, PARM1
    STORE_F bits:0x80000000, PARM2
    CALL3   row
    STORE_S "-0     1      ", PARM0
    STORE_F bits:0x80000000, PARM1
    STORE_F 1, PARM2
    CALL3   row
    STORE_S "0      -1     ", PARM0
    STORE_F 0, PARM1
    STORE_F -1, PARM2
    CALL3   row
    STORE_S "3e38   10     ", PARM0
    STORE_F 3e38, PARM1
    STORE_F 10, PARM2
    CALL3   row
    ; 0/0 is a NaN: not even equal to itself in an ordered test, and execution goes on
    DIV     0, 0, nan
    GE      nan, nan, r
    NOT_F   r, #0, r
    STORE_S "0/0 is a NaN:", PARM0
    CALL1   print
    STORE_F r, PARM0
    CALL1   out
    ; 2^24 + 1 rounds back to 2^24 in single precision
    ADD_F   16777216, 1, r
    SUB_F   r, 16777216, r
    STORE_S "\n(2^24 + 1) - 2^24:", PARM0
    CALL1   print
    STORE_F r, PARM0
    CALL1   out
    ; the sum of zeros of opposite signs is +0; -0 - +0 stays -0
    ADD_F   bits:0x80000000, 0, r
    STORE_S "\n-0 + 0:", PARM0
    CALL1   print
    STORE_F r, PARM0
    CALL1   out
    SUB_F   bits:0x80000000, 0, r
    STORE_S "\n-0 - 0:", PARM0
    CALL1   print
    STORE_F r, PARM0
    CALL1   out
    STORE_S "\n", PARM0
    CALL1   print
    RETURN
.end
