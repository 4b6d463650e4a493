; builtin_call_kinds.pasm: builtins called from functions entered through
; every kind of call: compiled functions with 0 to 8 one-word parameters
; (each calls print with as many arguments as it has parameters, CALL0 to
; CALL8, so the builtin sees the argument count of its own call), one with
; a vector parameter and one with a 9-word frame, which are entered the
; general way; then print, three calls deep, refuses a text reference that
; designates no text: the report shows the CALL, the function running and
; every frame.
; exit: 1
.builtin print 8
.global string bad = str:-7

.function p0()
    CALL0   print
    RETURN
.end
.function p1(string a)
    STORE_S a, PARM0
    CALL1   print
    RETURN
.end
.function p2(string a, string b)
    STORE_S a, PARM0
    STORE_S b, PARM1
    CALL2   print
    RETURN
.end
.function p3(string a, string b, string c)
    STORE_S a, PARM0
    STORE_S b, PARM1
    STORE_S c, PARM2
    CALL3   print
    RETURN
.end
.function p4(string a, string b, string c, string d)
    STORE_S a, PARM0
    STORE_S b, PARM1
    STORE_S c, PARM2
    STORE_S d, PARM3
    CALL4   print
    RETURN
.end
.function p5(string a, string b, string c, string d, string e)
    STORE_S a, PARM0
    STORE_S b, PARM1
    STORE_S c, PARM2
    STORE_S d, PARM3
    STORE_S e, PARM4
    CALL5   print
    RETURN
.end
.function p6(string a, string b, string c, string d, string e, string f)
    STORE_S a, PARM0
    STORE_S b, PARM1
    STORE_S c, PARM2
    STORE_S d, PARM3
    STORE_S e, PARM4
    STORE_S f, PARM5
    CALL6   print
    RETURN
.end
.function p7(string a, string b, string c, string d, string e, string f, string g)
    STORE_S a, PARM0
    STORE_S b, PARM1
    STORE_S c, PARM2
    STORE_S d, PARM3
    STORE_S e, PARM4
    STORE_S f, PARM5
    STORE_S g, PARM6
    CALL7   print
    RETURN
.end
.function p8(string a, string b, string c, string d, string e, string f, string g, string h)
    STORE_S a, PARM0
    STORE_S b, PARM1
    STORE_S c, PARM2
    STORE_S d, PARM3
    STORE_S e, PARM4
    STORE_S f, PARM5
    STORE_S g, PARM6
    STORE_S h, PARM7
    CALL8   print
    RETURN
.end

.function vec(vector v, string s)
    STORE_S s, PARM0
    STORE_S "vec: through the general kind\n", PARM1
    CALL2   print
    STORE_S "frame9 ", PARM0
    STORE_S "called from vec\n", PARM1
    CALL2   frame9
    RETURN
.end

.function frame9(string a, string b)
    .local float l1
    .local float l2
    .local float l3
    .local float l4
    .local float l5
    .local float l6
    .local float l7
    STORE_S a, PARM0
    STORE_S b, PARM1
    CALL2   print
    STORE_S "not printed", PARM0
    STORE_S bad, PARM1
    CALL2   print
    RETURN
.end

.function main
    CALL0   p0
    STORE_S "p1:a\n", PARM0
    CALL1   p1
    STORE_S "p2:a ", PARM0
    STORE_S "p2:b\n", PARM1
    CALL2   p2
    STORE_S "p3:a ", PARM0
    STORE_S "p3:b ", PARM1
    STORE_S "p3:c\n", PARM2
    CALL3   p3
    STORE_S "p4:a ", PARM0
    STORE_S "p4:b ", PARM1
    STORE_S "p4:c ", PARM2
    STORE_S "p4:d\n", PARM3
    CALL4   p4
    STORE_S "p5:a ", PARM0
    STORE_S "p5:b ", PARM1
    STORE_S "p5:c ", PARM2
    STORE_S "p5:d ", PARM3
    STORE_S "p5:e\n", PARM4
    CALL5   p5
    STORE_S "p6:a ", PARM0
    STORE_S "p6:b ", PARM1
    STORE_S "p6:c ", PARM2
    STORE_S "p6:d ", PARM3
    STORE_S "p6:e ", PARM4
    STORE_S "p6:f\n", PARM5
    CALL6   p6
    STORE_S "p7:a ", PARM0
    STORE_S "p7:b ", PARM1
    STORE_S "p7:c ", PARM2
    STORE_S "p7:d ", PARM3
    STORE_S "p7:e ", PARM4
    STORE_S "p7:f ", PARM5
    STORE_S "p7:g\n", PARM6
    CALL7   p7
    STORE_S "p8:a ", PARM0
    STORE_S "p8:b ", PARM1
    STORE_S "p8:c ", PARM2
    STORE_S "p8:d ", PARM3
    STORE_S "p8:e ", PARM4
    STORE_S "p8:f ", PARM5
    STORE_S "p8:g ", PARM6
    STORE_S "p8:h\n", PARM7
    CALL8   p8
    STORE_V '1 2 3', PARM0
    STORE_S "vec ", PARM1
    CALL2   vec
    RETURN
.end
