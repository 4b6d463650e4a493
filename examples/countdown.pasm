; countdown.pasm: prints 3, 2, 1 and then the argument text on a line of
; its own (the example of docs/asm.md).
;   progsvm countdown.dat lift off
; args: lift off
.builtin print 8              ; builtin 8 prints its text arguments
.builtin ftos 9               ; builtin 9 turns a float into text

.function show(float n)       ; one float parameter
    STORE_F n, PARM0
    CALL1   ftos              ; RETURN := text of n
    STORE_S RETURN, PARM0
    STORE_S "\n", PARM1
    CALL2   print
    RETURN
.end

.function main                ; the start function (word 41) by default
    .local float i
    .local float more
    STORE_F 3, i
loop:
    STORE_F i, PARM0
    CALL1   show
    SUB_F   i, 1, i
    GT      i, 0, more
    IF      more, loop        ; branch back while i > 0
    STORE_S argument_text, PARM0
    STORE_S "\n", PARM1       ; the argument text ends in a blank, not a line end
    CALL2   print
    DONE
.end
