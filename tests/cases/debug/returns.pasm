; returns.pasm: functions that return a text, a vector, an entity and a
; function, and one that passes a builtin's text on, for finish to show
; each value by its type.
.builtin print 8
.builtin ftos 9
.builtin spawn 5

.function label(float n)
    .local string s
    STORE_S  "seven", s
    RETURN   s
.end

.function where
    .local vector v
    STORE_V  '1 2 3', v
    RETURN   v
.end

.function make
    .local entity e
    CALL0    spawn
    STORE_ENT RETURN, e
    RETURN   e
.end

.function pick
    .local function f
    STORE_FNC label, f
    RETURN   f
.end

.function number(float n)
    STORE_F  n, PARM0
    CALL1    ftos
    RETURN   RETURN
.end

.function main
    .local string t
    STORE_F  7, PARM0
    CALL1    label
    STORE_S  RETURN, t
    CALL0    where
    CALL0    make
    CALL0    pick
    STORE_F  2, PARM0
    CALL1    number
    STORE_S  RETURN, PARM0
    STORE_S  "\n", PARM1
    CALL2    print
    DONE
.end
