; refuse_unknown_opcode.pasm: opcode 66 is not an instruction.
; exit: 1
.function main
    op:66 #1, #2, #3
    DONE
.end
