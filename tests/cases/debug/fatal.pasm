; fatal.pasm: the fatal error that its argument names, raised two calls
; below the start function: spawn (the pool runs out of records, "no free
; edicts"), error and objerror (the error builtins), state (the unsupported
; STATE instruction). progsvm ends each with the Error: line and no place;
; run --lines and the debugger add the statement and the call chain.
; exit: 1
; args: error
.builtin print 8
.builtin spawn 5
.builtin error 3
.builtin objerror 4

.function fill()
loop:
    CALL0   spawn
    GOTO    loop
.end

.function fail(string how)
    .local float is
    EQ_S    how, "spawn ", is
    IFNOT   is, not_spawn
    CALL0   fill
not_spawn:
    EQ_S    how, "error ", is
    IFNOT   is, not_error
    STORE_S "bad thing", PARM0
    CALL1   error
not_error:
    EQ_S    how, "objerror ", is
    IFNOT   is, not_objerror
    CALL0   spawn
    STORE_ENT RETURN, self
    STORE_S "bad entity", PARM0
    CALL1   objerror
not_objerror:
    STATE   how, how
    RETURN
.end

.function main
    STORE_S argument_text, PARM0
    CALL1   fail
    RETURN
.end
