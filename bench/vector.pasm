; bench/vector.pasm: vector arithmetic. p walks by v = (3 5 7); each step
; takes dot products with w = (1 -2 3), scales and subtracts vectors, and
; keeps p bounded by stepping it back by 100 v. Every value stays exact in
; single precision. About 981,900 statements; vector.lua does the same work.
.builtin print 8
.builtin ftos 9

.function main
    .local vector p
    .local vector q
    .local vector r
    .local vector u
    .local float t
    .local float d
    .local float acc
    .local float resets
    .local float i
    .local float c
loop:
    LT      i, 65000, c
    IFNOT   c, done
    ADD_V   p, '3 5 7', p
    MUL_V   p, '1 -2 3', t
    MUL_FV  t, '3 5 7', q
    SUB_V   q, p, r
    MUL_VF  r, 0.5, u
    MUL_V   u, '1 -2 3', d
    ADD_F   acc, d, acc
    GE      acc, 100000, c
    IFNOT   c, bounded
    SUB_F   acc, 99991, acc
bounded:
    GE      t, 2000, c
    IFNOT   c, next
    SUB_V   p, '300 500 700', p
    ADD_F   resets, 1, resets
next:
    ADD_F   i, 1, i
    GOTO    loop
done:
    STORE_S "vector acc ", PARM0
    CALL1   print
    STORE_F acc, PARM0
    CALL1   show
    STORE_S " resets ", PARM0
    CALL1   print
    STORE_F resets, PARM0
    CALL1   show
    STORE_S " p ", PARM0
    CALL1   print
    STORE_F p, PARM0
    CALL1   show
    STORE_S " ", PARM0
    CALL1   print
    STORE_F p+1, PARM0
    CALL1   show
    STORE_S " ", PARM0
    CALL1   print
    STORE_F p+2, PARM0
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
