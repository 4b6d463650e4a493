; refuse_global_index.pasm: an operand one word past the globals block.
; exit: 1
.globals 50
.function main
    STORE_F #49, #50
    DONE
.end
