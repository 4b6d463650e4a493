; float_compare.pasm: the six float comparisons on ordered pairs, NaNs,
; signed zeros, infinities and a denormal. Unordered counts as equal, less
; and less-or-equal; -0 equals +0.
.builtin print 8
.builtin ftos 9

; prints " " and the text of v
.function out(float v)
    STORE_F v, PARM0
    CALL1   ftos
    STORE_S " ", PARM0
    STORE_S RETURN, PARM1
    CALL2   print
    RETURN
.end

; prints label, then EQ_F NE_F LE GE LT GT of a and b
.function row(string label, float a, float b)
    .local float r
    STORE_S label, PARM0
    CALL1   print
    EQ_F    a, b, r
    STORE_F r, PARM0
    CALL1   out
    NE_F    a, b, r
    STORE_F r, PARM0
    CALL1   out
    LE      a, b, r
    STORE_F r, PARM0
    CALL1   out
    GE      a, b, r
    STORE_F r, PARM0
    CALL1   out
    LT      a, b, r
    STORE_F r, PARM0
    CALL1   out
    GT      a, b, r
    STORE_F r, PARM0
    CALL1   out
    STORE_S "\n", PARM0
    CALL1   print
    RETURN
.end

.function main
    STORE_S "a        b       EQ NE LE GE LT GT\n", PARM0
    CALL1   print
    STORE_S "1        2      ", PARM0
    STORE_F 1, PARM1
    STORE_F 2, PARM2
    CALL3   row
    STORE_S "2        1      ", PARM0
    STORE_F 2, PARM1
    STORE_F 1, PARM2
    CALL3   row
    STORE_S "1        1      ", PARM0
    STORE_F 1, PARM1
    STORE_F 1, PARM2
    CALL3   row
    STORE_S "nan      1      ", PARM0
    STORE_F bits:0x7fc00000, PARM1
    STORE_F 1, PARM2
    CALL3   row
    STORE_S "1        nan    ", PARM0
    STORE_F 1, PARM1
    STORE_F bits:0x7fc00000, PARM2
    CALL3   row
    STORE_S "nan      nan    ", PARM0
    STORE_F bits:0xffc00000, PARM1
    STORE_F bits:0x7fc00000, PARM2
    CALL3   row
    STORE_S "-0       0      ", PARM0
    STORE_F bits:0x80000000, PARM1
    STORE_F 0, PARM2
    CALL3   row
    STORE_S "inf      inf    ", PARM0
    STORE_F bits:0x7f800000, PARM1
    STORE_F bits:0x7f800000, PARM2
    CALL3   row
    STORE_S "-inf     inf    ", PARM0
    STORE_F bits:0xff800000, PARM1
    STORE_F bits:0x7f800000, PARM2
    CALL3   row
    STORE_S "denormal 0      ", PARM0
    STORE_F bits:0x00000001, PARM1
    STORE_F 0, PARM2
    CALL3   row
    RETURN
.end
