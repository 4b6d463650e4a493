; output_order.pasm: what print buffers, what a write to descriptor 1 sends
; straight out and what a command prints reach the pipe in program order.
.builtin Print 8
.builtin FileWrite 43
.builtin System 32

.function main
    STORE_S "1 print\n", PARM0
    CALL1   Print
    STORE_F 1, PARM0
    STORE_S "2 write to descriptor 1\n", PARM1
    CALL2   FileWrite
    STORE_S "3 print\n", PARM0
    CALL1   Print
    STORE_S "echo 4 command", PARM0
    CALL1   System
    STORE_S "5 print, then a command writing to descriptor 2\n", PARM0
    CALL1   Print
    STORE_S "echo 6 command 1>&2", PARM0
    CALL1   System
    STORE_S "7 print\n", PARM0
    CALL1   Print
    RETURN
.end
