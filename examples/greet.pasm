; greet.pasm: reads the argument text, the free words after the program file
; joined with a blank behind each.
;   progsvm greet.dat Ada Lovelace
; args: Ada Lovelace
.builtin print 8
.builtin ftos 9                   ; float to text
.builtin strlen 35

.function main
    .local float empty
    NOT_S   argument_text, empty  ; 1 when no words were given
    IFNOT   empty, greet
    STORE_S "usage: progsvm greet.dat NAME...\n", PARM0
    CALL1   print
    RETURN
greet:
    STORE_S "hello, ", PARM0
    STORE_S argument_text, PARM1
    STORE_S "\n(", PARM2
    CALL3   print
    STORE_S argument_text, PARM0
    CALL1   strlen                ; RETURN := length of the argument text
    STORE_F RETURN, PARM0
    CALL1   ftos
    STORE_S RETURN, PARM0
    STORE_S " characters)\n", PARM1
    CALL2   print
    DONE
.end
