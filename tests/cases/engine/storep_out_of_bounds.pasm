; storep_out_of_bounds.pasm: a one-word STOREP needs four bytes of pool: pool - 3 is refused.
; exit: 1
.field float health
.field vector origin
.field string name
.field float last
.global entity e1 = int:28
.global pointer bad = int:7165
.function main
    .local pointer p
    .local float r
    .local vector v
    STOREP_F 1, bad
    RETURN
.end
