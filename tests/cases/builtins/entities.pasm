; entities.pasm: spawn, remove, find by a string field, the walk over the
; records in use, copy, the entity text and the dumps.
.builtin Print 8
.builtin Spawn 5
.builtin Remove 6
.builtin Find 7
.builtin PrintAllEntities 11
.builtin PrintEntity 14
.builtin NextEntity 19
.builtin EntityToText 23
.builtin CopyEntity 29
.field float first          ; dumps never show field definition 0
.field string classname
.field float health

.function name(entity e, string class)   ; e.classname := class
    .local pointer p
    ADDRESS e, classname, p
    STOREP_S class, p
    RETURN
.end

.function show(entity e)                 ; prints "entity N" and a line end
    STORE_ENT e, PARM0
    CALL1   EntityToText
    STORE_S RETURN, PARM0
    STORE_S "\n", PARM1
    CALL2   Print
    RETURN
.end

.function main
    .local entity a
    .local entity b
    .local entity c
    .local entity e
    .local pointer p
    CALL0   Spawn
    STORE_ENT RETURN, a
    CALL0   Spawn
    STORE_ENT RETURN, b
    CALL0   Spawn
    STORE_ENT RETURN, c
    STORE_ENT a, PARM0
    STORE_S "monster", PARM1
    CALL2   name
    STORE_ENT b, PARM0
    STORE_S "light", PARM1
    CALL2   name
    STORE_ENT c, PARM0
    STORE_S "monster", PARM1
    CALL2   name
    ADDRESS c, health, p
    STOREP_F 7, p

    STORE_S "find monster from the world:\n", PARM0
    CALL1   Print
    STORE_ENT #0, PARM0        ; the world, reference 0
    STORE_FLD classname, PARM1
    STORE_S "monster", PARM2
    CALL3   Find
    STORE_ENT RETURN, e
    STORE_ENT e, PARM0
    CALL1   show
    STORE_S "and after it:\n", PARM0
    CALL1   Print
    STORE_ENT e, PARM0
    STORE_FLD classname, PARM1
    STORE_S "monster", PARM2
    CALL3   Find
    STORE_ENT RETURN, PARM0
    CALL1   show
    STORE_S "no Monster:\n", PARM0
    CALL1   Print
    STORE_ENT #0, PARM0
    STORE_FLD classname, PARM1
    STORE_S "Monster", PARM2
    CALL3   Find
    STORE_ENT RETURN, PARM0
    CALL1   show

    STORE_ENT b, PARM0
    CALL1   Remove
    STORE_S "walk without the removed one:\n", PARM0
    CALL1   Print
    STORE_ENT #0, e
walk:
    STORE_ENT e, PARM0
    CALL1   NextEntity
    STORE_ENT RETURN, e
    IFNOT   e, walked
    STORE_ENT e, PARM0
    CALL1   show
    GOTO    walk
walked:
    STORE_ENT c, PARM0
    STORE_ENT a, PARM1
    CALL2   CopyEntity
    STORE_ENT a, PARM0
    CALL1   PrintEntity
    CALL0   PrintAllEntities
    RETURN
.end
