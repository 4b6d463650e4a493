; start_null_outside.pasm: a start function number past the table; the
; current entity word names no record inside the pool, so nothing is dumped.
; exit: 1
.value #41 int:7
.value #28 int:99999
