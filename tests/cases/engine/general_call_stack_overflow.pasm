; general_call_stack_overflow.pasm: a function with a vector parameter,
; entered the general way, recurses until the call stack is full; the
; refusal shows the CALL that failed, not the builtin CALL before it.
; exit: 1
.builtin print 8
.source "general.pr"

.function rec(vector v, float n)
    .local float more
    STORE_S "", PARM0
    CALL1   print
    ADD_F   n, 1, more
    STORE_V v, PARM0
    STORE_F more, PARM1
    CALL2   rec
    RETURN
.end

.function main
    STORE_V '1 2 3', PARM0
    STORE_F 0, PARM1
    CALL2   rec
    RETURN
.end
