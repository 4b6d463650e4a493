; halves.pasm: prints characters of four, three and two bytes cut in two,
; a stop between the halves of each: a stop sends what was printed so far.
.builtin print 8

.function main
    STORE_S  "a\xF0\x9F\x98", PARM0
    CALL1    print
    STORE_S  "\x80b\xE2\x82", PARM0     ; @second
    CALL1    print
    STORE_S  "\xACc\xC3", PARM0         ; @third
    CALL1    print
    STORE_S  "\xA9\n", PARM0            ; @fourth
    CALL1    print
    DONE
.end
