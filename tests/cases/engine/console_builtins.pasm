; console_builtins.pasm: print joins its texts with nothing between them
; and prints percent signs as they are; ftos and vtos format into the one
; shared buffer, so two results taken one after the other read as the
; later; break prints its line and goes on. Every CALL passes its argument
; count.
; args: free words
.builtin print 8
.builtin ftos 9
.builtin vtos 10
.builtin break 1

; prints the ftos text of x between brackets
.function f(float x)
    STORE_F x, PARM0
    CALL1   ftos
    STORE_S "[", PARM0
    STORE_S RETURN, PARM1
    STORE_S "]", PARM2
    CALL3   print
    RETURN
.end

; prints the vtos text of x between brackets
.function v(vector x)
    STORE_V x, PARM0
    CALL1   vtos
    STORE_S "[", PARM0
    STORE_S RETURN, PARM1
    STORE_S "]\n", PARM2
    CALL3   print
    RETURN
.end

.function main
    .local string first
    CALL0   print
    STORE_S "a", PARM0
    STORE_S "b", PARM1
    STORE_S "\n", PARM2
    CALL3   print
    STORE_S "100% %d %s\n", PARM0
    CALL1   print
    STORE_S "1", PARM0
    STORE_S "2", PARM1
    STORE_S "3", PARM2
    STORE_S "4", PARM3
    STORE_S "5", PARM4
    STORE_S "6", PARM5
    STORE_S "7", PARM6
    STORE_S "8\n", PARM7
    CALL8   print
    ; CALL4 to CALL7 pass their argument counts too: the later slots are not read
    STORE_S "4\n", PARM3
    CALL4   print
    STORE_S "4", PARM3
    STORE_S "5\n", PARM4
    CALL5   print
    STORE_S "5", PARM4
    STORE_S "6\n", PARM5
    CALL6   print
    STORE_S "6", PARM5
    STORE_S "7\n", PARM6
    CALL7   print
    STORE_S "[", PARM0
    STORE_S argument_text, PARM1
    STORE_S "]\n", PARM2
    CALL3   print

    STORE_F 1, PARM0
    CALL1   f
    STORE_F 0.1, PARM0
    CALL1   f
    DIV     1, 3, PARM0
    CALL1   f
    STORE_F -0.5, PARM0
    CALL1   f
    STORE_F 0, PARM0
    CALL1   f
    STORE_F 1e9, PARM0
    CALL1   f
    STORE_F 123456789, PARM0
    CALL1   f
    STORE_S "\n", PARM0
    CALL1   print

    STORE_V '1 2 3', PARM0
    CALL1   v
    STORE_V '-1 0.5 100', PARM0
    CALL1   v
    STORE_V '1000 -12345.67 0', PARM0
    CALL1   v

    ; both texts refer to the shared buffer, which holds the later result
    STORE_F 1, PARM0
    CALL1   ftos
    STORE_S RETURN, first
    STORE_F 2, PARM0
    CALL1   ftos
    STORE_S first, PARM0
    STORE_S RETURN, PARM1
    STORE_S "\n", PARM2
    CALL3   print

    CALL0   break
    STORE_S "went on\n", PARM0
    CALL1   print
    RETURN
.end
