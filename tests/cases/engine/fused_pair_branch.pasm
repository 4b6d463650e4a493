; fused_pair_branch.pasm: a branch into the second statement of a fused pair
; runs that statement alone: the STORE_F of a value and store pair copies
; what its source held, the IFNOT of a compare and IFNOT pair tests the word
; as it was, and the CALL of a STORE_V and CALL pair passes the parameter
; left before.
.builtin print 8
.builtin ftos 9

.function show(float x)
    STORE_F x, PARM0
    CALL1   ftos
    STORE_S RETURN, PARM0
    CALL1   print
    STORE_S "\n", PARM0
    CALL1   print
    RETURN
.end

.function main
    .local float t
    .local float r
    .local float c
    STORE_F 5, t
    GOTO    into_store
    ADD_F   1, 2, t
into_store:
    STORE_F t, r
    STORE_F r, PARM0
    CALL1   show
    STORE_F 0, c
    GOTO    into_ifnot
    LT      0, 1, c
into_ifnot:
    IFNOT   c, taken
    STORE_F 111, PARM0
    CALL1   show
taken:
    STORE_F 7, PARM0
    GOTO    into_call
    STORE_V 8, PARM0
into_call:
    CALL1   show
    RETURN
.end
