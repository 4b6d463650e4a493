; text_compare.pasm: EQ_S and NE_S compare texts byte by byte as unsigned
; values, whatever references name them; NOT_S; and the bit comparisons and
; zero tests of entities and functions.
.strings
    ""
    "xabc"
.end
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

; prints label, then EQ_S and NE_S of a and b
.function row(string label, string a, string b)
    .local float r
    STORE_S label, PARM0
    CALL1   print
    EQ_S    a, b, r
    STORE_F r, PARM0
    CALL1   out
    NE_S    a, b, r
    STORE_F r, PARM0
    CALL1   out
    STORE_S "\n", PARM0
    CALL1   print
    RETURN
.end

; prints label and x
.function line(string label, float x)
    STORE_S label, PARM0
    CALL1   print
    STORE_F x, PARM0
    CALL1   out
    STORE_S "\n", PARM0
    CALL1   print
    RETURN
.end

.function main
    .local float r
    STORE_S "a     b     EQ_S NE_S\n", PARM0
    CALL1   print
    STORE_S "abc   abd  ", PARM0
    STORE_S "abc", PARM1
    STORE_S "abd", PARM2
    CALL3   row
    STORE_S "abd   abc  ", PARM0
    STORE_S "abd", PARM1
    STORE_S "abc", PARM2
    CALL3   row
    STORE_S "ab    abc  ", PARM0
    STORE_S "ab", PARM1
    STORE_S "abc", PARM2
    CALL3   row
    STORE_S "abc   abc  ", PARM0
    STORE_S "abc", PARM1
    STORE_S "abc", PARM2
    CALL3   row
    STORE_S "abc   x+1  ", PARM0
    STORE_S "abc", PARM1
    STORE_S str:2, PARM2
    CALL3   row
    STORE_S "\x80   \x7f  ", PARM0
    STORE_S "\x80", PARM1
    STORE_S "\x7f", PARM2
    CALL3   row
    STORE_S "\x7f   \x80  ", PARM0
    STORE_S "\x7f", PARM1
    STORE_S "\x80", PARM2
    CALL3   row
    STORE_S "empty a    ", PARM0
    STORE_S str:0, PARM1
    STORE_S "a", PARM2
    CALL3   row

    EQ_E    "abc", str:2, r
    STORE_S "EQ_E abc, x+1        ", PARM0
    STORE_F r, PARM1
    CALL2   line
    NOT_S   str:0, #0, r
    STORE_S "NOT_S reference 0    ", PARM0
    STORE_F r, PARM1
    CALL2   line
    NOT_S   str:5, #0, r
    STORE_S "NOT_S empty at 5     ", PARM0
    STORE_F r, PARM1
    CALL2   line
    NOT_S   "a", #0, r
    STORE_S "NOT_S a              ", PARM0
    STORE_F r, PARM1
    CALL2   line

    EQ_F    bits:0x80000000, 0, r
    STORE_S "EQ_F -0, 0           ", PARM0
    STORE_F r, PARM1
    CALL2   line
    EQ_E    bits:0x80000000, 0, r
    STORE_S "EQ_E -0, 0           ", PARM0
    STORE_F r, PARM1
    CALL2   line
    NE_E    bits:0x80000000, 0, r
    STORE_S "NE_E -0, 0           ", PARM0
    STORE_F r, PARM1
    CALL2   line
    EQ_E    e, int:64, r
    STORE_S "EQ_E e, e            ", PARM0
    STORE_F r, PARM1
    CALL2   line
    EQ_FNC  main, main, r
    STORE_S "EQ_FNC main, main    ", PARM0
    STORE_F r, PARM1
    CALL2   line
    NE_FNC  main, out, r
    STORE_S "NE_FNC main, out     ", PARM0
    STORE_F r, PARM1
    CALL2   line
    NE_FNC  main, main, r
    STORE_S "NE_FNC main, main    ", PARM0
    STORE_F r, PARM1
    CALL2   line
    NOT_ENT int:0, #0, r
    STORE_S "NOT_ENT world        ", PARM0
    STORE_F r, PARM1
    CALL2   line
    NOT_ENT e, #0, r
    STORE_S "NOT_ENT e            ", PARM0
    STORE_F r, PARM1
    CALL2   line
    NOT_FNC int:0, #0, r
    STORE_S "NOT_FNC 0            ", PARM0
    STORE_F r, PARM1
    CALL2   line
    NOT_FNC main, #0, r
    STORE_S "NOT_FNC main         ", PARM0
    STORE_F r, PARM1
    CALL2   line
    RETURN
.end
