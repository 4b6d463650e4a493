; null_function.pasm: a call through a function word holding 0 is "NULL
; function". The report: the CALL statement, the stack trace from the
; failing function down to the frame of the start-up call, the message.
; Source names are right-aligned in 12 columns; longer ones shown in full.
; exit: 1
.global function nothing
.source "a.pr"
.function helper
    CALL0   nothing
    RETURN
.end
.source "twelve_chars"
.function main
    CALL0   helper
    RETURN
.end
