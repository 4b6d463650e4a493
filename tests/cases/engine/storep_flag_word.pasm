; storep_flag_word.pasm: a one-word STOREP into a record's free flag word is refused.
; exit: 1
.field float health
.field vector origin
.field string name
.field float last
.global entity e1 = int:28
.global pointer bad = int:56
.function main
    .local pointer p
    .local float r
    .local vector v
    STOREP_F 1, bad
    RETURN
.end
