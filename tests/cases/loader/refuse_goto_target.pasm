; refuse_goto_target.pasm: GOTO on the last statement with offset 1 leaves the table.
; exit: 1
.function main
    GOTO +0
    GOTO +1
.end
