; bench/compiled/recursion.pasm: recursive fib(21), three times, in the shape
; a compiler writes it: a 9-word frame (the parameter, the function's two
; constants and six temporaries), every argument passed with STORE_V, each
; result copied out of RETURN into a temporary, a DONE behind the RETURN.
; About 797,000 statements; recursion.lua does the same work.
.builtin print 8
.builtin ftos 9

.function fib(float n)
    .local float two = 2
    .local float one = 1
    .local float t_lt
    .local float t_n1
    .local float t_f1
    .local float t_n2
    .local float t_f2
    .local float t_sum
    LT      n, two, t_lt
    IFNOT   t_lt, recurse
    RETURN  n
recurse:
    SUB_F   n, one, t_n1
    STORE_V t_n1, PARM0
    CALL1   fib
    STORE_F RETURN, t_f1
    SUB_F   n, two, t_n2
    STORE_V t_n2, PARM0
    CALL1   fib
    STORE_F RETURN, t_f2
    ADD_F   t_f1, t_f2, t_sum
    RETURN  t_sum
    DONE
.end

.function main
    .local float r
    .local float sum
    .local float rounds = 3
    .local float depth = 21
    .local float one = 1
    .local float t_lt
    .local float t_f
    .local float t_sum
    .local float t_r
    .local string t_s
loop:
    LT      r, rounds, t_lt
    IFNOT   t_lt, done
    STORE_V depth, PARM0
    CALL1   fib
    STORE_F RETURN, t_f
    ADD_F   sum, t_f, t_sum
    STORE_F t_sum, sum
    ADD_F   r, one, t_r
    STORE_F t_r, r
    GOTO    loop
done:
    STORE_V sum, PARM0
    CALL1   ftos
    STORE_S RETURN, t_s
    STORE_V "recursion sum ", PARM0
    STORE_V t_s, PARM1
    STORE_V "\n", PARM2
    CALL3   print
    DONE
.end
