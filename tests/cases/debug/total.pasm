; total.pasm: reads numbers from standard input, one a line, adds each
; through a call and prints their total. The total printed is wrong (17
; for 3, 4 and 5): the line after the loop adds the last number once more.
; stdin: total.input
.builtin print 8
.builtin ftos 9
.builtin fgets 42
.builtin stof 38

.global float total
.global float value
.global string line

.function add(float v)
    .local float sum
    ADD_F    total, v, sum
    RETURN   sum
.end

.function main
    STORE_S  "reading\n", PARM0
    CALL1    print
head:
    STORE_F  0, PARM0
    CALL1    fgets
    STORE_S  RETURN, line
    NOT_S    line, RETURN
    IF       RETURN, done
    STORE_S  line, PARM0
    CALL1    stof
    STORE_F  RETURN, value
    STORE_F  value, PARM0
    CALL1    add
    STORE_F  RETURN, total
    GOTO     head
done:
    ADD_F    total, value, total
    STORE_F  total, PARM0
    CALL1    ftos
    STORE_S  "total: ", PARM0
    STORE_S  RETURN, PARM1
    STORE_S  "\n", PARM2
    CALL3    print
    DONE
.end
