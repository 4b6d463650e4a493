; hello.pasm: the smallest useful program, one call of the print builtin.
;   progstool asm examples/hello.pasm -o hello.dat && progsvm hello.dat
.builtin print 8                  ; builtin 8 prints its text arguments

.function main                    ; word 41 names main: the interpreter starts here
    STORE_S "hello, world\n", PARM0
    CALL1   print                 ; one argument, in PARM0
    DONE
.end
