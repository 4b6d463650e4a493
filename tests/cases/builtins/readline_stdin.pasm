; readline_stdin.pasm: lines of descriptor 0; an empty line (the empty
; text) and the end of the input (the null reference) both print as [].
; stdin: readline_stdin.txt
.builtin Print 8
.builtin FileReadLine 42

.function main
    .local float n
    STORE_F 5, n
loop:
    STORE_F 0, PARM0
    CALL1   FileReadLine
    STORE_S "[", PARM0
    STORE_S RETURN, PARM1
    STORE_S "]\n", PARM2
    CALL3   Print
    SUB_F   n, 1, n
    IF      n, loop
    RETURN
.end
