; bad_function_number.pasm: a call through a function word outside the
; function table is refused before anything is read from the table.
; exit: 1
.global function far = int:99
.function main
    CALL0   far
    RETURN
.end
