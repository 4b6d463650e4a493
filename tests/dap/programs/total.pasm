; total.pasm: reads numbers from standard input, one a line, and prints
; their total; the line after the loop adds the last number once more, so
; the total printed is wrong. The "; @name" marks are the places the
; adapter's tests stop at.
.builtin print 8
.builtin ftos 9
.builtin fgets 42
.builtin stof 38

.global float total
.global float value
.global string line

.function main
    STORE_S  "reading\n", PARM0
    CALL1    print
head:
    STORE_F  0, PARM0                   ; @read
    CALL1    fgets
    STORE_S  RETURN, line
    NOT_S    line, RETURN
    IF       RETURN, done
    STORE_S  line, PARM0
    CALL1    stof
    STORE_F  RETURN, value              ; @value
    ADD_F    total, value, total        ; @add
    GOTO     head
done:
    ADD_F    total, value, total        ; @again
    STORE_F  total, PARM0               ; @print
    CALL1    ftos
    STORE_S  "total: ", PARM0
    STORE_S  RETURN, PARM1
    STORE_S  "\n", PARM2
    CALL3    print
    DONE
.end
