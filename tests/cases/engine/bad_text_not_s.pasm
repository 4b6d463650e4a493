; bad_text_not_s.pasm: NOT_S refuses a string reference that designates no
; text (one between the file's texts and the run-time texts).
; exit: 1
.function main
    .local float r
    NOT_S   str:1073741822, #0, r
    RETURN
.end
