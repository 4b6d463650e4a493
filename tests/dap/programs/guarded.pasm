; guarded.pasm: get_item's fast path, behind a guard that holds 0, is an
; instruction outside the set, as a compiler writes for arrays; only its
; slow path runs.
.builtin print 8
.global float fast            ; 0: the fast path never runs

.function get_item
    IFNOT   fast, slow
    op:123                    ; @unknown
slow:
    STORE_S "slow path\n", PARM0
    CALL1   print
    RETURN
.end

.function main
    CALL0   get_item
    RETURN
.end
