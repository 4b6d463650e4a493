; bench/strings.pasm: string builtins on short texts: per step a float to
; text, a concatenation of three texts, a length, a substring and a text to
; float. About 962,200 statements; strings.lua does the same work.
.builtin print 8
.builtin ftos 9
.builtin strlen 35
.builtin strcat 36
.builtin substring 37
.builtin stof 38

.function main
    .local float i
    .local float k
    .local float acc
    .local float n
    .local float v
    .local float t
    .local float c
    .local string s
    .local string joined
    .local string u
loop:
    LT      i, 31000, c
    IFNOT   c, done
    ADD_F   k, 37, k
    GE      k, 1000, c
    IFNOT   c, text
    SUB_F   k, 1000, k
text:
    STORE_F k, PARM0
    CALL1   ftos
    STORE_S RETURN, s
    STORE_S "x", PARM0
    STORE_S s, PARM1
    STORE_S "yz", PARM2
    CALL3   strcat
    STORE_S RETURN, joined
    STORE_S joined, PARM0
    CALL1   strlen
    STORE_F RETURN, n
    SUB_F   n, 3, t
    STORE_S joined, PARM0
    STORE_F 1, PARM1
    STORE_F t, PARM2
    CALL3   substring
    STORE_S RETURN, u
    STORE_S u, PARM0
    CALL1   stof
    STORE_F RETURN, v
    ADD_F   acc, n, acc
    ADD_F   acc, v, acc
    GE      acc, 1000000, c
    IFNOT   c, next
    SUB_F   acc, 999983, acc
next:
    ADD_F   i, 1, i
    GOTO    loop
done:
    STORE_F acc, PARM0
    CALL1   ftos
    STORE_S "strings acc ", PARM0
    STORE_S RETURN, PARM1
    STORE_S " k ", PARM2
    CALL3   print
    STORE_F k, PARM0
    CALL1   ftos
    STORE_S RETURN, PARM0
    STORE_S "\n", PARM1
    CALL2   print
    DONE
.end
