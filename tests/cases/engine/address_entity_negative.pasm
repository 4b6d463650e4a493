; address_entity_negative.pasm: ADDRESS refuses a negative entity reference before anything else.
; exit: 1
.field float health
.field vector origin
.field string name
.field float last
.global entity e1 = int:28
.global entity bad = int:-1
.global field badf = int:99
.function main
    .local pointer p
    .local float r
    .local vector v
    ADDRESS bad, badf, p
    RETURN
.end
