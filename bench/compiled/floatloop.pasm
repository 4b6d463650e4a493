; bench/compiled/floatloop.pasm: the tight float loop in the shape a compiler
; writes it: the constants in the frame, every result through a temporary
; and then stored, a compare and its IFNOT, a GOTO back to the loop's test.
; About 933,900 statements; floatloop.lua does the same work.
.builtin print 8
.builtin ftos 9

.function main
    .local float i
    .local float k
    .local float acc
    .local float wraps
    .local float rounds = 66000
    .local float seven = 7
    .local float hundred = 100
    .local float half = 0.5
    .local float limit = 10000
    .local float prime = 9973
    .local float one = 1
    .local float t1
    .local float t2
    .local float t3
    .local float t4
    .local float t5
    .local float t6
    .local float t7
    .local float t8
    .local float t9
    .local float t10
    .local string t_s
loop:
    LT      i, rounds, t1
    IFNOT   t1, done
    ADD_F   k, seven, t2
    STORE_F t2, k
    GE      k, hundred, t3
    IFNOT   t3, halve
    SUB_F   k, hundred, t4
    STORE_F t4, k
halve:
    MUL_F   k, half, t5
    ADD_F   acc, t5, t6
    STORE_F t6, acc
    GE      acc, limit, t7
    IFNOT   t7, next
    SUB_F   acc, prime, t8
    STORE_F t8, acc
    ADD_F   wraps, one, t9
    STORE_F t9, wraps
next:
    ADD_F   i, one, t10
    STORE_F t10, i
    GOTO    loop
done:
    STORE_V acc, PARM0
    CALL1   ftos
    STORE_S RETURN, t_s
    STORE_V "floatloop acc ", PARM0
    STORE_V t_s, PARM1
    STORE_V " wraps ", PARM2
    CALL3   print
    STORE_V wraps, PARM0
    CALL1   ftos
    STORE_S RETURN, t_s
    STORE_V t_s, PARM0
    STORE_V "\n", PARM1
    CALL2   print
    DONE
.end
