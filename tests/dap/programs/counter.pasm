; counter.pasm: counts to three, printing each count through show(), and
; keeps the total; an entity with fields and a vector global to look at,
; and main's locals hold an entity and a vector too.
; The "; @name" marks are the places the adapter's tests stop at.
.builtin spawn 5
.builtin print 8
.builtin ftos 9

.field string classname
.field float health
.field vector origin

.global float total
.global vector home = '1 2 3'
.global entity thing

; show(n): prints n on a line of its own
.function show(float n)
    .local float twice
    MUL_F    n, 2, twice                ; @show-first
    STORE_F  n, PARM0
    CALL1    ftos
    STORE_S  RETURN, PARM0
    STORE_S  "\n", PARM1
    CALL2    print
    RETURN                              ; @show-return
.end

.function main
    .local float i
    .local float more
    .local pointer p
    .local entity who
    .local vector spot
    CALL0    spawn                      ; @main-first
    STORE_ENT RETURN, thing
    STORE_ENT RETURN, who
    STORE_V  home, spot
    ADDRESS  thing, health, p
    STOREP_F 100, p
    ADDRESS  thing, classname, p
    STOREP_S "box", p
    ADDRESS  thing, origin, p
    STOREP_V home, p
    STORE_F  0, i

loop:
    ADD_F    i, 1, i                    ; @loop-add
    STORE_F  i, PARM0                   ; @call-show-arg
    CALL1    show                       ; @call-show
    ADD_F    total, i, total            ; @after-show
    LT       i, 3, more                 ; @loop-test
    IF       more, loop

    STORE_F  total, PARM0               ; @print-total
    CALL1    ftos
    STORE_S  "total ", PARM0
    STORE_S  RETURN, PARM1
    STORE_S  "\n", PARM2
    CALL3    print
    DONE
.end
