; call_frame_sizes.pasm: frames on both sides of the small-frame copy (up
; to 8 words) and of each restore size: a function with a frame of n words
; (its parameter and n - 1 locals) fills every word, calls itself and adds
; every word up after the return, so a word restored wrong or a word beside
; the frame overwritten changes the sum; the neighbour word behind each
; frame is checked too. Then eight one-word parameters in a frame of exactly
; 8 words and in one of 9, a vector parameter in a small frame, and a small
; frame over the parameter slots, packed in ascending order.
.builtin print 8
.builtin ftos 9
.globals 200

.function out(string label, float x)
    STORE_F x, PARM0
    CALL1   ftos
    STORE_S label, PARM0
    STORE_S RETURN, PARM1
    STORE_S "\n", PARM2
    CALL3   print
    RETURN
.end

; r1(n) = r1(n - 1) + 1n + 0, r1(0) = 0
.function r1(float n)
    IFNOT   n, base
    SUB_F   n, 1, PARM0
    CALL1   r1
    GOTO    sum
base:
    STORE_F 0, RETURN
sum:
    ADD_F   RETURN, n, n
    RETURN  n
.end
.global float behind1 = 1001

; r2(n) = r2(n - 1) + 2n + 1, r2(0) = 1
.function r2(float n)
    .local float l1
    ADD_F   n, 1, l1
    IFNOT   n, base
    SUB_F   n, 1, PARM0
    CALL1   r2
    GOTO    sum
base:
    STORE_F 0, RETURN
sum:
    ADD_F   RETURN, n, n
    ADD_F   n, l1, n
    RETURN  n
.end
.global float behind2 = 1002

; r3(n) = r3(n - 1) + 3n + 3, r3(0) = 3
.function r3(float n)
    .local float l1
    .local float l2
    ADD_F   n, 1, l1
    ADD_F   n, 2, l2
    IFNOT   n, base
    SUB_F   n, 1, PARM0
    CALL1   r3
    GOTO    sum
base:
    STORE_F 0, RETURN
sum:
    ADD_F   RETURN, n, n
    ADD_F   n, l1, n
    ADD_F   n, l2, n
    RETURN  n
.end
.global float behind3 = 1003

; r4(n) = r4(n - 1) + 4n + 6, r4(0) = 6
.function r4(float n)
    .local float l1
    .local float l2
    .local float l3
    ADD_F   n, 1, l1
    ADD_F   n, 2, l2
    ADD_F   n, 3, l3
    IFNOT   n, base
    SUB_F   n, 1, PARM0
    CALL1   r4
    GOTO    sum
base:
    STORE_F 0, RETURN
sum:
    ADD_F   RETURN, n, n
    ADD_F   n, l1, n
    ADD_F   n, l2, n
    ADD_F   n, l3, n
    RETURN  n
.end
.global float behind4 = 1004

; r5(n) = r5(n - 1) + 5n + 10, r5(0) = 10
.function r5(float n)
    .local float l1
    .local float l2
    .local float l3
    .local float l4
    ADD_F   n, 1, l1
    ADD_F   n, 2, l2
    ADD_F   n, 3, l3
    ADD_F   n, 4, l4
    IFNOT   n, base
    SUB_F   n, 1, PARM0
    CALL1   r5
    GOTO    sum
base:
    STORE_F 0, RETURN
sum:
    ADD_F   RETURN, n, n
    ADD_F   n, l1, n
    ADD_F   n, l2, n
    ADD_F   n, l3, n
    ADD_F   n, l4, n
    RETURN  n
.end
.global float behind5 = 1005

; r8(n) = r8(n - 1) + 8n + 28, r8(0) = 28
.function r8(float n)
    .local float l1
    .local float l2
    .local float l3
    .local float l4
    .local float l5
    .local float l6
    .local float l7
    ADD_F   n, 1, l1
    ADD_F   n, 2, l2
    ADD_F   n, 3, l3
    ADD_F   n, 4, l4
    ADD_F   n, 5, l5
    ADD_F   n, 6, l6
    ADD_F   n, 7, l7
    IFNOT   n, base
    SUB_F   n, 1, PARM0
    CALL1   r8
    GOTO    sum
base:
    STORE_F 0, RETURN
sum:
    ADD_F   RETURN, n, n
    ADD_F   n, l1, n
    ADD_F   n, l2, n
    ADD_F   n, l3, n
    ADD_F   n, l4, n
    ADD_F   n, l5, n
    ADD_F   n, l6, n
    ADD_F   n, l7, n
    RETURN  n
.end
.global float behind8 = 1008

; r9(n) = r9(n - 1) + 9n + 36, r9(0) = 36
.function r9(float n)
    .local float l1
    .local float l2
    .local float l3
    .local float l4
    .local float l5
    .local float l6
    .local float l7
    .local float l8
    ADD_F   n, 1, l1
    ADD_F   n, 2, l2
    ADD_F   n, 3, l3
    ADD_F   n, 4, l4
    ADD_F   n, 5, l5
    ADD_F   n, 6, l6
    ADD_F   n, 7, l7
    ADD_F   n, 8, l8
    IFNOT   n, base
    SUB_F   n, 1, PARM0
    CALL1   r9
    GOTO    sum
base:
    STORE_F 0, RETURN
sum:
    ADD_F   RETURN, n, n
    ADD_F   n, l1, n
    ADD_F   n, l2, n
    ADD_F   n, l3, n
    ADD_F   n, l4, n
    ADD_F   n, l5, n
    ADD_F   n, l6, n
    ADD_F   n, l7, n
    ADD_F   n, l8, n
    RETURN  n
.end
.global float behind9 = 1009

; a + 2b + 3c + ... + 8h, in a frame of exactly the eight parameters
.function sum8(float a, float b, float c, float d, float e, float f, float g, float h)
    MUL_F   b, 2, b
    MUL_F   c, 3, c
    MUL_F   d, 4, d
    MUL_F   e, 5, e
    MUL_F   f, 6, f
    MUL_F   g, 7, g
    MUL_F   h, 8, h
    ADD_F   a, b, a
    ADD_F   a, c, a
    ADD_F   a, d, a
    ADD_F   a, e, a
    ADD_F   a, f, a
    ADD_F   a, g, a
    ADD_F   a, h, a
    RETURN  a
.end

; the same with one local more: a frame of 9 words
.function sum9(float a, float b, float c, float d, float e, float f, float g, float h)
    .local float t
    MUL_F   b, 2, t
    ADD_F   a, t, a
    MUL_F   c, 3, t
    ADD_F   a, t, a
    MUL_F   d, 4, t
    ADD_F   a, t, a
    MUL_F   e, 5, t
    ADD_F   a, t, a
    MUL_F   f, 6, t
    ADD_F   a, t, a
    MUL_F   g, 7, t
    ADD_F   a, t, a
    MUL_F   h, 8, t
    ADD_F   a, t, a
    RETURN  a
.end

; a vector, a float and a local: a small frame entered the general way: x + y + z + 10w
.function vsum(vector v, float w)
    .local float t
    ADD_F   v, v+1, t
    ADD_F   t, v+2, t
    MUL_F   w, 10, w
    ADD_F   t, w, t
    RETURN  t
.end

; three one-word parameters in a frame placed over words 5 to 7, across the
; slots of parameters 0 and 1: word 5 := word 4, word 6 := word 7 (read
; before the next move writes it), word 7 := word 10; returns word 6
.function over(float a, float b, float c) frame_start=5 frame_words=3
    RETURN  #6
.end

.function main
    STORE_F 3, PARM0
    CALL1   r1
    STORE_S "r1(3) ", PARM0
    STORE_F RETURN, PARM1
    CALL2   out
    STORE_S "behind r1 ", PARM0
    STORE_F behind1, PARM1
    CALL2   out
    STORE_F 3, PARM0
    CALL1   r2
    STORE_S "r2(3) ", PARM0
    STORE_F RETURN, PARM1
    CALL2   out
    STORE_S "behind r2 ", PARM0
    STORE_F behind2, PARM1
    CALL2   out
    STORE_F 3, PARM0
    CALL1   r3
    STORE_S "r3(3) ", PARM0
    STORE_F RETURN, PARM1
    CALL2   out
    STORE_S "behind r3 ", PARM0
    STORE_F behind3, PARM1
    CALL2   out
    STORE_F 3, PARM0
    CALL1   r4
    STORE_S "r4(3) ", PARM0
    STORE_F RETURN, PARM1
    CALL2   out
    STORE_S "behind r4 ", PARM0
    STORE_F behind4, PARM1
    CALL2   out
    STORE_F 3, PARM0
    CALL1   r5
    STORE_S "r5(3) ", PARM0
    STORE_F RETURN, PARM1
    CALL2   out
    STORE_S "behind r5 ", PARM0
    STORE_F behind5, PARM1
    CALL2   out
    STORE_F 3, PARM0
    CALL1   r8
    STORE_S "r8(3) ", PARM0
    STORE_F RETURN, PARM1
    CALL2   out
    STORE_S "behind r8 ", PARM0
    STORE_F behind8, PARM1
    CALL2   out
    STORE_F 3, PARM0
    CALL1   r9
    STORE_S "r9(3) ", PARM0
    STORE_F RETURN, PARM1
    CALL2   out
    STORE_S "behind r9 ", PARM0
    STORE_F behind9, PARM1
    CALL2   out
    STORE_F 1, PARM0
    STORE_F 2, PARM1
    STORE_F 3, PARM2
    STORE_F 4, PARM3
    STORE_F 5, PARM4
    STORE_F 6, PARM5
    STORE_F 7, PARM6
    STORE_F 8, PARM7
    CALL8   sum8
    STORE_S "sum8 ", PARM0
    STORE_F RETURN, PARM1
    CALL2   out
    STORE_F 1, PARM0
    STORE_F 2, PARM1
    STORE_F 3, PARM2
    STORE_F 4, PARM3
    STORE_F 5, PARM4
    STORE_F 6, PARM5
    STORE_F 7, PARM6
    STORE_F 8, PARM7
    CALL8   sum9
    STORE_S "sum9 ", PARM0
    STORE_F RETURN, PARM1
    CALL2   out
    STORE_V '1 2 3', PARM0
    STORE_F 4, PARM1
    CALL2   vsum
    STORE_S "vsum ", PARM0
    STORE_F RETURN, PARM1
    CALL2   out
    STORE_F 1, PARM0
    STORE_F 2, PARM1
    STORE_F 3, PARM2
    CALL3   over
    STORE_S "over ", PARM0
    STORE_F RETURN, PARM1
    CALL2   out
    RETURN
.end
