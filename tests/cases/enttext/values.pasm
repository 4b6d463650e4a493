; tool: spawn values.ent
; values.pasm: how each field type reads its value text, shown by the
; spawn function and by the written blocks: strings with escapes, the
; vector rule, entity numbers (also outside the pool), field and function
; names, and pointer values, which store nothing. The saved globals block
; holds strings, floats and entities only, a zero float included.
.builtin print 8
.builtin ftos 9
.builtin vtos 10
.fielddef 0 #0 ""
.field string classname #0
.field string message
.field vector origin
.field entity owner
.field field goal
.field function think
.field pointer ptr
.field float health
.field float armor

.global float saved_zero save
.global string saved_text save = "kept"
.global entity saved_ent save
.global vector saved_vec save = '1 2 3'
.global field saved_field save = health
.global function saved_func save = say
.global float plain = 4

.function say                          ; the think function named by a value
    STORE_S "think: ", PARM0
    STORE_S RETURN, PARM1
    CALL2   print
    RETURN
.end

.function thing
    .local string s
    .local vector v
    .local field f
    .local float x
    .local function fn
    INDIRECT_S self, message, s
    STORE_S "message [", PARM0
    STORE_S s, PARM1
    STORE_S "]\n", PARM2
    CALL3   print
    INDIRECT_V self, origin, v
    STORE_V v, PARM0
    CALL1   vtos
    STORE_S "origin ", PARM0
    STORE_S RETURN, PARM1
    STORE_S "\n", PARM2
    CALL3   print
    INDIRECT_FLD self, goal, f         ; the field that goal names
    INDIRECT_F self, f, x
    STORE_F x, PARM0
    CALL1   ftos
    STORE_S "the goal field holds ", PARM0
    STORE_S RETURN, PARM1
    STORE_S "\n", PARM2
    CALL3   print
    INDIRECT_FNC self, think, fn
    STORE_S "called\n", RETURN
    CALL0   fn
    STORE_ENT self, saved_ent
    RETURN
.end

.function main
    RETURN
.end
