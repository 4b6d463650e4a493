; fused_pair_goto_compare.pasm: a GOTO and the compare it branches back to
; run as one pair; the compare, the loop's head, is entered by fall-through
; first. A trace switched on in the loop's last seven rounds shows both
; statements of every pair, and the runaway limit falls between them:
; statement 1,000,000 is the GOTO, and the compare it branches to,
; 1,000,001, is refused before it runs.
; exit: 1
.builtin traceon 12

.function main
    .local float i
    .local float t
    .local float c
    .local float d
    STORE_F 0, i
head:
    LT      i, 1e9, c
    IFNOT   c, done
    ADD_F   i, 1, t
    STORE_F t, i
    LT      i, 142850, d
    IF      d, skip
    CALL0   traceon
skip:
    GOTO    head
done:
    RETURN
.end
