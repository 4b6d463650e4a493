; isolation.pasm: each test starts from a fresh image. setup counts its runs
; in a global, so each test sees 1; test_sets changes a global and spawns an
; entity, test_reads fails when it sees either (its spawn must give entity 1). The test script runs this
; order and the one with the two tests swapped.
.builtin spawn 5
.builtin error 3
.builtin etos 23

.global float runs
.global float marked
.global entity first

.function setup()
    ADD_F   runs, 1, runs
    RETURN
.end

.function test_sets()
    .local float bad
    NE_F    runs, 1, bad
    IFNOT   bad, fresh
    STORE_S "setup ran more than once", PARM0
    CALL1   error
fresh:
    STORE_F 1, marked
    CALL0   spawn
    RETURN
.end

.function test_reads()
    .local float bad
    NE_F    runs, 1, bad
    IFNOT   bad, once
    STORE_S "setup ran more than once", PARM0
    CALL1   error
once:
    IFNOT   marked, unmarked
    STORE_S "saw the global of another test", PARM0
    CALL1   error
unmarked:
    CALL0   spawn
    STORE_ENT RETURN, PARM0
    CALL1   etos
    EQ_S    RETURN, "entity 1", bad
    IF      bad, first_record
    STORE_S "the pool holds another test's entity", PARM0
    CALL1   error
first_record:
    RETURN
.end

.function main
    RETURN
.end
