; tool: spawn not_a_block.ent
; exit: 1
; not_a_block.pasm: between blocks every token must begin with '{'; the
; first one that does not ends the run, after the blocks before it spawned.
.builtin print 8
.fielddef 0 #0 ""
.field string classname #0

.function worldspawn
    STORE_S "the world spawns\n", PARM0
    CALL1   print
    RETURN
.end

.function main
    RETURN
.end
