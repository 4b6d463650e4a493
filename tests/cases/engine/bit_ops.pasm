; bit_ops.pasm: BITAND and BITOR truncate each operand toward zero to a
; 64-bit integer and keep its low 32 bits as a signed integer; a NaN or a
; magnitude of 2^63 or more converts to 0.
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

; prints label, then a & b and a | b
.function row(string label, float a, float b)
    .local float r
    STORE_S label, PARM0
    CALL1   print
    BITAND  a, b, r
    STORE_F r, PARM0
    CALL1   out
    BITOR   a, b, r
    STORE_F r, PARM0
    CALL1   out
    STORE_S "\n", PARM0
    CALL1   print
    RETURN
.end

.function main
    STORE_S "a          b     AND OR\n", PARM0
    CALL1   print
    STORE_S "3          5    ", PARM0
    STORE_F 3, PARM1
    STORE_F 5, PARM2
    CALL3   row
    STORE_S "5.7        3.2  ", PARM0
    STORE_F 5.7, PARM1
    STORE_F 3.2, PARM2
    CALL3   row
    STORE_S "-1.5       2    ", PARM0
    STORE_F -1.5, PARM1
    STORE_F 2, PARM2
    CALL3   row
    STORE_S "-0.5       1    ", PARM0
    STORE_F -0.5, PARM1
    STORE_F 1, PARM2
    CALL3   row
    STORE_S "nan        7    ", PARM0
    STORE_F bits:0x7fc00000, PARM1
    STORE_F 7, PARM2
    CALL3   row
    STORE_S "2^32+512   0    ", PARM0
    STORE_F 4294967808, PARM1
    STORE_F 0, PARM2
    CALL3   row
    STORE_S "2^31       0    ", PARM0
    STORE_F 2147483648, PARM1
    STORE_F 0, PARM2
    CALL3   row
    STORE_S "1e10       0    ", PARM0
    STORE_F 1e10, PARM1
    STORE_F 0, PARM2
    CALL3   row
    STORE_S "2^63       255  ", PARM0
    STORE_F 9223372036854775808, PARM1
    STORE_F 255, PARM2
    CALL3   row
    STORE_S "-2^63      255  ", PARM0
    STORE_F -9223372036854775808, PARM1
    STORE_F 255, PARM2
    CALL3   row
    STORE_S "2^40+2^17  255  ", PARM0
    STORE_F 1099511758848, PARM1
    STORE_F 255, PARM2
    CALL3   row
    STORE_S "inf        1    ", PARM0
    STORE_F bits:0x7f800000, PARM1
    STORE_F 1, PARM2
    CALL3   row
    STORE_S "-inf       1    ", PARM0
    STORE_F bits:0xff800000, PARM1
    STORE_F 1, PARM2
    CALL3   row
    STORE_S "1e38       1    ", PARM0
    STORE_F 1e38, PARM1
    STORE_F 1, PARM2
    CALL3   row
    STORE_S "-1e38      1    ", PARM0
    STORE_F -1e38, PARM1
    STORE_F 1, PARM2
    CALL3   row
    STORE_S "-2^31      255  ", PARM0
    STORE_F -2147483648, PARM1
    STORE_F 255, PARM2
    CALL3   row
    STORE_S "-nan       7    ", PARM0
    STORE_F bits:0xffc00000, PARM1
    STORE_F 7, PARM2
    CALL3   row
    STORE_S "-2^24-2    -1   ", PARM0
    STORE_F -16777218, PARM1
    STORE_F -1, PARM2
    CALL3   row
    RETURN
.end
