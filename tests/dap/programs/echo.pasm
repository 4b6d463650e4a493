; echo.pasm: prints each word of its standard input on a line of its own,
; until the input ends; for pausing a program that waits in a read.
.builtin print 8
.builtin readword 30
.builtin strlen 35

.global string word

.function main
    .local float size
again:
    CALL0    readword                   ; @read
    STORE_S  RETURN, word
    STORE_S  word, PARM0
    CALL1    strlen
    IFNOT    RETURN, done
    STORE_S  word, PARM0
    STORE_S  "\n", PARM1
    CALL2    print
    GOTO     again
done:
    DONE
.end
