; bad_text_ne_s.pasm: NE_S refuses a string reference that designates no
; text (one between the file's texts and the run-time texts).
; exit: 1
.function main
    .local float r
    NE_S    "abc", str:1073741822, r
    RETURN
.end
