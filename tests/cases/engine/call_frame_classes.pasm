; call_frame_classes.pasm: frames at each edge of the entries' frame classes
; (8, 9, 16, 17, 32, 33, 64 and 65 words), each with a parameter shape of
; its own, vectors among floats. A function fills its locals from its
; counter, calls itself with the counter one lower and the other parameters
; as they came, then adds up every word of its frame after the return, so
; a parameter packed wrong, a word restored wrong or a word beside the frame
; overwritten changes the sum; the word behind each frame is shown too.
.builtin print 8
.builtin ftos 9
.globals 600

.global float acc

.function out(string label, float x)
    STORE_F x, PARM0
    CALL1   ftos
    STORE_S label, PARM0
    STORE_S RETURN, PARM1
    STORE_S "\n", PARM2
    CALL3   print
    RETURN
.end

; 8 words: parameters WVW, 3 locals
.function f8(float p0, vector p1, float p2)
    .local float l0
    .local float l1
    .local float l2
    ADD_F   p0, 1, l0
    ADD_F   p0, 2, l1
    ADD_F   p0, 3, l2
    IFNOT   p0, base
    SUB_F   p0, 1, PARM0
    STORE_V p1, PARM1
    STORE_F p2, PARM2
    CALL3   f8
    GOTO    sum
base:
    STORE_F 0, RETURN
sum:
    STORE_F RETURN, acc
    ADD_F   acc, p0, acc
    ADD_F   acc, p1, acc
    ADD_F   acc, p1+1, acc
    ADD_F   acc, p1+2, acc
    ADD_F   acc, p2, acc
    ADD_F   acc, l0, acc
    ADD_F   acc, l1, acc
    ADD_F   acc, l2, acc
    RETURN  acc
.end
.global float behind8 = 1008

; 9 words: parameters VW, 5 locals
.function f9(vector p0, float p1)
    .local float l0
    .local float l1
    .local float l2
    .local float l3
    .local float l4
    ADD_F   p1, 1, l0
    ADD_F   p1, 2, l1
    ADD_F   p1, 3, l2
    ADD_F   p1, 4, l3
    ADD_F   p1, 5, l4
    IFNOT   p1, base
    STORE_V p0, PARM0
    SUB_F   p1, 1, PARM1
    CALL2   f9
    GOTO    sum
base:
    STORE_F 0, RETURN
sum:
    STORE_F RETURN, acc
    ADD_F   acc, p0, acc
    ADD_F   acc, p0+1, acc
    ADD_F   acc, p0+2, acc
    ADD_F   acc, p1, acc
    ADD_F   acc, l0, acc
    ADD_F   acc, l1, acc
    ADD_F   acc, l2, acc
    ADD_F   acc, l3, acc
    ADD_F   acc, l4, acc
    RETURN  acc
.end
.global float behind9 = 1009

; 16 words: parameters W, 15 locals
.function f16(float p0)
    .local float l0
    .local float l1
    .local float l2
    .local float l3
    .local float l4
    .local float l5
    .local float l6
    .local float l7
    .local float l8
    .local float l9
    .local float l10
    .local float l11
    .local float l12
    .local float l13
    .local float l14
    ADD_F   p0, 1, l0
    ADD_F   p0, 2, l1
    ADD_F   p0, 3, l2
    ADD_F   p0, 4, l3
    ADD_F   p0, 5, l4
    ADD_F   p0, 6, l5
    ADD_F   p0, 7, l6
    ADD_F   p0, 8, l7
    ADD_F   p0, 9, l8
    ADD_F   p0, 10, l9
    ADD_F   p0, 11, l10
    ADD_F   p0, 12, l11
    ADD_F   p0, 13, l12
    ADD_F   p0, 14, l13
    ADD_F   p0, 15, l14
    IFNOT   p0, base
    SUB_F   p0, 1, PARM0
    CALL1   f16
    GOTO    sum
base:
    STORE_F 0, RETURN
sum:
    STORE_F RETURN, acc
    ADD_F   acc, p0, acc
    ADD_F   acc, l0, acc
    ADD_F   acc, l1, acc
    ADD_F   acc, l2, acc
    ADD_F   acc, l3, acc
    ADD_F   acc, l4, acc
    ADD_F   acc, l5, acc
    ADD_F   acc, l6, acc
    ADD_F   acc, l7, acc
    ADD_F   acc, l8, acc
    ADD_F   acc, l9, acc
    ADD_F   acc, l10, acc
    ADD_F   acc, l11, acc
    ADD_F   acc, l12, acc
    ADD_F   acc, l13, acc
    ADD_F   acc, l14, acc
    RETURN  acc
.end
.global float behind16 = 1016

; 17 words: parameters VVV, 8 locals
.function f17(vector p0, vector p1, vector p2)
    .local float l0
    .local float l1
    .local float l2
    .local float l3
    .local float l4
    .local float l5
    .local float l6
    .local float l7
    ADD_F   p0, 1, l0
    ADD_F   p0, 2, l1
    ADD_F   p0, 3, l2
    ADD_F   p0, 4, l3
    ADD_F   p0, 5, l4
    ADD_F   p0, 6, l5
    ADD_F   p0, 7, l6
    ADD_F   p0, 8, l7
    IFNOT   p0, base
    STORE_V p0, PARM0
    SUB_F   p0, 1, PARM0
    STORE_V p1, PARM1
    STORE_V p2, PARM2
    CALL3   f17
    GOTO    sum
base:
    STORE_F 0, RETURN
sum:
    STORE_F RETURN, acc
    ADD_F   acc, p0, acc
    ADD_F   acc, p0+1, acc
    ADD_F   acc, p0+2, acc
    ADD_F   acc, p1, acc
    ADD_F   acc, p1+1, acc
    ADD_F   acc, p1+2, acc
    ADD_F   acc, p2, acc
    ADD_F   acc, p2+1, acc
    ADD_F   acc, p2+2, acc
    ADD_F   acc, l0, acc
    ADD_F   acc, l1, acc
    ADD_F   acc, l2, acc
    ADD_F   acc, l3, acc
    ADD_F   acc, l4, acc
    ADD_F   acc, l5, acc
    ADD_F   acc, l6, acc
    ADD_F   acc, l7, acc
    RETURN  acc
.end
.global float behind17 = 1017

; 32 words: parameters WWWWWWWW, 24 locals
.function f32(float p0, float p1, float p2, float p3, float p4, float p5, float p6, float p7)
    .local float l0
    .local float l1
    .local float l2
    .local float l3
    .local float l4
    .local float l5
    .local float l6
    .local float l7
    .local float l8
    .local float l9
    .local float l10
    .local float l11
    .local float l12
    .local float l13
    .local float l14
    .local float l15
    .local float l16
    .local float l17
    .local float l18
    .local float l19
    .local float l20
    .local float l21
    .local float l22
    .local float l23
    ADD_F   p0, 1, l0
    ADD_F   p0, 2, l1
    ADD_F   p0, 3, l2
    ADD_F   p0, 4, l3
    ADD_F   p0, 5, l4
    ADD_F   p0, 6, l5
    ADD_F   p0, 7, l6
    ADD_F   p0, 8, l7
    ADD_F   p0, 9, l8
    ADD_F   p0, 10, l9
    ADD_F   p0, 11, l10
    ADD_F   p0, 12, l11
    ADD_F   p0, 13, l12
    ADD_F   p0, 14, l13
    ADD_F   p0, 15, l14
    ADD_F   p0, 16, l15
    ADD_F   p0, 17, l16
    ADD_F   p0, 18, l17
    ADD_F   p0, 19, l18
    ADD_F   p0, 20, l19
    ADD_F   p0, 21, l20
    ADD_F   p0, 22, l21
    ADD_F   p0, 23, l22
    ADD_F   p0, 24, l23
    IFNOT   p0, base
    SUB_F   p0, 1, PARM0
    STORE_F p1, PARM1
    STORE_F p2, PARM2
    STORE_F p3, PARM3
    STORE_F p4, PARM4
    STORE_F p5, PARM5
    STORE_F p6, PARM6
    STORE_F p7, PARM7
    CALL8   f32
    GOTO    sum
base:
    STORE_F 0, RETURN
sum:
    STORE_F RETURN, acc
    ADD_F   acc, p0, acc
    ADD_F   acc, p1, acc
    ADD_F   acc, p2, acc
    ADD_F   acc, p3, acc
    ADD_F   acc, p4, acc
    ADD_F   acc, p5, acc
    ADD_F   acc, p6, acc
    ADD_F   acc, p7, acc
    ADD_F   acc, l0, acc
    ADD_F   acc, l1, acc
    ADD_F   acc, l2, acc
    ADD_F   acc, l3, acc
    ADD_F   acc, l4, acc
    ADD_F   acc, l5, acc
    ADD_F   acc, l6, acc
    ADD_F   acc, l7, acc
    ADD_F   acc, l8, acc
    ADD_F   acc, l9, acc
    ADD_F   acc, l10, acc
    ADD_F   acc, l11, acc
    ADD_F   acc, l12, acc
    ADD_F   acc, l13, acc
    ADD_F   acc, l14, acc
    ADD_F   acc, l15, acc
    ADD_F   acc, l16, acc
    ADD_F   acc, l17, acc
    ADD_F   acc, l18, acc
    ADD_F   acc, l19, acc
    ADD_F   acc, l20, acc
    ADD_F   acc, l21, acc
    ADD_F   acc, l22, acc
    ADD_F   acc, l23, acc
    RETURN  acc
.end
.global float behind32 = 1032

; 33 words: parameters WV, 29 locals
.function f33(float p0, vector p1)
    .local float l0
    .local float l1
    .local float l2
    .local float l3
    .local float l4
    .local float l5
    .local float l6
    .local float l7
    .local float l8
    .local float l9
    .local float l10
    .local float l11
    .local float l12
    .local float l13
    .local float l14
    .local float l15
    .local float l16
    .local float l17
    .local float l18
    .local float l19
    .local float l20
    .local float l21
    .local float l22
    .local float l23
    .local float l24
    .local float l25
    .local float l26
    .local float l27
    .local float l28
    ADD_F   p0, 1, l0
    ADD_F   p0, 2, l1
    ADD_F   p0, 3, l2
    ADD_F   p0, 4, l3
    ADD_F   p0, 5, l4
    ADD_F   p0, 6, l5
    ADD_F   p0, 7, l6
    ADD_F   p0, 8, l7
    ADD_F   p0, 9, l8
    ADD_F   p0, 10, l9
    ADD_F   p0, 11, l10
    ADD_F   p0, 12, l11
    ADD_F   p0, 13, l12
    ADD_F   p0, 14, l13
    ADD_F   p0, 15, l14
    ADD_F   p0, 16, l15
    ADD_F   p0, 17, l16
    ADD_F   p0, 18, l17
    ADD_F   p0, 19, l18
    ADD_F   p0, 20, l19
    ADD_F   p0, 21, l20
    ADD_F   p0, 22, l21
    ADD_F   p0, 23, l22
    ADD_F   p0, 24, l23
    ADD_F   p0, 25, l24
    ADD_F   p0, 26, l25
    ADD_F   p0, 27, l26
    ADD_F   p0, 28, l27
    ADD_F   p0, 29, l28
    IFNOT   p0, base
    SUB_F   p0, 1, PARM0
    STORE_V p1, PARM1
    CALL2   f33
    GOTO    sum
base:
    STORE_F 0, RETURN
sum:
    STORE_F RETURN, acc
    ADD_F   acc, p0, acc
    ADD_F   acc, p1, acc
    ADD_F   acc, p1+1, acc
    ADD_F   acc, p1+2, acc
    ADD_F   acc, l0, acc
    ADD_F   acc, l1, acc
    ADD_F   acc, l2, acc
    ADD_F   acc, l3, acc
    ADD_F   acc, l4, acc
    ADD_F   acc, l5, acc
    ADD_F   acc, l6, acc
    ADD_F   acc, l7, acc
    ADD_F   acc, l8, acc
    ADD_F   acc, l9, acc
    ADD_F   acc, l10, acc
    ADD_F   acc, l11, acc
    ADD_F   acc, l12, acc
    ADD_F   acc, l13, acc
    ADD_F   acc, l14, acc
    ADD_F   acc, l15, acc
    ADD_F   acc, l16, acc
    ADD_F   acc, l17, acc
    ADD_F   acc, l18, acc
    ADD_F   acc, l19, acc
    ADD_F   acc, l20, acc
    ADD_F   acc, l21, acc
    ADD_F   acc, l22, acc
    ADD_F   acc, l23, acc
    ADD_F   acc, l24, acc
    ADD_F   acc, l25, acc
    ADD_F   acc, l26, acc
    ADD_F   acc, l27, acc
    ADD_F   acc, l28, acc
    RETURN  acc
.end
.global float behind33 = 1033

; 64 words: parameters V, 61 locals
.function f64(vector p0)
    .local float l0
    .local float l1
    .local float l2
    .local float l3
    .local float l4
    .local float l5
    .local float l6
    .local float l7
    .local float l8
    .local float l9
    .local float l10
    .local float l11
    .local float l12
    .local float l13
    .local float l14
    .local float l15
    .local float l16
    .local float l17
    .local float l18
    .local float l19
    .local float l20
    .local float l21
    .local float l22
    .local float l23
    .local float l24
    .local float l25
    .local float l26
    .local float l27
    .local float l28
    .local float l29
    .local float l30
    .local float l31
    .local float l32
    .local float l33
    .local float l34
    .local float l35
    .local float l36
    .local float l37
    .local float l38
    .local float l39
    .local float l40
    .local float l41
    .local float l42
    .local float l43
    .local float l44
    .local float l45
    .local float l46
    .local float l47
    .local float l48
    .local float l49
    .local float l50
    .local float l51
    .local float l52
    .local float l53
    .local float l54
    .local float l55
    .local float l56
    .local float l57
    .local float l58
    .local float l59
    .local float l60
    ADD_F   p0, 1, l0
    ADD_F   p0, 2, l1
    ADD_F   p0, 3, l2
    ADD_F   p0, 4, l3
    ADD_F   p0, 5, l4
    ADD_F   p0, 6, l5
    ADD_F   p0, 7, l6
    ADD_F   p0, 8, l7
    ADD_F   p0, 9, l8
    ADD_F   p0, 10, l9
    ADD_F   p0, 11, l10
    ADD_F   p0, 12, l11
    ADD_F   p0, 13, l12
    ADD_F   p0, 14, l13
    ADD_F   p0, 15, l14
    ADD_F   p0, 16, l15
    ADD_F   p0, 17, l16
    ADD_F   p0, 18, l17
    ADD_F   p0, 19, l18
    ADD_F   p0, 20, l19
    ADD_F   p0, 21, l20
    ADD_F   p0, 22, l21
    ADD_F   p0, 23, l22
    ADD_F   p0, 24, l23
    ADD_F   p0, 25, l24
    ADD_F   p0, 26, l25
    ADD_F   p0, 27, l26
    ADD_F   p0, 28, l27
    ADD_F   p0, 29, l28
    ADD_F   p0, 30, l29
    ADD_F   p0, 31, l30
    ADD_F   p0, 32, l31
    ADD_F   p0, 33, l32
    ADD_F   p0, 34, l33
    ADD_F   p0, 35, l34
    ADD_F   p0, 36, l35
    ADD_F   p0, 37, l36
    ADD_F   p0, 38, l37
    ADD_F   p0, 39, l38
    ADD_F   p0, 40, l39
    ADD_F   p0, 41, l40
    ADD_F   p0, 42, l41
    ADD_F   p0, 43, l42
    ADD_F   p0, 44, l43
    ADD_F   p0, 45, l44
    ADD_F   p0, 46, l45
    ADD_F   p0, 47, l46
    ADD_F   p0, 48, l47
    ADD_F   p0, 49, l48
    ADD_F   p0, 50, l49
    ADD_F   p0, 51, l50
    ADD_F   p0, 52, l51
    ADD_F   p0, 53, l52
    ADD_F   p0, 54, l53
    ADD_F   p0, 55, l54
    ADD_F   p0, 56, l55
    ADD_F   p0, 57, l56
    ADD_F   p0, 58, l57
    ADD_F   p0, 59, l58
    ADD_F   p0, 60, l59
    ADD_F   p0, 61, l60
    IFNOT   p0, base
    STORE_V p0, PARM0
    SUB_F   p0, 1, PARM0
    CALL1   f64
    GOTO    sum
base:
    STORE_F 0, RETURN
sum:
    STORE_F RETURN, acc
    ADD_F   acc, p0, acc
    ADD_F   acc, p0+1, acc
    ADD_F   acc, p0+2, acc
    ADD_F   acc, l0, acc
    ADD_F   acc, l1, acc
    ADD_F   acc, l2, acc
    ADD_F   acc, l3, acc
    ADD_F   acc, l4, acc
    ADD_F   acc, l5, acc
    ADD_F   acc, l6, acc
    ADD_F   acc, l7, acc
    ADD_F   acc, l8, acc
    ADD_F   acc, l9, acc
    ADD_F   acc, l10, acc
    ADD_F   acc, l11, acc
    ADD_F   acc, l12, acc
    ADD_F   acc, l13, acc
    ADD_F   acc, l14, acc
    ADD_F   acc, l15, acc
    ADD_F   acc, l16, acc
    ADD_F   acc, l17, acc
    ADD_F   acc, l18, acc
    ADD_F   acc, l19, acc
    ADD_F   acc, l20, acc
    ADD_F   acc, l21, acc
    ADD_F   acc, l22, acc
    ADD_F   acc, l23, acc
    ADD_F   acc, l24, acc
    ADD_F   acc, l25, acc
    ADD_F   acc, l26, acc
    ADD_F   acc, l27, acc
    ADD_F   acc, l28, acc
    ADD_F   acc, l29, acc
    ADD_F   acc, l30, acc
    ADD_F   acc, l31, acc
    ADD_F   acc, l32, acc
    ADD_F   acc, l33, acc
    ADD_F   acc, l34, acc
    ADD_F   acc, l35, acc
    ADD_F   acc, l36, acc
    ADD_F   acc, l37, acc
    ADD_F   acc, l38, acc
    ADD_F   acc, l39, acc
    ADD_F   acc, l40, acc
    ADD_F   acc, l41, acc
    ADD_F   acc, l42, acc
    ADD_F   acc, l43, acc
    ADD_F   acc, l44, acc
    ADD_F   acc, l45, acc
    ADD_F   acc, l46, acc
    ADD_F   acc, l47, acc
    ADD_F   acc, l48, acc
    ADD_F   acc, l49, acc
    ADD_F   acc, l50, acc
    ADD_F   acc, l51, acc
    ADD_F   acc, l52, acc
    ADD_F   acc, l53, acc
    ADD_F   acc, l54, acc
    ADD_F   acc, l55, acc
    ADD_F   acc, l56, acc
    ADD_F   acc, l57, acc
    ADD_F   acc, l58, acc
    ADD_F   acc, l59, acc
    ADD_F   acc, l60, acc
    RETURN  acc
.end
.global float behind64 = 1064

; 65 words: parameters WWV, 60 locals
.function f65(float p0, float p1, vector p2)
    .local float l0
    .local float l1
    .local float l2
    .local float l3
    .local float l4
    .local float l5
    .local float l6
    .local float l7
    .local float l8
    .local float l9
    .local float l10
    .local float l11
    .local float l12
    .local float l13
    .local float l14
    .local float l15
    .local float l16
    .local float l17
    .local float l18
    .local float l19
    .local float l20
    .local float l21
    .local float l22
    .local float l23
    .local float l24
    .local float l25
    .local float l26
    .local float l27
    .local float l28
    .local float l29
    .local float l30
    .local float l31
    .local float l32
    .local float l33
    .local float l34
    .local float l35
    .local float l36
    .local float l37
    .local float l38
    .local float l39
    .local float l40
    .local float l41
    .local float l42
    .local float l43
    .local float l44
    .local float l45
    .local float l46
    .local float l47
    .local float l48
    .local float l49
    .local float l50
    .local float l51
    .local float l52
    .local float l53
    .local float l54
    .local float l55
    .local float l56
    .local float l57
    .local float l58
    .local float l59
    ADD_F   p0, 1, l0
    ADD_F   p0, 2, l1
    ADD_F   p0, 3, l2
    ADD_F   p0, 4, l3
    ADD_F   p0, 5, l4
    ADD_F   p0, 6, l5
    ADD_F   p0, 7, l6
    ADD_F   p0, 8, l7
    ADD_F   p0, 9, l8
    ADD_F   p0, 10, l9
    ADD_F   p0, 11, l10
    ADD_F   p0, 12, l11
    ADD_F   p0, 13, l12
    ADD_F   p0, 14, l13
    ADD_F   p0, 15, l14
    ADD_F   p0, 16, l15
    ADD_F   p0, 17, l16
    ADD_F   p0, 18, l17
    ADD_F   p0, 19, l18
    ADD_F   p0, 20, l19
    ADD_F   p0, 21, l20
    ADD_F   p0, 22, l21
    ADD_F   p0, 23, l22
    ADD_F   p0, 24, l23
    ADD_F   p0, 25, l24
    ADD_F   p0, 26, l25
    ADD_F   p0, 27, l26
    ADD_F   p0, 28, l27
    ADD_F   p0, 29, l28
    ADD_F   p0, 30, l29
    ADD_F   p0, 31, l30
    ADD_F   p0, 32, l31
    ADD_F   p0, 33, l32
    ADD_F   p0, 34, l33
    ADD_F   p0, 35, l34
    ADD_F   p0, 36, l35
    ADD_F   p0, 37, l36
    ADD_F   p0, 38, l37
    ADD_F   p0, 39, l38
    ADD_F   p0, 40, l39
    ADD_F   p0, 41, l40
    ADD_F   p0, 42, l41
    ADD_F   p0, 43, l42
    ADD_F   p0, 44, l43
    ADD_F   p0, 45, l44
    ADD_F   p0, 46, l45
    ADD_F   p0, 47, l46
    ADD_F   p0, 48, l47
    ADD_F   p0, 49, l48
    ADD_F   p0, 50, l49
    ADD_F   p0, 51, l50
    ADD_F   p0, 52, l51
    ADD_F   p0, 53, l52
    ADD_F   p0, 54, l53
    ADD_F   p0, 55, l54
    ADD_F   p0, 56, l55
    ADD_F   p0, 57, l56
    ADD_F   p0, 58, l57
    ADD_F   p0, 59, l58
    ADD_F   p0, 60, l59
    IFNOT   p0, base
    SUB_F   p0, 1, PARM0
    STORE_F p1, PARM1
    STORE_V p2, PARM2
    CALL3   f65
    GOTO    sum
base:
    STORE_F 0, RETURN
sum:
    STORE_F RETURN, acc
    ADD_F   acc, p0, acc
    ADD_F   acc, p1, acc
    ADD_F   acc, p2, acc
    ADD_F   acc, p2+1, acc
    ADD_F   acc, p2+2, acc
    ADD_F   acc, l0, acc
    ADD_F   acc, l1, acc
    ADD_F   acc, l2, acc
    ADD_F   acc, l3, acc
    ADD_F   acc, l4, acc
    ADD_F   acc, l5, acc
    ADD_F   acc, l6, acc
    ADD_F   acc, l7, acc
    ADD_F   acc, l8, acc
    ADD_F   acc, l9, acc
    ADD_F   acc, l10, acc
    ADD_F   acc, l11, acc
    ADD_F   acc, l12, acc
    ADD_F   acc, l13, acc
    ADD_F   acc, l14, acc
    ADD_F   acc, l15, acc
    ADD_F   acc, l16, acc
    ADD_F   acc, l17, acc
    ADD_F   acc, l18, acc
    ADD_F   acc, l19, acc
    ADD_F   acc, l20, acc
    ADD_F   acc, l21, acc
    ADD_F   acc, l22, acc
    ADD_F   acc, l23, acc
    ADD_F   acc, l24, acc
    ADD_F   acc, l25, acc
    ADD_F   acc, l26, acc
    ADD_F   acc, l27, acc
    ADD_F   acc, l28, acc
    ADD_F   acc, l29, acc
    ADD_F   acc, l30, acc
    ADD_F   acc, l31, acc
    ADD_F   acc, l32, acc
    ADD_F   acc, l33, acc
    ADD_F   acc, l34, acc
    ADD_F   acc, l35, acc
    ADD_F   acc, l36, acc
    ADD_F   acc, l37, acc
    ADD_F   acc, l38, acc
    ADD_F   acc, l39, acc
    ADD_F   acc, l40, acc
    ADD_F   acc, l41, acc
    ADD_F   acc, l42, acc
    ADD_F   acc, l43, acc
    ADD_F   acc, l44, acc
    ADD_F   acc, l45, acc
    ADD_F   acc, l46, acc
    ADD_F   acc, l47, acc
    ADD_F   acc, l48, acc
    ADD_F   acc, l49, acc
    ADD_F   acc, l50, acc
    ADD_F   acc, l51, acc
    ADD_F   acc, l52, acc
    ADD_F   acc, l53, acc
    ADD_F   acc, l54, acc
    ADD_F   acc, l55, acc
    ADD_F   acc, l56, acc
    ADD_F   acc, l57, acc
    ADD_F   acc, l58, acc
    ADD_F   acc, l59, acc
    RETURN  acc
.end
.global float behind65 = 1065

.function main
    STORE_F 3, PARM0
    STORE_V '11 12 13', PARM1
    STORE_F 21, PARM2
    CALL3   f8
    STORE_S "f8(3) ", PARM0
    STORE_F RETURN, PARM1
    CALL2   out
    STORE_S "behind f8 ", PARM0
    STORE_F behind8, PARM1
    CALL2   out
    STORE_V '1 2 3', PARM0
    STORE_F 3, PARM1
    CALL2   f9
    STORE_S "f9(3) ", PARM0
    STORE_F RETURN, PARM1
    CALL2   out
    STORE_S "behind f9 ", PARM0
    STORE_F behind9, PARM1
    CALL2   out
    STORE_F 3, PARM0
    CALL1   f16
    STORE_S "f16(3) ", PARM0
    STORE_F RETURN, PARM1
    CALL2   out
    STORE_S "behind f16 ", PARM0
    STORE_F behind16, PARM1
    CALL2   out
    STORE_V '3 2 3', PARM0
    STORE_V '11 12 13', PARM1
    STORE_V '21 22 23', PARM2
    CALL3   f17
    STORE_S "f17(3) ", PARM0
    STORE_F RETURN, PARM1
    CALL2   out
    STORE_S "behind f17 ", PARM0
    STORE_F behind17, PARM1
    CALL2   out
    STORE_F 3, PARM0
    STORE_F 11, PARM1
    STORE_F 21, PARM2
    STORE_F 31, PARM3
    STORE_F 41, PARM4
    STORE_F 51, PARM5
    STORE_F 61, PARM6
    STORE_F 71, PARM7
    CALL8   f32
    STORE_S "f32(3) ", PARM0
    STORE_F RETURN, PARM1
    CALL2   out
    STORE_S "behind f32 ", PARM0
    STORE_F behind32, PARM1
    CALL2   out
    STORE_F 3, PARM0
    STORE_V '11 12 13', PARM1
    CALL2   f33
    STORE_S "f33(3) ", PARM0
    STORE_F RETURN, PARM1
    CALL2   out
    STORE_S "behind f33 ", PARM0
    STORE_F behind33, PARM1
    CALL2   out
    STORE_V '3 2 3', PARM0
    CALL1   f64
    STORE_S "f64(3) ", PARM0
    STORE_F RETURN, PARM1
    CALL2   out
    STORE_S "behind f64 ", PARM0
    STORE_F behind64, PARM1
    CALL2   out
    STORE_F 3, PARM0
    STORE_F 11, PARM1
    STORE_V '21 22 23', PARM2
    CALL3   f65
    STORE_S "f65(3) ", PARM0
    STORE_F RETURN, PARM1
    CALL2   out
    STORE_S "behind f65 ", PARM0
    STORE_F behind65, PARM1
    CALL2   out
    DONE
.end
