; refuse_saved_field.pasm: a field definition may not carry the saved flag.
; exit: 1
.fielddef float #0 "health" save
.function main
    DONE
.end
