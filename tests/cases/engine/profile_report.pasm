; profile_report.pasm: progstool run --profile lists the functions charged
; the most statements after the start function returns. Each CALL charges
; its caller with the statements run since the previous CALL of the
; invocation, the CALL included (so main pays for the returns of a and b
; before its third call); what runs after the last CALL is charged to
; nobody. Counts start at the file's values (a: 1); equal counts are listed
; in function order; functions with no count are not listed.
; tool: run --profile
.global float x

.function a profile_count=1
    RETURN
.end

.function b
    CALL0   a
    RETURN
.end

.function main
    CALL0   a
    CALL0   b
    STORE_F 1, x
    STORE_F 2, x
    CALL0   a
    RETURN
.end
