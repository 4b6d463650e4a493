; fatal.pasm: the error builtin ends the program with its report, a fatal
; error rather than a run-time one.
.builtin error 3

.function main
    STORE_S  "it broke", PARM0
    CALL1    error                      ; @call-error
    DONE
.end
