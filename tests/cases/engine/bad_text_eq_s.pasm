; bad_text_eq_s.pasm: EQ_S refuses a string reference that designates no
; text (one between the file's texts and the run-time texts).
; exit: 1
.function main
    .local float r
    EQ_S    "abc", str:1073741822, r
    RETURN
.end
