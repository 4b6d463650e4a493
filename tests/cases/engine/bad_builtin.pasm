; bad_builtin.pasm: builtin number 44 is past the table; the call fails when
; it runs, not when the file is loaded.
; exit: 1
.builtin print 8
.builtin beyond 44
.function main
    STORE_S "loaded\n", PARM0
    CALL1   print
    CALL0   beyond
    RETURN
.end
