; storep_negative.pasm: STOREP refuses a negative pointer.
; exit: 1
.field float health
.field vector origin
.field string name
.field float last
.global entity e1 = int:28
.global pointer bad = int:-4
.function main
    .local pointer p
    .local float r
    .local vector v
    STOREP_S "x", bad
    RETURN
.end
