; runaway_after_trace.pasm: statements run while tracing count toward the
; runaway limit like any others. Three statements run before the loop (two
; of them traced), so statement 1,000,001 is the print call, refused before
; it runs; one statement more or fewer counted would stop at the text store
; or print "done".
; exit: 1
.builtin print 8
.builtin traceon 12
.builtin traceoff 13
.function main
    .local float i
    CALL0   traceon
    STORE_F 499998, i
    CALL0   traceoff
loop:
    SUB_F   i, 1, i
    IF      i, loop
    STORE_S "done\n", PARM0
    CALL1   print
    RETURN
.end
