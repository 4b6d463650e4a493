; fail.pasm: prints a line, then stores into the world entity, a run-time
; error that ends the program.
.builtin print 8

.field float health

.global entity world

; break_world(): the store the engine refuses
.function break_world
    .local pointer p
    ADDRESS  world, health, p           ; @bad-store
    STOREP_F 1, p
    RETURN
.end

.function main
    STORE_S  "before\n", PARM0
    CALL1    print
    CALL0    break_world                ; @call-bad
    DONE
.end
