; refuse_if_target.pasm: IF at statement 2 may branch back to 0, not to -1.
; exit: 1
.function main
    IF #1, @0
    IF #1, -3
    DONE
.end
