; bench/compiled/vector.pasm: vector arithmetic in the shape a compiler
; writes it: the constant vectors in the frame, every result through a
; temporary and then stored with STORE_V, compares and their IFNOT.
; About 974,800 statements; vector.lua does the same work.
.builtin print 8
.builtin ftos 9

.function main
    .local vector p
    .local float acc
    .local float resets
    .local float i
    .local float rounds = 42000
    .local vector v = '3 5 7'
    .local vector w = '1 -2 3'
    .local vector back = '300 500 700'
    .local float half = 0.5
    .local float big = 100000
    .local float prime = 99991
    .local float bound = 2000
    .local float one = 1
    .local float t
    .local vector q
    .local vector r
    .local vector u
    .local float d
    .local float c1
    .local vector tv1
    .local float tf1
    .local vector tv2
    .local vector tv3
    .local vector tv4
    .local float tf2
    .local float tf3
    .local float c2
    .local float tf4
    .local float c3
    .local vector tv5
    .local float tf5
    .local float tf6
    .local string t_s
loop:
    LT      i, rounds, c1
    IFNOT   c1, done
    ADD_V   p, v, tv1
    STORE_V tv1, p
    MUL_V   p, w, tf1
    STORE_F tf1, t
    MUL_FV  t, v, tv2
    STORE_V tv2, q
    SUB_V   q, p, tv3
    STORE_V tv3, r
    MUL_VF  r, half, tv4
    STORE_V tv4, u
    MUL_V   u, w, tf2
    STORE_F tf2, d
    ADD_F   acc, d, tf3
    STORE_F tf3, acc
    GE      acc, big, c2
    IFNOT   c2, bounded
    SUB_F   acc, prime, tf4
    STORE_F tf4, acc
bounded:
    GE      t, bound, c3
    IFNOT   c3, next
    SUB_V   p, back, tv5
    STORE_V tv5, p
    ADD_F   resets, one, tf5
    STORE_F tf5, resets
next:
    ADD_F   i, one, tf6
    STORE_F tf6, i
    GOTO    loop
done:
    STORE_V "vector acc ", PARM0
    CALL1   print
    STORE_V acc, PARM0
    CALL1   show
    STORE_V " resets ", PARM0
    CALL1   print
    STORE_V resets, PARM0
    CALL1   show
    STORE_V " p ", PARM0
    CALL1   print
    STORE_V p, PARM0
    CALL1   show
    STORE_V " ", PARM0
    CALL1   print
    STORE_V p+1, PARM0
    CALL1   show
    STORE_V " ", PARM0
    CALL1   print
    STORE_V p+2, PARM0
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
