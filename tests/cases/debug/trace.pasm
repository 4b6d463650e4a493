; trace.pasm: traces a call and a loop, then divides a text by nothing:
; a bad string reference ends the run.
; exit: 1
.builtin traceon 12
.builtin traceoff 13

.global float n
.global string bad = int:999999

; twice(x): 2x
.function twice(float x)
    ADD_F    x, x, RETURN
    RETURN   RETURN
.end

.function main
    CALL0    traceon
    STORE_F  3, PARM0
    CALL1    twice
    STORE_F  RETURN, n
    CALL0    traceoff
    NOT_S    bad, n
    DONE
.end
