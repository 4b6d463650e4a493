; wide.pasm: prints its argument text on a line, then 4,000 lines of 100
; characters of one to four bytes each: the pipe's reads cut some in two.
.builtin print 8

.global float left

.function main
    STORE_S  argument_text, PARM0
    STORE_S  "\n", PARM1
    CALL2    print
    STORE_F  4000, left
loop:
    STORE_S  "aé€😀aé€😀aé€😀aé€😀aé€😀aé€😀aé€😀aé€😀aé€😀aé€😀aé€😀aé€😀aé€😀aé€😀aé€😀aé€😀aé€😀aé€😀aé€😀aé€😀aé€😀aé€😀aé€😀aé€😀aé€😀\n", PARM0
    CALL1    print
    SUB_F    left, 1, left
    IF       left, loop
    DONE
.end
