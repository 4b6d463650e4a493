; past_last_statement_in_call.pasm: running past the file's last statement
; inside a called function; the stack trace lists that function and its
; caller.
; exit: 1
.builtin print 8
.global float x
.function main
    STORE_S "calling\n", PARM0
    CALL1   print
    CALL0   last
    RETURN
.end
.function last
    ADD_F   x, 1, x
.end
