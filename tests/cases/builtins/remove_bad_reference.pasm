; remove_bad_reference.pasm: an entity reference that is not a whole number
; of records is refused before any record is touched.
; exit: 1
.builtin Spawn 5
.builtin Remove 6

.function main
    .local entity e
    CALL0   Spawn
    STORE_ENT RETURN, e
    ADD_F   e, int:1, PARM0     ; reference + 1: small references add like their bits
    CALL1   Remove
    RETURN
.end
