; gate.pasm: runs statements until the global open is set, then waits in a
; read of a word of its standard input and prints it.
.builtin print 8
.builtin readword 30

.global float open

.function main
wait:
    IFNOT    open, wait                 ; @wait
    CALL0    readword                   ; @read
    STORE_S  RETURN, PARM0
    CALL1    print
    DONE
.end
