; bench/long/chain.pasm: an entity walk in the shape a compiler writes it:
; spawns RECORDS records linked through their next field (values 0 to 6 in
; turn), then PASSES times walks the chain from its head, adding each value
; to acc (brought back below 100000 by subtracting 99991, counting laps) and
; raising it by one modulo 50. Constants in the frame, every result through
; a temporary, field writes through ADDRESS and STOREP. bench/long.py sets
; the two counts; chain.lua and chain.c do the same work.
.builtin print 8
.builtin ftos 9
.builtin spawn 5

.field float value
.field entity next

.function main
    .local entity head
    .local entity e
    .local float i
    .local float m
    .local float records = 1000
    .local float passes = 10
    .local float pass
    .local float acc
    .local float laps
    .local float one = 1
    .local float seven = 7
    .local float fifty = 50
    .local float limit = 100000
    .local float prime = 99991
    .local float t1
    .local float t2
    .local float t3
    .local entity t_e
    .local pointer t_p
    .local string t_s
build:
    LT        i, records, t1
    IFNOT     t1, walk
    CALL0     spawn
    STORE_ENT RETURN, t_e
    STORE_ENT t_e, e
    ADDRESS   e, value, t_p
    STOREP_F  m, t_p
    ADDRESS   e, next, t_p
    STOREP_ENT head, t_p
    STORE_ENT e, head
    ADD_F     m, one, t2
    STORE_F   t2, m
    GE        m, seven, t1
    IFNOT     t1, built
    SUB_F     m, seven, t2
    STORE_F   t2, m
built:
    ADD_F     i, one, t2
    STORE_F   t2, i
    GOTO      build
walk:
    LT        pass, passes, t1
    IFNOT     t1, done
    STORE_ENT head, e
visit:
    NOT_ENT   e, t1
    IF        t1, next_pass
    INDIRECT_F e, value, t2
    ADD_F     acc, t2, t3
    STORE_F   t3, acc
    GE        acc, limit, t1
    IFNOT     t1, raise
    SUB_F     acc, prime, t3
    STORE_F   t3, acc
    ADD_F     laps, one, t3
    STORE_F   t3, laps
raise:
    ADD_F     t2, one, t3
    GE        t3, fifty, t1
    IFNOT     t1, store
    SUB_F     t3, fifty, t3
store:
    ADDRESS   e, value, t_p
    STOREP_F  t3, t_p
    INDIRECT_ENT e, next, t_e
    STORE_ENT t_e, e
    GOTO      visit
next_pass:
    ADD_F     pass, one, t2
    STORE_F   t2, pass
    GOTO      walk
done:
    STORE_V   "chain acc ", PARM0
    CALL1     print
    STORE_V   acc, PARM0
    CALL1     ftos
    STORE_S   RETURN, t_s
    STORE_V   t_s, PARM0
    STORE_V   " laps ", PARM1
    CALL2     print
    STORE_V   laps, PARM0
    CALL1     ftos
    STORE_S   RETURN, t_s
    STORE_V   t_s, PARM0
    STORE_V   "\n", PARM1
    CALL2     print
    DONE
.end
