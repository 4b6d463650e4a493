; fused_pair_error.pasm: an error in the second half of a fused pair is
; reported at that statement: the CALL of a STORE_V and CALL pair through a
; function word of 0 shows the CALL.
; exit: 1
.builtin print 8
.global function nothing

.function main
    .local float i
    STORE_F 4, i
    STORE_V i, PARM0
    CALL1   nothing
    STORE_S "not reached\n", PARM0
    CALL1   print
    RETURN
.end
