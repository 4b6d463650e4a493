; fib.pasm: a recursive function. Each call saves the frame words of fib (its
; parameter n and local a) and restores them on return, so every level keeps
; its own n while the inner calls run.
.builtin print 8
.builtin ftos 9

; fib(n) = n for n < 2, else fib(n - 1) + fib(n - 2)
.function fib(float n)
    .local float a
    .local float small
    LT      n, 2, small
    IFNOT   small, recurse
    RETURN  n
recurse:
    SUB_F   n, 1, PARM0
    CALL1   fib
    STORE_F RETURN, a             ; fib(n - 1), kept in the frame
    SUB_F   n, 2, PARM0
    CALL1   fib
    ADD_F   a, RETURN, RETURN
    RETURN  RETURN
.end

; prints fib(0) .. fib(15) on one line
.function main
    .local float i
    .local float more
    STORE_F 0, i
loop:
    STORE_F i, PARM0
    CALL1   fib
    STORE_F RETURN, PARM0
    CALL1   ftos
    STORE_S RETURN, PARM0
    STORE_S " ", PARM1
    CALL2   print
    ADD_F   i, 1, i
    LT      i, 16, more
    IF      more, loop
    STORE_S "\n", PARM0
    CALL1   print
    DONE
.end
