; bad_function_negative.pasm: a negative function word is refused like one
; past the table's end.
; exit: 1
.global function below = int:-1
.function main
    CALL0   below
    RETURN
.end
