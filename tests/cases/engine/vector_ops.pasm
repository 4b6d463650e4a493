; vector_ops.pasm: the vector instructions, the double-precision dot
; product, and the component order where a result overlaps an operand:
; each component reads its operands just before its own result is written.
.builtin print 8
.builtin ftos 9
.builtin vtos 10
.global vector u = '1 2 3'
.global vector v = '4 5 6'
.global float after_v
.global vector w
.global float after_w
.global float r

; prints label and the vector text of x
.function vout(string label, vector x)
    STORE_V x, PARM0
    CALL1   vtos
    STORE_S label, PARM0
    STORE_S RETURN, PARM1
    STORE_S "\n", PARM2
    CALL3   print
    RETURN
.end

; prints label and the float text of x
.function fout(string label, float x)
    STORE_F x, PARM0
    CALL1   ftos
    STORE_S label, PARM0
    STORE_S RETURN, PARM1
    STORE_S "\n", PARM2
    CALL3   print
    RETURN
.end

.function main
    MUL_V   u, v, r
    STORE_S "MUL_V (1 2 3).(4 5 6)     ", PARM0
    STORE_F r, PARM1
    CALL2   fout
    MUL_V   '16777216 1 -16777216', '1 1 1', r
    STORE_S "MUL_V (2^24 1 -2^24).(1 1 1) ", PARM0
    STORE_F r, PARM1
    CALL2   fout
    MUL_FV  2, u, w
    STORE_S "MUL_FV 2 * (1 2 3)        ", PARM0
    STORE_V w, PARM1
    CALL2   vout
    MUL_VF  u, 3, w
    STORE_S "MUL_VF (1 2 3) * 3        ", PARM0
    STORE_V w, PARM1
    CALL2   vout
    ADD_V   u, v, w
    STORE_S "ADD_V (1 2 3) + (4 5 6)   ", PARM0
    STORE_V w, PARM1
    CALL2   vout
    SUB_V   u, v, w
    STORE_S "SUB_V (1 2 3) - (4 5 6)   ", PARM0
    STORE_V w, PARM1
    CALL2   vout

    ; w = (2 0 0); MUL_FV w, (3 2 1), w: c0 = 6, then c1 and c2 use the new w0
    STORE_V '2 0 0', w
    MUL_FV  w, '3 2 1', w
    STORE_S "MUL_FV result on its float ", PARM0
    STORE_V w, PARM1
    CALL2   vout
    ; w = (2 3 4); MUL_VF w, w+1, w: the float w1 is rewritten before c2
    STORE_V '2 3 4', w
    MUL_VF  w, w+1, w
    STORE_S "MUL_VF float inside result ", PARM0
    STORE_V w, PARM1
    CALL2   vout
    ; w = (1 2 3); ADD_V w, (10 20 30), w+1: each sum reads the one before
    STORE_V '1 2 3', w
    ADD_V   w, '10 20 30', w+1
    STORE_S "ADD_V into w+1, w         ", PARM0
    STORE_V w, PARM1
    CALL2   vout
    STORE_S "ADD_V into w+1, w+1       ", PARM0
    STORE_V w+1, PARM1
    CALL2   vout
    ; SUB_V w+1, w, w: every component reads its words before they are written
    STORE_V '9 5 1', w
    STORE_F 100, after_w
    SUB_V   w+1, w, w
    STORE_S "SUB_V (w+1) - w into w    ", PARM0
    STORE_V w, PARM1
    CALL2   vout

    ; comparisons: unordered components count as equal
    EQ_V    u, '1 2 3', r
    STORE_S "EQ_V equal                ", PARM0
    STORE_F r, PARM1
    CALL2   fout
    EQ_V    u, '1 2 4', r
    STORE_S "EQ_V last differs         ", PARM0
    STORE_F r, PARM1
    CALL2   fout
    STORE_V u, w
    STORE_F bits:0x7fc00000, w
    EQ_V    w, u, r
    STORE_S "EQ_V nan in x             ", PARM0
    STORE_F r, PARM1
    CALL2   fout
    NE_V    w, u, r
    STORE_S "NE_V nan in x             ", PARM0
    STORE_F r, PARM1
    CALL2   fout
    NE_V    u, '1 2 4', r
    STORE_S "NE_V last differs         ", PARM0
    STORE_F r, PARM1
    CALL2   fout
    STORE_V '0 0 0', w
    STORE_F bits:0x80000000, w+1
    NE_V    w, '0 0 0', r
    STORE_S "NE_V -0 against 0         ", PARM0
    STORE_F r, PARM1
    CALL2   fout

    ; NOT_V: all three components false (zero of either sign, NaN)
    NOT_V   '0 0 0', #0, r
    STORE_S "NOT_V (0 0 0)             ", PARM0
    STORE_F r, PARM1
    CALL2   fout
    NOT_V   '0 0 1', #0, r
    STORE_S "NOT_V (0 0 1)             ", PARM0
    STORE_F r, PARM1
    CALL2   fout
    STORE_F bits:0x7fc00000, w+2
    NOT_V   w, #0, r
    STORE_S "NOT_V (0 -0 nan)          ", PARM0
    STORE_F r, PARM1
    CALL2   fout
    ; only y is true, beside a NaN and a negative zero
    STORE_F bits:0x7fc00000, w
    STORE_F 1, w+1
    STORE_F bits:0x80000000, w+2
    NOT_V   w, #0, r
    STORE_S "NOT_V (nan 1 -0)          ", PARM0
    STORE_F r, PARM1
    CALL2   fout
    STORE_F bits:0x80000000, w
    STORE_F -2, w+1
    STORE_F bits:0x7fc00000, w+2
    NOT_V   w, #0, r
    STORE_S "NOT_V (-0 -2 nan)         ", PARM0
    STORE_F r, PARM1
    CALL2   fout
    RETURN
.end
