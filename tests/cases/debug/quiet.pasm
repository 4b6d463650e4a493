; quiet.pasm: switches tracing off at once, then prints. Under the
; debugger's trace on before the run, the statements up to the trace-off
; builtin are traced and none after it.
.builtin print 8
.builtin traceoff 13

.function main
    STORE_S  "quiet\n", PARM0
    CALL0    traceoff
    CALL1    print
    DONE
.end
