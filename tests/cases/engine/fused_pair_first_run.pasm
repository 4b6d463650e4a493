; fused_pair_first_run.pasm: a statement's handler is made at its first run,
; so the order in which a pair's two statements first run must not matter:
; the second of each pair runs alone first (a branch into it), then the pair
; as one, then the second alone again, then the pair again. A value and its
; store, a compare and its IFNOT, a STORE_V and its CALL.
.builtin print 8
.builtin ftos 9

.function show(float x)
    STORE_F x, PARM0
    CALL1   ftos
    STORE_S RETURN, PARM0
    CALL1   print
    STORE_S " ", PARM0
    CALL1   print
    RETURN
.end

.function step(float x, float skip)
    .local float t = 100
    .local float u
    .local float c = 1
    IF      skip, into_store
    ADD_F   x, 1, t
into_store:
    STORE_F t, u
    STORE_F u, PARM0
    CALL1   show
    IF      skip, into_ifnot
    LT      x, 6, c
into_ifnot:
    IFNOT   c, not_taken
    STORE_F 1, PARM0
    CALL1   show
not_taken:
    STORE_F 200, PARM0
    IF      skip, into_call
    STORE_V x, PARM0
into_call:
    CALL1   show
    RETURN
.end

.function main
    STORE_F 5, PARM0
    STORE_F 1, PARM1
    CALL2   step
    STORE_F 5, PARM0
    STORE_F 0, PARM1
    CALL2   step
    STORE_F 7, PARM0
    STORE_F 1, PARM1
    CALL2   step
    STORE_F 7, PARM0
    STORE_F 0, PARM1
    CALL2   step
    STORE_S "\n", PARM0
    CALL1   print
    RETURN
.end
