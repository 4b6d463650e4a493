; calls.pasm: argument packing, recursion with saved and restored frames,
; parameter slots left as the inner calls left them, results through words
; 1 to 3, a function that starts at statement 0, and a builtin without a
; result that leaves word 1 as it was.
.builtin print 8
.builtin ftos 9
.builtin vtos 10
.builtin break 1
.value #0 5

.function vout(string label, vector x)
    STORE_V x, PARM0
    CALL1   vtos
    STORE_S label, PARM0
    STORE_S RETURN, PARM1
    STORE_S "\n", PARM2
    CALL3   print
    RETURN
.end

.function fout(string label, float x)
    STORE_F x, PARM0
    CALL1   ftos
    STORE_S label, PARM0
    STORE_S RETURN, PARM1
    STORE_S "\n", PARM2
    CALL3   print
    RETURN
.end

; the vector fills v (three words), the float the word after it
.function pack(vector v, float f)
    STORE_S "pack v ", PARM0
    STORE_V v, PARM1
    CALL2   vout
    STORE_S "pack f ", PARM0
    STORE_F f, PARM1
    CALL2   fout
    RETURN
.end

; n + (n-1) + ... + 0; n is read again after the inner call returns
.function sum(float n)
    .local float acc
    .local float more
    STORE_F 0, acc
    GT      n, 0, more
    IFNOT   more, done
    SUB_F   n, 1, PARM0
    CALL1   sum
    ADD_F   RETURN, n, acc
done:
    RETURN  acc
.end

.function vec
    RETURN  '7 8 9'
.end

; a one-word result copies the two words behind it as well
.function one_word
    .local float a = 1
    .local float b = 2
    .local float c = 3
    RETURN  a
.end

; runs statement 0, the DONE that compilers put there: words 1..3 := word 0
.function at_zero entry_statement=0
.end

.function main
    STORE_V '1 2 3', PARM0
    STORE_F 4, PARM1
    CALL2   pack

    STORE_F 10, PARM0
    CALL1   sum
    STORE_S "sum(10) ", PARM0
    STORE_F RETURN, PARM1
    CALL2   fout
    STORE_F 3, PARM0
    CALL1   sum
    STORE_F PARM0, PARM1
    STORE_S "PARM0 after sum(3) ", PARM0
    CALL2   fout

    CALL0   vec
    STORE_S "vec ", PARM0
    STORE_V RETURN, PARM1
    CALL2   vout
    CALL0   one_word
    STORE_S "one_word ", PARM0
    STORE_V RETURN, PARM1
    CALL2   vout
    CALL0   at_zero
    STORE_S "at_zero ", PARM0
    STORE_V RETURN, PARM1
    CALL2   vout
    STORE_F 42, RETURN
    CALL0   break
    STORE_S "after break ", PARM0
    STORE_F RETURN, PARM1
    CALL2   fout
    RETURN
.end
