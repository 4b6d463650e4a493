; getenv.pasm: the value of a variable named by joined texts, and the null
; reference for one that is not set.
; env: PROGSVM_CASE_VAR=a value with blanks
.builtin Print 8
.builtin GetEnv 31

.function main
    .local float unset
    STORE_S "PROGSVM_CASE", PARM0
    STORE_S "_VAR", PARM1
    CALL2   GetEnv
    STORE_S "[", PARM0
    STORE_S RETURN, PARM1
    STORE_S "]\n", PARM2
    CALL3   Print
    STORE_S "PROGSVM_CASE_NOT_SET", PARM0
    CALL1   GetEnv
    NOT_S   RETURN, #0, unset
    IFNOT   unset, done
    STORE_S "not set\n", PARM0
    CALL1   Print
done:
    RETURN
.end
