; sum.pasm: sum(n) = n + sum(n - 1), sum(0) = 0, by recursion: each call
; keeps its own n while the inner calls run.
.builtin print 8
.builtin ftos 9

.function sum(float n)
    .local float rest
    .local float done
    NOT_F    n, done
    IFNOT    done, recurse
    RETURN   0
recurse:
    SUB_F    n, 1, PARM0
    CALL1    sum
    ADD_F    n, RETURN, rest
    RETURN   rest
.end

.function main
    STORE_F  4, PARM0
    CALL1    sum
    STORE_F  RETURN, PARM0
    CALL1    ftos
    STORE_S  RETURN, PARM0
    STORE_S  "\n", PARM1
    CALL2    print
    DONE
.end
