; min_one_argument.pasm: min needs two floats; its message ends in a line end
; of its own, so an empty line follows it.
; exit: 1
.builtin Min 25

.function main
    STORE_F 1, PARM0
    CALL1   Min
    RETURN
.end
