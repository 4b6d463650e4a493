; past_last_statement.pasm: the file's last statement falls through; running
; past it is refused with the last statement shown.
; exit: 1
.builtin print 8
.global float x
.function main
    STORE_S "running\n", PARM0
    CALL1   print
    ADD_F   x, 1, x
.end
