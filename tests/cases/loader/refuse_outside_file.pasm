; refuse_outside_file.pasm: a statement table that lies past the end of the file.
; exit: 1
.header statements_offset 100000
.function main
    DONE
.end
