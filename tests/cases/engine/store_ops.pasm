; store_ops.pasm: the stores copy words bit for bit; STORE_V copies its
; three words in order 0, 1, 2, so a destination one word after the source
; repeats the source's first word.
.builtin print 8
.builtin ftos 9
.builtin vtos 10
.global vector v
.global float after_v
.global float r

.function vout(string label, vector x)
    STORE_V x, PARM0
    CALL1   vtos
    STORE_S label, PARM0
    STORE_S RETURN, PARM1
    STORE_S "\n", PARM2
    CALL3   print
    RETURN
.end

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
    .local float w
    ; a NaN with a payload and -0 keep their bits through every store
    STORE_F bits:0x7fc00123, w
    EQ_E    w, bits:0x7fc00123, r
    STORE_S "STORE_F keeps NaN bits   ", PARM0
    STORE_F r, PARM1
    CALL2   fout
    STORE_S bits:0x80000000, w
    EQ_E    w, bits:0x80000000, r
    STORE_S "STORE_S keeps -0 bits    ", PARM0
    STORE_F r, PARM1
    CALL2   fout
    STORE_ENT bits:0xffffffff, w
    EQ_E    w, bits:0xffffffff, r
    STORE_S "STORE_ENT keeps bits     ", PARM0
    STORE_F r, PARM1
    CALL2   fout
    STORE_FLD bits:0x00000007, w
    EQ_E    w, bits:0x00000007, r
    STORE_S "STORE_FLD keeps bits     ", PARM0
    STORE_F r, PARM1
    CALL2   fout
    STORE_FNC bits:0x7f800001, w
    EQ_E    w, bits:0x7f800001, r
    STORE_S "STORE_FNC keeps bits     ", PARM0
    STORE_F r, PARM1
    CALL2   fout

    STORE_V '1 2 3', v
    STORE_F 4, after_v
    STORE_V v, v+1
    STORE_S "STORE_V v, v+1: v        ", PARM0
    STORE_V v, PARM1
    CALL2   vout
    STORE_S "STORE_V v, v+1: v+1      ", PARM0
    STORE_V v+1, PARM1
    CALL2   vout
    STORE_V '1 2 3', v
    STORE_F 4, after_v
    STORE_V v+1, v
    STORE_S "STORE_V v+1, v: v        ", PARM0
    STORE_V v, PARM1
    CALL2   vout
    RETURN
.end
