; runaway_limit_ok.pasm: runs exactly 1,000,000 statements: 1 + 2 x 499998 in the loop + 3.
.builtin print 8
.function main
    .local float i
    STORE_F 499998, i
loop:
    SUB_F   i, 1, i
    IF      i, loop
    STORE_S "done\n", PARM0
    CALL1   print
    RETURN
.end
