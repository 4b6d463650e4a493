; indirect_v_field_bad.pasm: INDIRECT_V needs all three words inside the record: field 4 of six
; fails although a one-word read of it would succeed.
; exit: 1
.field float health
.field vector origin
.field string name
.field float last
.global entity e1 = int:28
.global field bad = int:4
.function main
    .local pointer p
    .local float r
    .local vector v
    INDIRECT_V e1, bad, v
    RETURN
.end
