; readline_to_end.pasm: a loop that tests the reference fgets gives (IFNOT on
; the result) reads a file to its end: one, an empty line, two, two empty
; lines and last without a line end give six lines, empty ones included;
; the next read gives the null reference, and so does a read on the closed
; descriptor. A reader that gave null for an empty line would stop after
; [one].
.builtin Print 8
.builtin FileOpen 40
.builtin FileClose 41
.builtin FileReadLine 42
.builtin FileWrite 43

.function main
    .local float fd
    .local string line
    STORE_S "lines.txt", PARM0
    STORE_F 2, PARM1
    CALL2   FileOpen
    STORE_F RETURN, fd
    STORE_F fd, PARM0
    STORE_S "one\n\ntwo\n\n\nlast", PARM1
    CALL2   FileWrite
    STORE_F fd, PARM0
    CALL1   FileClose

    STORE_S "lines.txt", PARM0
    STORE_F 0, PARM1
    CALL2   FileOpen
    STORE_F RETURN, fd
next:
    STORE_F fd, PARM0
    CALL1   FileReadLine
    STORE_S RETURN, line
    IFNOT   line, end           ; the null reference: nothing more to read
    STORE_S "[", PARM0
    STORE_S line, PARM1
    STORE_S "]\n", PARM2
    CALL3   Print
    GOTO    next
end:
    STORE_S "end of file: null\n", PARM0
    CALL1   Print
    STORE_F fd, PARM0
    CALL1   FileClose
    STORE_F fd, PARM0
    CALL1   FileReadLine
    IF      RETURN, wrong
    STORE_S "closed descriptor: null\n", PARM0
    CALL1   Print
    RETURN
wrong:
    STORE_S "closed descriptor: not null\n", PARM0
    CALL1   Print
.end
