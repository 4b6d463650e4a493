; entities.pasm: entity fields. Each .field gives every entity record a word
; (three for a vector) and a global of type field holding its number;
; INDIRECT reads a field, ADDRESS and STOREP write one.
.builtin spawn 5                  ; a new entity record
.builtin print 8
.builtin ftos 9
.builtin vtos 10                  ; vector to text
.builtin eprint 14                ; dump one entity record
.builtin nextent 19               ; next entity in use, world (0) after the last

.field float health
.field vector origin

.global entity e
.global float total

; new_monster(hp, pos): spawns an entity with these fields and returns it
.function new_monster(float hp, vector pos)
    .local entity m
    .local pointer p
    CALL0    spawn
    STORE_ENT RETURN, m
    ADDRESS  m, health, p
    STOREP_F hp, p
    ADDRESS  m, origin, p
    STOREP_V pos, p
    RETURN   m
.end

.function main
    .local float more
    STORE_F  30, PARM0
    STORE_V  '1 2 3', PARM1
    CALL2    new_monster
    STORE_F  45, PARM0
    STORE_V  '-4 0 8', PARM1
    CALL2    new_monster
    STORE_ENT RETURN, PARM0
    CALL1    eprint               ; the dump of the second monster

    ; walk every entity and add up health
    STORE_ENT self, e             ; self is 0: the world
walk:
    STORE_ENT e, PARM0
    CALL1    nextent
    STORE_ENT RETURN, e
    NOT_ENT  e, more
    IF       more, done
    INDIRECT_F e, health, PARM0
    ADD_F    total, PARM0, total
    INDIRECT_V e, origin, PARM0
    CALL1    vtos
    STORE_S  RETURN, PARM0
    STORE_S  "\n", PARM1
    CALL2    print
    GOTO     walk
done:
    STORE_S  "total health ", PARM0
    CALL1    print
    STORE_F  total, PARM0
    CALL1    ftos
    STORE_S  RETURN, PARM0
    STORE_S  "\n", PARM1
    CALL2    print
    DONE
.end
