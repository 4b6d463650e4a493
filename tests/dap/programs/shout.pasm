; shout.pasm: prints a line, then runs a command that writes on standard
; output and standard error; none of it may reach the protocol stream.
.builtin print 8
.builtin system 32

.function main
    STORE_S  "printed\n", PARM0
    CALL1    print
    STORE_S  "echo from a command; echo on stderr 1>&2", PARM0
    CALL1    system
    DONE
.end
