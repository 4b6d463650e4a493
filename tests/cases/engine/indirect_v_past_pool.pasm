; indirect_v_past_pool.pasm: as indirect_past_pool for the three words of a vector read.
; exit: 1
.field float health
.field vector origin
.field string name
.field float last
.global entity e1 = int:28
.global entity bad = int:7141
.global field f3 = int:3
.function main
    .local pointer p
    .local float r
    .local vector v
    INDIRECT_V bad, f3, v
    RETURN
.end
