; state_op.pasm: OP_STATE ends the run with one line, no report.
; exit: 1
.global float frame
.global function think
.function main
    STATE   frame, think
    RETURN
.end
