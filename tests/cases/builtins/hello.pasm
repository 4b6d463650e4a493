; hello.pasm: a builtin call with a text constant, then the argument text.
; args: one two
.builtin print 8

.function main
    STORE_S "hello, world\n", PARM0
    CALL1   print
    STORE_S argument_text, PARM0
    CALL1   print
    RETURN
.end
