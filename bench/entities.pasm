; bench/entities.pasm: entity records. Spawns 200 records named alpha, beta,
; gamma and delta in turn, with value and origin set through ADDRESS and
; STOREP; then, pass after pass, walks every record with nextent, reading
; and raising its value, and finds the records named gamma with find,
; adding up their origins (INDIRECT_V). About 980,500 statements;
; entities.lua does the same work.
.builtin print 8
.builtin ftos 9
.builtin spawn 5
.builtin find 7
.builtin nextent 19

.field string name
.field float value
.field vector origin

; Spawns one record with name nm, value i and origin (i 1 2).
.function make(string nm, float i)
    .local entity e
    .local pointer p
    .local vector o
    CALL0   spawn
    STORE_ENT RETURN, e
    ADDRESS e, name, p
    STOREP_S nm, p
    ADDRESS e, value, p
    STOREP_F i, p
    STORE_F i, o
    STORE_F 1, o+1
    STORE_F 2, o+2
    ADDRESS e, origin, p
    STOREP_V o, p
    RETURN
.end

.function main
    .local float g
    .local float i
    .local float c
    .local float pass
    .local float acc
    .local float count
    .local float t
    .local entity e
    .local pointer p
    .local vector o
    .local vector sum
setup:
    LT      g, 50, c
    IFNOT   c, passes
    STORE_S "alpha", PARM0
    STORE_F i, PARM1
    CALL2   make
    ADD_F   i, 1, i
    STORE_S "beta", PARM0
    STORE_F i, PARM1
    CALL2   make
    ADD_F   i, 1, i
    STORE_S "gamma", PARM0
    STORE_F i, PARM1
    CALL2   make
    ADD_F   i, 1, i
    STORE_S "delta", PARM0
    STORE_F i, PARM1
    CALL2   make
    ADD_F   i, 1, i
    ADD_F   g, 1, g
    GOTO    setup
passes:
    LT      pass, 388, c
    IFNOT   c, done
    STORE_ENT int:0, PARM0
    CALL1   nextent
    STORE_ENT RETURN, e
walk:
    IFNOT   e, walked
    INDIRECT_F e, value, t
    ADD_F   acc, t, acc
    ADDRESS e, value, p
    ADD_F   t, 1, t
    STOREP_F t, p
    STORE_ENT e, PARM0
    CALL1   nextent
    STORE_ENT RETURN, e
    GOTO    walk
walked:
    STORE_ENT int:0, PARM0
    STORE_FLD name, PARM1
    STORE_S "gamma", PARM2
    CALL3   find
    STORE_ENT RETURN, e
search:
    IFNOT   e, searched
    ADD_F   count, 1, count
    INDIRECT_V e, origin, o
    ADD_V   sum, o, sum
    STORE_ENT e, PARM0
    STORE_FLD name, PARM1
    STORE_S "gamma", PARM2
    CALL3   find
    STORE_ENT RETURN, e
    GOTO    search
searched:
    GE      acc, 1000000, c
    IFNOT   c, acc_ok
    SUB_F   acc, 999983, acc
acc_ok:
    GE      sum, 1000000, c
    IFNOT   c, sum_ok
    SUB_F   sum, 999983, sum
sum_ok:
    ADD_F   pass, 1, pass
    GOTO    passes
done:
    STORE_S "entities acc ", PARM0
    CALL1   print
    STORE_F acc, PARM0
    CALL1   show
    STORE_S " count ", PARM0
    CALL1   print
    STORE_F count, PARM0
    CALL1   show
    STORE_S " sum ", PARM0
    CALL1   print
    STORE_F sum, PARM0
    CALL1   show
    STORE_S " ", PARM0
    CALL1   print
    STORE_F sum+1, PARM0
    CALL1   show
    STORE_S " ", PARM0
    CALL1   print
    STORE_F sum+2, PARM0
    CALL1   show
    STORE_S "\n", PARM0
    CALL1   print
    DONE
.end

; Prints the float n in the form %g.
.function show(float n)
    STORE_F n, PARM0
    CALL1   ftos
    STORE_S RETURN, PARM0
    CALL1   print
    RETURN
.end
