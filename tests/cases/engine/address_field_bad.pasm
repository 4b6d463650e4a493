; address_field_bad.pasm: ADDRESS refuses a negative field.
; exit: 1
.field float health
.field vector origin
.field string name
.field float last
.global entity e1 = int:28
.global field bad = int:-1
.function main
    .local pointer p
    .local float r
    .local vector v
    ADDRESS e1, bad, p
    RETURN
.end
