; writes.pasm: prints a line, appends "abc" to out.txt, prints another,
; then reads out.txt back and prints what it holds, and a random number.
.builtin random 2
.builtin print 8
.builtin ftos 9
.builtin fopen 40
.builtin fclose 41
.builtin fgets 42
.builtin fputs 43

.global float fd
.global float r

.function main
    STORE_S  "one\n", PARM0
    CALL1    print
    STORE_S  "out.txt", PARM0
    STORE_F  1, PARM1
    CALL2    fopen
    STORE_F  RETURN, fd
    STORE_F  fd, PARM0
    STORE_S  "abc", PARM1
    CALL2    fputs
    STORE_F  fd, PARM0
    CALL1    fclose
    CALL0    random
    STORE_F  RETURN, r
    STORE_S  "two\n", PARM0
    CALL1    print
    STORE_S  "out.txt", PARM0
    STORE_F  0, PARM1
    CALL2    fopen
    STORE_F  RETURN, PARM0
    CALL1    fgets
    STORE_S  RETURN, PARM0
    STORE_S  "\n", PARM1
    CALL2    print
    STORE_F  r, PARM0
    CALL1    ftos
    STORE_S  RETURN, PARM0
    STORE_S  "\n", PARM1
    CALL2    print
    DONE
.end
