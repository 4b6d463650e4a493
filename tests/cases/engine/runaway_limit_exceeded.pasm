; runaway_limit_exceeded.pasm: the same with one more loop pass: statement 1,000,001 is the print call, refused before it runs.
; exit: 1
.builtin print 8
.function main
    .local float i
    STORE_F 499999, i
loop:
    SUB_F   i, 1, i
    IF      i, loop
    STORE_S "done\n", PARM0
    CALL1   print
    RETURN
.end
