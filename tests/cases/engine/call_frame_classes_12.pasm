; call_frame_classes_12.pasm: frames at the edges of the 12-word frame class
; (12 and 13 words, and 11 below them), filled, called recursively and
; summed as in call_frame_classes.pasm, so a word saved or restored wrong, a
; parameter packed wrong or a word behind the frame overwritten changes the
; sum; the word behind each frame is shown too.
.builtin print 8
.builtin ftos 9
.globals 300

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

; 11 words: parameters W, 10 locals
.function f11(float p0)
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
    IFNOT   p0, base
    SUB_F   p0, 1, PARM0
    CALL1   f11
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
    RETURN  acc
.end
.global float behind11 = 1011

; 12 words: parameters VW, 8 locals
.function f12(vector p0, float p1)
    .local float l0
    .local float l1
    .local float l2
    .local float l3
    .local float l4
    .local float l5
    .local float l6
    .local float l7
    ADD_F   p1, 1, l0
    ADD_F   p1, 2, l1
    ADD_F   p1, 3, l2
    ADD_F   p1, 4, l3
    ADD_F   p1, 5, l4
    ADD_F   p1, 6, l5
    ADD_F   p1, 7, l6
    ADD_F   p1, 8, l7
    IFNOT   p1, base
    STORE_V p0, PARM0
    SUB_F   p1, 1, PARM1
    CALL2   f12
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
    ADD_F   acc, l5, acc
    ADD_F   acc, l6, acc
    ADD_F   acc, l7, acc
    RETURN  acc
.end
.global float behind12 = 1012

; 13 words: parameters WVW, 8 locals
.function f13(float p0, vector p1, float p2)
    .local float l0
    .local float l1
    .local float l2
    .local float l3
    .local float l4
    .local float l5
    .local float l6
    .local float l7
    ADD_F   p2, 1, l0
    ADD_F   p2, 2, l1
    ADD_F   p2, 3, l2
    ADD_F   p2, 4, l3
    ADD_F   p2, 5, l4
    ADD_F   p2, 6, l5
    ADD_F   p2, 7, l6
    ADD_F   p2, 8, l7
    IFNOT   p2, base
    STORE_F p0, PARM0
    STORE_V p1, PARM1
    SUB_F   p2, 1, PARM2
    CALL3   f13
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
    ADD_F   acc, l3, acc
    ADD_F   acc, l4, acc
    ADD_F   acc, l5, acc
    ADD_F   acc, l6, acc
    ADD_F   acc, l7, acc
    RETURN  acc
.end
.global float behind13 = 1013

.function main
    STORE_F 3, PARM0
    CALL1   f11
    STORE_S "f11(3) ", PARM0
    STORE_F RETURN, PARM1
    CALL2   out
    STORE_S "behind f11 ", PARM0
    STORE_F behind11, PARM1
    CALL2   out
    STORE_V '1 2 3', PARM0
    STORE_F 3, PARM1
    CALL2   f12
    STORE_S "f12(3) ", PARM0
    STORE_F RETURN, PARM1
    CALL2   out
    STORE_S "behind f12 ", PARM0
    STORE_F behind12, PARM1
    CALL2   out
    STORE_F 5, PARM0
    STORE_V '11 12 13', PARM1
    STORE_F 3, PARM2
    CALL3   f13
    STORE_S "f13(3) ", PARM0
    STORE_F RETURN, PARM1
    CALL2   out
    STORE_S "behind f13 ", PARM0
    STORE_F behind13, PARM1
    CALL2   out
    RETURN
.end
