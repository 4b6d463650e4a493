; indirect_entity_end.pasm: INDIRECT refuses an entity reference at the pool's end (7168 bytes).
; exit: 1
.field float health
.field vector origin
.field string name
.field float last
.global entity e1 = int:28
.global entity bad = int:7168
.function main
    .local pointer p
    .local float r
    .local vector v
    INDIRECT_S bad, health, r
    RETURN
.end
