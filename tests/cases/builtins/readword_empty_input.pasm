; readword_empty_input.pasm: with no input at all the word is the empty text.
.builtin Print 8
.builtin ReadWord 30

.function main
    CALL0   ReadWord
    STORE_S "[", PARM0
    STORE_S RETURN, PARM1
    STORE_S "]\n", PARM2
    CALL3   Print
    RETURN
.end
