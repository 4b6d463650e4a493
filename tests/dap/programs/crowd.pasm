; crowd.pasm: spawns entities until spawn gives the world back or the pool
; is full (run with a large --entities), then stops at a breakpoint; for
; listing a large Entities scope.
.builtin spawn 5

.global float made

.function main
    .local entity e
    .local float more
again:
    CALL0    spawn
    STORE_ENT RETURN, e
    ADD_F    made, 1, made
    LT       made, 159999, more
    IF       more, again
    STORE_F  made, made                 ; @full
    DONE
.end
