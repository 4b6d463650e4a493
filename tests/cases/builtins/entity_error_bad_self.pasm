; entity_error_bad_self.pasm: the entity error builtin with a current entity
; word that addresses no record prints its report, then the bad reference
; in place of the dump, and releases nothing.
; exit: 1
.builtin EntityError 4
.global entity self #28

.function main
    STORE_F int:5, self
    STORE_S "broken", PARM0
    CALL1   EntityError
    RETURN
.end
