; refuse_version.pasm: a file of format version 7 is refused by its header.
; exit: 1
.header version 7
.function main
    DONE
.end
