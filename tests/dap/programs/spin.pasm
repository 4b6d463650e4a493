; spin.pasm: loops for a long time, each pass running a short command and
; counting; for pausing a running program.
.builtin system 32

.global float passes

.function main
    .local float more
again:
    ADD_F    passes, 1, passes          ; @spin
    STORE_S  "sleep 0.002", PARM0
    CALL1    system
    LT       passes, 100000, more
    IF       more, again
    DONE
.end
