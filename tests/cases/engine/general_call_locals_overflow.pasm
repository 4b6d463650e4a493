; general_call_locals_overflow.pasm: a call of a function with a vector
; parameter (entered the general way) that needs one word more than the
; locals stack has left, made just after a builtin CALL: the refusal shows
; the CALL that failed.
; exit: 1
.builtin print 8
.globals 2200

.function small(vector v)
    .local float one
    RETURN
.end

.function big frame_words=2045
    STORE_S "2045 words: ok\n", PARM0
    CALL1   print
    STORE_V '1 2 3', PARM0
    CALL1   small
    RETURN
.end

.function main
    CALL0   big
    RETURN
.end
