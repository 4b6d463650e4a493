; spawn_flag_written.pasm: a free flag set by a vector store or by copyentity
; makes its record the one that the next spawn takes, as a release does.
; Records are 4 + 4 * 2 = 12 bytes, so entity 2's reference, 24, is also a
; pointer to its flag, and a vector store at entity 3's last field word
; writes entity 4's flag. The float 1 has non-zero bits: the record is free.
.builtin Print 8
.builtin Spawn 5
.builtin Remove 6
.builtin etos 23
.builtin CopyEntity 29
.field float a
.field float b

.function spawnshow
    CALL0   Spawn
    STORE_ENT RETURN, PARM0
    CALL1   etos
    STORE_S RETURN, PARM0
    STORE_S "\n", PARM1
    CALL2   Print
    RETURN
.end

.function main
    .local entity e1
    .local entity e2
    .local entity e3
    .local pointer p
    CALL0   Spawn
    STORE_ENT RETURN, e1
    CALL0   Spawn
    STORE_ENT RETURN, e2
    CALL0   Spawn
    STORE_ENT RETURN, e3
    CALL0   Spawn
    STOREP_V '1 0 0', e2
    CALL0   spawnshow
    ADDRESS e3, b, p
    STOREP_V '0 1 0', p
    CALL0   spawnshow
    STORE_ENT e1, PARM0
    CALL1   Remove
    STORE_ENT e1, PARM0
    STORE_ENT e3, PARM1
    CALL2   CopyEntity
    CALL0   spawnshow
    CALL0   spawnshow
    CALL0   spawnshow
    RETURN
.end
