; loop.pasm: adds 0 to 3 in a loop, stops itself with the break builtin,
; then reads a word and prints it and the total.
; stdin: loop.input
.builtin break 1
.builtin print 8
.builtin ftos 9
.builtin readword 30

.global float i
.global float total
.global vector v = '1 2 3'
.global string word

.function main
    STORE_F  0, i
head:
    LT       i, 4, RETURN
    IFNOT    RETURN, done
    ADD_F    total, i, total
    ADD_F    i, 1, i
    GOTO     head
done:
    CALL0    break
    CALL0    readword
    STORE_S  RETURN, word
    STORE_S  word, PARM0
    STORE_S  "\n", PARM1
    CALL2    print
    STORE_F  total, PARM0
    CALL1    ftos
    STORE_S  RETURN, PARM0
    STORE_S  "\n", PARM1
    CALL2    print
    DONE
.end
