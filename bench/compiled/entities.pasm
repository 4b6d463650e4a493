; bench/compiled/entities.pasm: entity records in the shape a compiler
; writes them. Spawns 200 records named alpha, beta, gamma and delta in
; turn; then, pass after pass, walks every record with nextent, calling
; visit (a 35-word frame) on each to read and raise its value, and finds the
; records named gamma with find, adding up their origins (INDIRECT_V).
; Arguments go with STORE_V, results through temporaries. About 945,000
; statements; entities.lua does the same work.
.builtin print 8
.builtin ftos 9
.builtin spawn 5
.builtin find 7
.builtin nextent 19

.field string name
.field float value
.field vector origin

.global float acc

; Spawns one record with name nm, value i and origin (i 1 2).
.function make(string nm, float i)
    .local entity e
    .local pointer p
    .local vector o
    .local float one = 1
    .local float two = 2
    .local entity t_e
    .local pointer t_p1
    .local pointer t_p2
    .local pointer t_p3
    CALL0   spawn
    STORE_ENT RETURN, t_e
    STORE_ENT t_e, e
    ADDRESS e, name, t_p1
    STOREP_S nm, t_p1
    ADDRESS e, value, t_p2
    STOREP_F i, t_p2
    STORE_F i, o
    STORE_F one, o+1
    STORE_F two, o+2
    ADDRESS e, origin, t_p3
    STOREP_V o, t_p3
    RETURN
    DONE
.end

; Adds e's value to acc and raises it by one: a 35-word frame, as a
; compiler gives a function with many expressions, most of them on paths
; this run does not take.
.function visit(entity e)
    .local float t
    .local float one = 1
    .local float t1
    .local float t2
    .local pointer t_p
    .local vector t_v1
    .local vector t_v2
    .local vector t_v3
    .local vector t_v4
    .local vector t_v5
    .local vector t_v6
    .local vector t_v7
    .local float t_f1
    .local float t_f2
    .local float t_f3
    .local float t_f4
    .local float t_f5
    .local float t_f6
    .local float t_f7
    .local float t_f8
    INDIRECT_F e, value, t1
    STORE_F t1, t
    ADD_F   acc, t, t2
    STORE_F t2, acc
    ADDRESS e, value, t_p
    ADD_F   t, one, t_f1
    STOREP_F t_f1, t_p
    RETURN
    DONE
.end

.function main
    .local float g
    .local float i
    .local float pass
    .local float count
    .local entity e
    .local vector o
    .local vector sum
    .local float fifty = 50
    .local float passes = 240
    .local float one = 1
    .local float big = 1000000
    .local float prime = 999983
    .local float c1
    .local float t1
    .local float c2
    .local entity t_e
    .local float t2
    .local vector t_v
    .local vector t_v2
    .local float c3
    .local float t3
    .local float c4
    .local float t4
    .local float t5
    .local string t_s
setup:
    LT      g, fifty, c1
    IFNOT   c1, passes
    STORE_V "alpha", PARM0
    STORE_V i, PARM1
    CALL2   make
    ADD_F   i, one, t1
    STORE_F t1, i
    STORE_V "beta", PARM0
    STORE_V i, PARM1
    CALL2   make
    ADD_F   i, one, t1
    STORE_F t1, i
    STORE_V "gamma", PARM0
    STORE_V i, PARM1
    CALL2   make
    ADD_F   i, one, t1
    STORE_F t1, i
    STORE_V "delta", PARM0
    STORE_V i, PARM1
    CALL2   make
    ADD_F   i, one, t1
    STORE_F t1, i
    ADD_F   g, one, t1
    STORE_F t1, g
    GOTO    setup
passes:
    LT      pass, passes, c2
    IFNOT   c2, done
    STORE_V int:0, PARM0
    CALL1   nextent
    STORE_ENT RETURN, t_e
    STORE_ENT t_e, e
walk:
    IFNOT   e, walked
    STORE_V e, PARM0
    CALL1   visit
    STORE_V e, PARM0
    CALL1   nextent
    STORE_ENT RETURN, t_e
    STORE_ENT t_e, e
    GOTO    walk
walked:
    STORE_V int:0, PARM0
    STORE_V name, PARM1
    STORE_V "gamma", PARM2
    CALL3   find
    STORE_ENT RETURN, t_e
    STORE_ENT t_e, e
search:
    IFNOT   e, searched
    ADD_F   count, one, t2
    STORE_F t2, count
    INDIRECT_V e, origin, t_v
    STORE_V t_v, o
    ADD_V   sum, o, t_v2
    STORE_V t_v2, sum
    STORE_V e, PARM0
    STORE_V name, PARM1
    STORE_V "gamma", PARM2
    CALL3   find
    STORE_ENT RETURN, t_e
    STORE_ENT t_e, e
    GOTO    search
searched:
    GE      acc, big, c3
    IFNOT   c3, acc_ok
    SUB_F   acc, prime, t3
    STORE_F t3, acc
acc_ok:
    GE      sum, big, c4
    IFNOT   c4, sum_ok
    SUB_F   sum, prime, t4
    STORE_F t4, sum
sum_ok:
    ADD_F   pass, one, t5
    STORE_F t5, pass
    GOTO    passes
done:
    STORE_V "entities acc ", PARM0
    CALL1   print
    STORE_V acc, PARM0
    CALL1   show
    STORE_V " count ", PARM0
    CALL1   print
    STORE_V count, PARM0
    CALL1   show
    STORE_V " sum ", PARM0
    CALL1   print
    STORE_V sum, PARM0
    CALL1   show
    STORE_V " ", PARM0
    CALL1   print
    STORE_V sum+1, PARM0
    CALL1   show
    STORE_V " ", PARM0
    CALL1   print
    STORE_V sum+2, PARM0
    CALL1   show
    STORE_V "\n", PARM0
    CALL1   print
    DONE
.end

; Prints the float n in the form %g.
.function show(float n)
    .local string t_s
    STORE_V n, PARM0
    CALL1   ftos
    STORE_S RETURN, t_s
    STORE_V t_s, PARM0
    CALL1   print
    RETURN
    DONE
.end
