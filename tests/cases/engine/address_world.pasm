; address_world.pasm: ADDRESS refuses the world, even with a bad field.
; exit: 1
.field float health
.field vector origin
.field string name
.field float last
.global entity e1 = int:28
.global entity world
.global field badf = int:99
.function main
    .local pointer p
    .local float r
    .local vector v
    ADDRESS world, badf, p
    RETURN
.end
