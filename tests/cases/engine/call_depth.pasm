; call_depth.pasm: the start function counts as the first active function:
; 31 can be active at once, and the call that would make the 32nd fails
; with "stack overflow", its stack trace showing the caller twice at the top.
; exit: 1
.builtin print 8
.source "depth.pr"

; active for n + 1 levels: rec(n) calls rec(n - 1) down to rec(0)
.function rec(float n)
    .local float more
    GT      n, 0, more
    IFNOT   more, +3
    SUB_F   n, 1, PARM0
    CALL1   rec
    RETURN
.end

.function main
    STORE_F 29, PARM0
    CALL1   rec
    STORE_S "31 active: ok\n", PARM0
    CALL1   print
    STORE_F 30, PARM0
    CALL1   rec
    STORE_S "32 active: not reached\n", PARM0
    CALL1   print
    RETURN
.end
