; goto_self.pasm: a branch offset of 0 runs the same statement again until
; the runaway limit stops it.
; exit: 1
.function main
    GOTO    +0
.end
