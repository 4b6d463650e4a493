; bench/recursion.pasm: recursive calls, fib(21) four times, the way a
; compiler writes fib: the parameter and the first result live in the
; frame, which every call saves and restores. About 991,800 statements;
; recursion.lua does the same work.
.builtin print 8
.builtin ftos 9

.function fib(float n)
    .local float t
    .local float a
    LT      n, 2, t
    IFNOT   t, recurse
    RETURN  n
recurse:
    SUB_F   n, 1, t
    STORE_F t, PARM0
    CALL1   fib
    STORE_F RETURN, a
    SUB_F   n, 2, t
    STORE_F t, PARM0
    CALL1   fib
    ADD_F   a, RETURN, t
    RETURN  t
.end

.function main
    .local float r
    .local float sum
    .local float c
loop:
    LT      r, 4, c
    IFNOT   c, done
    STORE_F 21, PARM0
    CALL1   fib
    ADD_F   sum, RETURN, sum
    ADD_F   r, 1, r
    GOTO    loop
done:
    STORE_F sum, PARM0
    CALL1   ftos
    STORE_S "recursion sum ", PARM0
    STORE_S RETURN, PARM1
    STORE_S "\n", PARM2
    CALL3   print
    DONE
.end
