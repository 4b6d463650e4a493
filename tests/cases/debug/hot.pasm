; hot.pasm: a hot leaf called from two places, a function that calls itself
; and two that call each other, then a builtin call, for progstool profile's
; tests (tests/run_profile_test.py), which work out every figure by hand.
.builtin print 8
.builtin ftos 9

.global float total

; leaf(x): adds 1 to total x times
.function leaf(float x)
    .local float i
    .local float c
loop:
    LT      i, x, c
    IFNOT   c, done
    ADD_F   total, 1, total
    ADD_F   i, 1, i
    GOTO    loop
done:
    RETURN
.end

; outer(): leaf(3), then leaf(5)
.function outer
    STORE_F 3, PARM0
    CALL1   leaf
    STORE_F 5, PARM0
    CALL1   leaf
    RETURN
.end

; down(n): calls itself until n is 0
.function down(float n)
    .local float c
    .local float m
    LE      n, 0, c
    IF      c, out
    SUB_F   n, 1, m
    STORE_F m, PARM0
    CALL1   down
out:
    RETURN
.end

; ping(n) calls pong(n - 1) while n is above 0
.function ping(float n)
    .local float c
    .local float m
    LE      n, 0, c
    IF      c, out
    SUB_F   n, 1, m
    STORE_F m, PARM0
    CALL1   pong
out:
    RETURN
.end

; pong(n) calls ping(n - 1) while n is above 0
.function pong(float n)
    .local float c
    .local float m
    LE      n, 0, c
    IF      c, out
    SUB_F   n, 1, m
    STORE_F m, PARM0
    CALL1   ping
out:
    RETURN
.end

.function main
    CALL0   outer
    CALL0   outer
    STORE_F 3, PARM0
    CALL1   down
    STORE_F 3, PARM0
    CALL1   ping
    STORE_F total, PARM0
    CALL1   ftos
    STORE_S RETURN, PARM0
    STORE_S "\n", PARM1
    CALL2   print
    DONE
.end
