; bench/floatloop.pasm: a tight float loop. k steps by 7 modulo 100, acc
; adds k/2 and is brought back below 10000 by subtracting 9973, counting
; how often. Every value stays exact in single precision. About 974,600
; statements; floatloop.lua does the same work.
.builtin print 8
.builtin ftos 9

.function main
    .local float i
    .local float k
    .local float acc
    .local float wraps
    .local float t
loop:
    LT      i, 88000, t
    IFNOT   t, done
    ADD_F   k, 7, k
    GE      k, 100, t
    IFNOT   t, halve
    SUB_F   k, 100, k
halve:
    MUL_F   k, 0.5, t
    ADD_F   acc, t, acc
    GE      acc, 10000, t
    IFNOT   t, next
    SUB_F   acc, 9973, acc
    ADD_F   wraps, 1, wraps
next:
    ADD_F   i, 1, i
    GOTO    loop
done:
    STORE_F acc, PARM0
    CALL1   ftos
    STORE_S "floatloop acc ", PARM0
    STORE_S RETURN, PARM1
    STORE_S " wraps ", PARM2
    CALL3   print
    STORE_F wraps, PARM0
    CALL1   ftos
    STORE_S RETURN, PARM0
    STORE_S "\n", PARM1
    CALL2   print
    DONE
.end
