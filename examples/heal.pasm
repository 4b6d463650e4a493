; heal.pasm: spawns monsters by name and heals them by name; a name the
; search does not find leaves the world in m, and the store is refused.
; exit: 1
.builtin spawn 5
.builtin find 7
.builtin print 8
.builtin ftos 9

.field string classname
.field string name
.field float health
.field vector origin

.global entity world
.global float healed
.global vector home = '0 0 64'

; new_monster(who, hp): a monster with that name and health
.function new_monster(string who, float hp)
    .local entity m
    .local pointer p
    CALL0    spawn
    STORE_ENT RETURN, m
    ADDRESS  m, classname, p
    STOREP_S "monster", p
    ADDRESS  m, name, p
    STOREP_S who, p
    ADDRESS  m, health, p
    STOREP_F hp, p
    ADDRESS  m, origin, p
    STOREP_V home, p
    RETURN   m
.end

; heal(who, amount): adds amount to the health of the monster called who
; and returns its new health
.function heal(string who, float amount)
    .local entity m
    .local float hp
    .local pointer p
    STORE_ENT world, PARM0
    STORE_FLD name, PARM1
    STORE_S  who, PARM2
    CALL3    find
    STORE_ENT RETURN, m
    INDIRECT_F m, health, hp
    ADD_F    hp, amount, hp
    ADDRESS  m, health, p
    STOREP_F hp, p
    ADD_F    healed, 1, healed
    RETURN   hp
.end

; report(who, hp): prints "who: hp"
.function report(string who, float hp)
    STORE_S  who, PARM0
    STORE_S  ": ", PARM1
    CALL2    print
    STORE_F  hp, PARM0
    CALL1    ftos
    STORE_S  RETURN, PARM0
    STORE_S  "\n", PARM1
    CALL2    print
    RETURN
.end

.function main
    STORE_S  "Grunt", PARM0
    STORE_F  30, PARM1
    CALL2    new_monster
    STORE_S  "Ogre", PARM0
    STORE_F  200, PARM1
    CALL2    new_monster
    STORE_S  "Grunt", PARM0
    STORE_F  10, PARM1
    CALL2    heal
    STORE_S  "Grunt", PARM0
    STORE_F  RETURN, PARM1
    CALL2    report
    STORE_S  "ogre", PARM0
    STORE_F  25, PARM1
    CALL2    heal
    STORE_S  "Ogre", PARM0
    STORE_F  RETURN, PARM1
    CALL2    report
    DONE
.end
