; count.pasm: counts to 30000 in a loop of four statements, then prints
; the count.
.builtin print 8
.builtin ftos 9

.global float n
.global float more

.function main
head:
    ADD_F    n, 1, n
    LT       n, 30000, more
    IF       more, head
    STORE_F  n, PARM0
    CALL1    ftos
    STORE_S  RETURN, PARM0
    STORE_S  "\n", PARM1
    CALL2    print
    DONE
.end
