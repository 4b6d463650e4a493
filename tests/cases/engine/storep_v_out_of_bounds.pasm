; storep_v_out_of_bounds.pasm: STOREP_V needs twelve bytes of pool: pool - 11 is refused.
; exit: 1
.field float health
.field vector origin
.field string name
.field float last
.global entity e1 = int:28
.global pointer bad = int:7157
.function main
    .local pointer p
    .local float r
    .local vector v
    STOREP_V '1 2 3', bad
    RETURN
.end
