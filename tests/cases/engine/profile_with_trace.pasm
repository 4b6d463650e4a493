; profile_with_trace.pasm: statements run while tracing are charged like
; any others: main pays 1 at the traceon call, 2 more at the traceoff call
; (the traced store and the call itself) and 3 at its call of a, 6 in all.
; tool: run --profile
.builtin traceon 12
.builtin traceoff 13
.global float x

.function a
    RETURN
.end

.function main
    CALL0   traceon
    STORE_F 1, x
    CALL0   traceoff
    STORE_F 2, x
    STORE_F 3, x
    CALL0   a
    RETURN
.end
