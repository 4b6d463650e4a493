; fused_pair_trace.pasm: fused pairs under tracing print both of their
; statements: a trace switched on by the CALL of a STORE_V and CALL pair
; shows the compare and IFNOT, the value and its store, the store and GOTO
; after it, and the argument STORE_V or STORE_F and CALL into a compiled
; function; switched off by the second half of a pair, it shows that CALL
; and no more.
.builtin print 8
.builtin traceon 12
.builtin traceoff 13

.function half(float x)
    .local float r
    MUL_F   x, 0.5, r
    STORE_F r, RETURN
    RETURN  r
.end

.function main
    .local float i
    .local float t
    .local float c
    STORE_V i, PARM0
    CALL1   traceon
    LT      i, 2, c
    IFNOT   c, done
    ADD_F   i, 3, t
    STORE_F t, i
    STORE_V i, PARM0
    CALL1   half
    STORE_F RETURN, t
    STORE_F t, PARM0
    CALL1   half
    STORE_F RETURN, t
    GOTO    done
done:
    STORE_V t, PARM0
    CALL1   traceoff
    STORE_S "done\n", PARM0
    CALL1   print
    RETURN
.end
