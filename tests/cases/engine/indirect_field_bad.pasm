; indirect_field_bad.pasm: INDIRECT refuses field 6 of a record with six field words.
; exit: 1
.field float health
.field vector origin
.field string name
.field float last
.global entity e1 = int:28
.global field bad = int:6
.function main
    .local pointer p
    .local float r
    .local vector v
    INDIRECT_F e1, bad, r
    RETURN
.end
