; start_null_dump.pasm: a start function number of 0 ends the run at once;
; the current entity (word 28, here entity 1) is dumped first.
; exit: 1
.field float health
.value #28 int:8
