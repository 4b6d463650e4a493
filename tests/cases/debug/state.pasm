; state.pasm: reads a word from standard input, prints it, then runs the
; unsupported STATE instruction, which ends the run with a fatal error.
; exit: 1
; stdin: state.input
.builtin print 8
.builtin readword 30

.global string word

.function main
    CALL0    readword
    STORE_S  RETURN, word
    STORE_S  word, PARM0
    STORE_S  "\n", PARM1
    CALL2    print
    STATE    word, word
    DONE
.end
