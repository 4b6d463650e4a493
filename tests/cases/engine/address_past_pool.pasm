; address_past_pool.pasm: ADDRESS refuses an offset whose field word would lie past the pool.
; exit: 1
.field float health
.field vector origin
.field string name
.field float last
.global entity e1 = int:28
.global entity bad = int:7141
.function main
    .local pointer p
    .local float r
    .local vector v
    ADDRESS bad, last, p
    RETURN
.end
