; trace_in_calls.pasm: tracing switched by builtins inside called functions.
; inner calls traceon two calls deep: its statements after the call, both
; returns and the caller's statements are traced. off, entered the general
; way (a vector parameter), calls traceoff: nothing after that call is
; traced, in off or in main.
.builtin traceon 12
.builtin traceoff 13
.builtin print 8
.global float x

.function inner
    CALL0   traceon
    STORE_F 1, x
    RETURN
.end

.function on
    CALL0   inner
    STORE_F 2, x
    RETURN
.end

.function off(vector v)
    STORE_F 3, x
    CALL0   traceoff
    STORE_F 4, x
    RETURN
.end

.function main
    CALL0   on
    STORE_F 5, x
    STORE_V '1 2 3', PARM0
    CALL1   off
    STORE_F 6, x
    STORE_S "done\n", PARM0
    CALL1   print
    RETURN
.end
