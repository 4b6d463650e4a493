; error_report.pasm: the error builtin names the calling function, prints
; its texts and the current entity, and ends the run with status 1.
; exit: 1
.builtin Print 8
.builtin Error 3
.builtin Spawn 5
.field float first          ; dumps never show field definition 0
.field string classname
.global entity self #28

.function think
    .local pointer p
    CALL0   Spawn
    STORE_ENT RETURN, self
    ADDRESS self, classname, p
    STOREP_S "door", p
    STORE_S "no target for ", PARM0
    STORE_S "door 50%", PARM1
    CALL2   Error
    STORE_S "not reached\n", PARM0
    CALL1   Print
    RETURN
.end

.function main
    CALL0   think
    RETURN
.end
