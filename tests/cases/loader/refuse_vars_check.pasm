; refuse_vars_check.pasm: a file built for another system-variable layout.
; exit: 1
.header vars_check 41331
.function main
    DONE
.end
