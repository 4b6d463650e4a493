; random_sequence.pasm: the generator is never seeded, so every run draws
; the same values: draw / 32767 for random, then a vector from the next
; three draws, then random again from the draw after them.
.builtin Print 8
.builtin FloatToText 9
.builtin VectorToText 10
.builtin Random 2
.builtin RandomVector 24

.function main
    .local float n
    STORE_F 4, n
loop:
    CALL0   Random
    STORE_F RETURN, PARM0
    CALL1   FloatToText
    STORE_S RETURN, PARM0
    STORE_S "\n", PARM1
    CALL2   Print
    SUB_F   n, 1, n
    IF      n, loop
    CALL0   RandomVector
    STORE_V RETURN, PARM0
    CALL1   VectorToText
    STORE_S RETURN, PARM0
    STORE_S "\n", PARM1
    CALL2   Print
    CALL0   Random
    STORE_F RETURN, PARM0
    CALL1   FloatToText
    STORE_S RETURN, PARM0
    STORE_S "\n", PARM1
    CALL2   Print
    RETURN
.end
