; trace_lines.pasm: the statement trace between traceon and traceoff: op
; names in 11 columns, read operands with their values, written ones by
; name, every operand text widened to 20 columns plus one blank, "(?]" for
; words without a definition, the STORE, IF and GOTO forms, and the
; statements of a called function.
.builtin print 8
.builtin traceon 12
.builtin traceoff 13
.field float health
.global float x = 1
.global float y = 2
.global float sum
.global float abcdefghijk = 2
.global float abcdefghijklmnop = 2
.global vector v = '1 2 3'
.global string s = "text"
.global entity e1 = int:8
.global pointer p
.globals 100

.function helper(float n)
    RETURN  n
.end

.function main
    CALL0   traceon
    ADD_F   x, y, sum
    STORE_F #0, sum
    STORE_V v, #96
    MUL_F   abcdefghijk, abcdefghijklmnop, sum
    NOT_F   x, #0, sum
    IF      x, +1
    IFNOT   x, +1
    GOTO    fwd
back:
    GOTO    done
fwd:
    GOTO    back
done:
    ADDRESS e1, health, p
    STOREP_F x, p
    INDIRECT_F e1, health, sum
    EQ_S    s, "text", sum
    STORE_F x, PARM0
    CALL1   helper
    CALL0   traceoff
    ADD_F   x, y, sum
    STORE_S "after traceoff\n", PARM0
    CALL1   print
    RETURN
.end
