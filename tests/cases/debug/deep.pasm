; deep.pasm: deep(k) calls itself down to 0 and then overflows the call
; stack when its argument asks for more frames than there are. progsvm's
; stack trace lists every frame; run --lines and the debugger's backtrace
; show a run of identical frames once, then a count of the rest.
; exit: 1
; args: 40
.builtin print 8
.builtin stof 38

.function deep(float k)
    .local float less
    IFNOT   k, bottom
    SUB_F   k, 1, less
    STORE_F less, PARM0
    CALL1   deep
bottom:
    RETURN
.end

.function main
    STORE_S argument_text, PARM0
    CALL1   stof
    STORE_F RETURN, PARM0
    CALL1   deep
    STORE_S "returned\n", PARM0
    CALL1   print
    RETURN
.end
