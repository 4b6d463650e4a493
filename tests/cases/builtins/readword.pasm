; readword.pasm: words from standard input whatever white space separates
; them; at the end of input the word is the empty text, on every call. Each
; prompt is printed before the word is read.
; stdin: readword.txt
.builtin Print 8
.builtin ReadWord 30

.function main
    .local float n
    STORE_F 5, n
loop:
    STORE_S "word? ", PARM0
    CALL1   Print
    CALL0   ReadWord
    STORE_S "[", PARM0
    STORE_S RETURN, PARM1
    STORE_S "]\n", PARM2
    CALL3   Print
    SUB_F   n, 1, n
    IF      n, loop
    RETURN
.end
