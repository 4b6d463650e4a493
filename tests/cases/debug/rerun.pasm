; rerun.pasm: opens a file and leaves it open, prints its descriptor, then
; counts down by recursion 40 calls deep: past the default depth of 32, so
; that progsvm stops at the depth limit; under debug --max-depth=100 every
; run again goes as deep and gets the same descriptor.
; exit: 1
.builtin print 8
.builtin ftos 9
.builtin FileOpen 40

.function down(float n)
    .local float done
    NOT_F    n, done
    IF       done, bottom
    SUB_F    n, 1, PARM0
    CALL1    down
bottom:
    RETURN   n
.end

.function main
    STORE_S  "rerun.txt", PARM0
    STORE_F  2, PARM1
    CALL2    FileOpen
    STORE_F  RETURN, PARM0
    CALL1    ftos
    STORE_S  RETURN, PARM0
    STORE_S  "\n", PARM1
    CALL2    print
    STORE_F  40, PARM0
    CALL1    down
    STORE_S  "bottom reached\n", PARM0
    CALL1    print
    DONE
.end
