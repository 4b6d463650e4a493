; indirect_entity_negative.pasm: INDIRECT refuses a negative entity reference.
; exit: 1
.field float health
.field vector origin
.field string name
.field float last
.global entity e1 = int:28
.global entity bad = int:-28
.function main
    .local pointer p
    .local float r
    .local vector v
    INDIRECT_F bad, health, r
    RETURN
.end
