; bench/compiled/strings.pasm: string builtins on short texts in the shape a
; compiler writes them: every argument passed with STORE_V, each result
; copied out of RETURN into a temporary and then stored, the constants in
; the frame. About 937,800 statements; strings.lua does the same work.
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
    .local string s
    .local string joined
    .local string u
    .local float rounds = 24000
    .local float step = 37
    .local float thousand = 1000
    .local float three = 3
    .local float one = 1
    .local float big = 1000000
    .local float prime = 999983
    .local string x = "x"
    .local string yz = "yz"
    .local float c1
    .local float t1
    .local float c2
    .local float t2
    .local string t3
    .local string t4
    .local float t5
    .local float t6
    .local string t7
    .local float t8
    .local float t9
    .local float t10
    .local float c3
    .local float t11
    .local float t12
    .local string t_s
loop:
    LT      i, rounds, c1
    IFNOT   c1, done
    ADD_F   k, step, t1
    STORE_F t1, k
    GE      k, thousand, c2
    IFNOT   c2, text
    SUB_F   k, thousand, t2
    STORE_F t2, k
text:
    STORE_V k, PARM0
    CALL1   ftos
    STORE_S RETURN, t3
    STORE_S t3, s
    STORE_V x, PARM0
    STORE_V s, PARM1
    STORE_V yz, PARM2
    CALL3   strcat
    STORE_S RETURN, t4
    STORE_S t4, joined
    STORE_V joined, PARM0
    CALL1   strlen
    STORE_F RETURN, t5
    STORE_F t5, n
    SUB_F   n, three, t6
    STORE_V joined, PARM0
    STORE_V one, PARM1
    STORE_V t6, PARM2
    CALL3   substring
    STORE_S RETURN, t7
    STORE_S t7, u
    STORE_V u, PARM0
    CALL1   stof
    STORE_F RETURN, t8
    STORE_F t8, v
    ADD_F   acc, n, t9
    ADD_F   t9, v, t10
    STORE_F t10, acc
    GE      acc, big, c3
    IFNOT   c3, next
    SUB_F   acc, prime, t11
    STORE_F t11, acc
next:
    ADD_F   i, one, t12
    STORE_F t12, i
    GOTO    loop
done:
    STORE_V acc, PARM0
    CALL1   ftos
    STORE_S RETURN, t_s
    STORE_V "strings acc ", PARM0
    STORE_V t_s, PARM1
    STORE_V " k ", PARM2
    CALL3   print
    STORE_V k, PARM0
    CALL1   ftos
    STORE_S RETURN, t_s
    STORE_V t_s, PARM0
    STORE_V "\n", PARM1
    CALL2   print
    DONE
.end
