; opener.pasm: opens opener.fifo in its folder for reading and prints its
; first line; for pausing a program that waits in the open of a FIFO.
.builtin print 8
.builtin FileOpen 40
.builtin FileReadLine 42

.function main
    STORE_S  "opener.fifo", PARM0
    STORE_F  0, PARM1
    CALL2    FileOpen                   ; @open
    STORE_F  RETURN, PARM0
    CALL1    FileReadLine
    STORE_S  RETURN, PARM0
    STORE_S  "\n", PARM1
    CALL2    print
    DONE
.end
