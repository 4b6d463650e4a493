; tool: spawn parse_error.ent
; exit: 1
; parse_error.pasm: a field value that names no field ends the run. The
; names sky, fog, fog_... and farclip fail without the "Can't find field"
; line; what the spawn functions printed before stays in the output.
.builtin print 8
.fielddef 0 #0 ""
.field string classname #0
.field field goal

.function worldspawn
    STORE_S "the world spawns\n", PARM0
    CALL1   print
    RETURN
.end

.function main
    RETURN
.end
