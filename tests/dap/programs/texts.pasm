; texts.pasm: label() returns a text held in a local, and main keeps it in
; its own local and prints it;
; stepping out of label shows the text as the value returned.
.builtin print 8

.function label
    .local string s
    STORE_S  "seven", s                 ; @label-first
    RETURN   s
.end

.function main
    .local string said
    CALL0    label                      ; @call-label
    STORE_S  RETURN, said
    STORE_S  said, PARM0
    STORE_S  "\n", PARM1
    CALL2    print
    DONE
.end
