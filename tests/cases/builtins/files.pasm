; files.pasm: a file written in mode 2, appended to in mode 1 and read back
; line by line in mode 0, in the working folder; a missing file gives -1.
.builtin Print 8
.builtin FloatToText 9
.builtin FileOpen 40
.builtin FileClose 41
.builtin FileReadLine 42
.builtin FileWrite 43

.function main
    .local float fd
    .local float more
    STORE_S "notes.txt", PARM0
    STORE_F 2, PARM1
    CALL2   FileOpen
    STORE_F RETURN, fd
    STORE_F fd, PARM0
    STORE_S "one", PARM1
    STORE_S "\n\n", PARM2
    STORE_S "two\r\n", PARM3
    CALL4   FileWrite
    STORE_F fd, PARM0
    CALL1   FileClose

    STORE_S "notes.txt", PARM0
    STORE_F 1.9, PARM1        ; counts as 1: append
    CALL2   FileOpen
    STORE_F RETURN, fd
    STORE_F fd, PARM0
    STORE_S "three", PARM1
    CALL2   FileWrite
    STORE_F fd, PARM0
    CALL1   FileClose

    STORE_S "notes.txt", PARM0
    STORE_F 0, PARM1
    CALL2   FileOpen
    STORE_F RETURN, fd
    STORE_F 5, more
read:
    STORE_F fd, PARM0
    CALL1   FileReadLine
    STORE_S "[", PARM0
    STORE_S RETURN, PARM1
    STORE_S "]\n", PARM2
    CALL3   Print
    SUB_F   more, 1, more
    IF      more, read
    STORE_F fd, PARM0
    CALL1   FileClose

    STORE_S "missing.txt", PARM0
    STORE_F 0, PARM1
    CALL2   FileOpen
    STORE_F RETURN, PARM0
    CALL1   FloatToText
    STORE_S RETURN, PARM0
    STORE_S "\n", PARM1
    CALL2   Print
    RETURN
.end
