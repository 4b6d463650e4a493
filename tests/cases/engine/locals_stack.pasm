; locals_stack.pasm: the locals stack holds 2048 words: a function whose
; frame takes all of them runs, and a call that needs one word more fails.
; exit: 1
.builtin print 8
.globals 2200

.function small
    .local float one
    RETURN
.end

.function big frame_words=2048
    STORE_S "2048 words: ok\n", PARM0
    CALL1   print
    CALL0   small
    RETURN
.end

.function main
    CALL0   big
    RETURN
.end
