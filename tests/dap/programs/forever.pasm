; forever.pasm: counts for ever, running statements only; for pausing a
; program that runs (with the statement limit off).
.global float count

.function main
again:
    ADD_F    count, 1, count            ; @count
    GOTO     again
.end
