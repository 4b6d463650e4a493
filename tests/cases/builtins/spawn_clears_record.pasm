; spawn_clears_record.pasm: a record beyond the ones handed out, written
; through a made-up entity reference, is spawned with every field 0.
.builtin Print 8
.builtin Spawn 5
.builtin PrintEntity 14
.builtin ftos 9
.field float first
.field float health
.field vector origin
.global entity made_up = int:24     ; entity 1: records of 4 + 4 * 5 bytes

.function showfloat(float x)
    STORE_F x, PARM0
    CALL1   ftos
    STORE_S RETURN, PARM0
    STORE_S "\n", PARM1
    CALL2   Print
    RETURN
.end

.function main
    .local pointer p
    .local entity e
    .local float x
    ADDRESS made_up, first, p
    STOREP_F 5, p
    ADDRESS made_up, health, p
    STOREP_F 7, p
    ADDRESS made_up, origin, p
    STOREP_V '1 2 3', p
    STORE_ENT made_up, PARM0
    CALL1   PrintEntity
    CALL0   Spawn
    STORE_ENT RETURN, e
    STORE_ENT e, PARM0
    CALL1   PrintEntity
    INDIRECT_F e, first, x
    STORE_F x, PARM0
    CALL1   showfloat
    INDIRECT_F e, health, x
    STORE_F x, PARM0
    CALL1   showfloat
    INDIRECT_V e, origin, #0
    RETURN
.end
