; indirect_past_pool.pasm: an entity offset inside the last record that is no whole record
; (entity 255 + 1 byte) passes the entity test, but its last field word
; would reach past the pool: refused.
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
    INDIRECT_F bad, last, r
    RETURN
.end
