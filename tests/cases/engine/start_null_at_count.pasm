; start_null_at_count.pasm: a start function number equal to the function
; count (3 here: the null function, print and first) names no function.
; exit: 1
.builtin print 8
.function first
    STORE_S "first ran\n", PARM0
    CALL1   print
    RETURN
.end
.value #41 int:3
