; trace_stores.pasm: the trace line of each STORE op shows its source with
; its value and its destination by name only, whatever the destination holds.
.builtin print 8
.builtin traceon 12
.builtin traceoff 13
.field float health
.global float f = 1
.global vector v = '1 2 3'
.global string s = "text"
.global entity e = int:8
.global field fld = int:0
.global function fn
.global float f2 = 5
.global vector v2 = '4 5 6'
.global string s2 = "other"
.global entity e2 = int:16
.global field fld2 = int:0
.global function fn2

.function main
    STORE_FNC print, fn2
    CALL0   traceon
    STORE_F f, f2
    STORE_V v, v2
    STORE_S s, s2
    STORE_ENT e, e2
    STORE_FLD fld, fld2
    STORE_FNC fn, fn2
    CALL0   traceoff
    RETURN
.end
