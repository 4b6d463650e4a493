; start_builtin.pasm: a start function that is a builtin is refused; nothing
; is running yet, so the stack trace is empty.
; exit: 1
.builtin print 8
.start print
