; tool: spawn spawn.ent
; spawn.pasm: an entity text spawned block by block. The first block fills
; the world; spawn functions print and change their entity; blocks without
; a class name or without a spawn function are dumped and released, and
; their record is taken again by the next block; a record spawned by a
; spawn function comes before the next block's record. Every record in the
; used range is written back, then the saved globals.
.builtin print 8
.builtin ftos 9
.builtin spawn 5
.fielddef 0 #0 ""                      ; definition 0, as compilers write it
.field string classname #0
.field float health
.field vector angles
.fielddef float #2 "angles_x"          ; the parts of angles: never written
.fielddef float #3 "angles_y"
.fielddef float #4 "angles_z"
.field vector origin
.field float light_lev
.field entity owner

.function worldspawn
    STORE_S "the world spawns\n", PARM0
    CALL1   print
    RETURN
.end

.function monster                      ; prints its health, then adds 10
    .local float h
    .local pointer p
    INDIRECT_F self, health, h
    STORE_F h, PARM0
    CALL1   ftos
    STORE_S "monster with health ", PARM0
    STORE_S RETURN, PARM1
    STORE_S "\n", PARM2
    CALL3   print
    ADD_F   h, 10, h
    ADDRESS self, health, p
    STOREP_F h, p
    RETURN
.end

.function light                        ; spawns a spark and owns it
    .local entity e
    .local pointer p
    CALL0   spawn
    STORE_ENT RETURN, e
    ADDRESS e, classname, p
    STOREP_S "spark", p
    ADDRESS self, owner, p
    STOREP_ENT e, p
    RETURN
.end

.function main
    RETURN
.end
