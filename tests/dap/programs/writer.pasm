; writer.pasm: opens writer.fifo in its folder for writing, closes its
; standard output and error, then writes to the FIFO for ever; for a
; program that waits in a write nobody reads, and for the program's
; output pipes hung up while it runs.
.builtin FileOpen 40
.builtin FileClose 41
.builtin FileWrite 43

.global float writes

.function main
    .local float fd
    STORE_S  "writer.fifo", PARM0
    STORE_F  1, PARM1
    CALL2    FileOpen
    STORE_F  RETURN, fd
    STORE_F  1, PARM0
    CALL1    FileClose
    STORE_F  2, PARM0
    CALL1    FileClose
    STORE_F  fd, PARM0                  ; @closed
again:
    STORE_F  fd, PARM0
    STORE_S  "a line that nobody reads, written again and again until the pipe is full\n", PARM1
    CALL2    FileWrite                  ; @write
    ADD_F    writes, 1, writes
    GOTO     again
.end
