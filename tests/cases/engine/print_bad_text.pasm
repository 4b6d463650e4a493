; print_bad_text.pasm: a text argument that designates no text is an error
; of the compiled program, reported at the CALL statement; the texts before
; it are not printed either.
; exit: 1
.builtin print 8
.global string bad = str:-7
.function main
    STORE_S "not printed", PARM0
    STORE_S bad, PARM1
    CALL2   print
    RETURN
.end
