; locals_stack_small_frames.pasm: small frames at the end of the 2048-word
; locals stack: an 8-word frame that fills it exactly, a one-word frame
; that fills it exactly (its frame copy reaches past the stack's last word),
; a frame of no words on the full stack, then a one-word frame one word too
; many, refused with the caller's frame pushed.
; exit: 1
.builtin print 8
.globals 4200

.function none
    STORE_S "no words on the full stack: ok\n", PARM0
    CALL1   print
    RETURN
.end

.function one
    .local float x = 1
    STORE_S "2048 words with a one-word frame: ok\n", PARM0
    CALL1   print
    CALL0   none
    CALL0   last
    RETURN
.end

.function last
    .local float y
    RETURN
.end

.function eight
    .local float a
    .local float b
    .local float c
    .local float d
    .local float e
    .local float f
    .local float g
    .local float h
    STORE_S "2048 words with an eight-word frame: ok\n", PARM0
    CALL1   print
    RETURN
.end

.function fill2040 frame_words=2040
    CALL0   eight
    RETURN
.end

.function fill2047 frame_words=2047
    CALL0   one
    RETURN
.end

.function main
    CALL0   fill2040
    CALL0   fill2047
    RETURN
.end
