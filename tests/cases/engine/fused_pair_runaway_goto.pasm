; fused_pair_runaway_goto.pasm: the runaway limit falls between the two statements of
; a fused pair: one statement before a loop of five (a compare and its IFNOT, a
; value and the store of its result, the GOTO), so statement 1,000,001 is
; the GOTO of a store and GOTO pair, refused before it runs.
; exit: 1
.function main
    .local float i
    .local float t
    .local float c
    STORE_F 0, i
loop:
    LT      i, 1e9, c
    IFNOT   c, done
    ADD_F   i, 1, t
    STORE_F t, i
    GOTO    loop
done:
    RETURN
.end
