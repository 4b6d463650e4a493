; refuse_store_overlap.pasm: a globals block placed over the statements.
; exit: 1
.place globals 100
.place statements 100
.function main
    DONE
.end
