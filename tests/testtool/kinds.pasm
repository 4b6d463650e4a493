; kinds.pasm: one test of each outcome progstool test reports. Run with
; --max-statements=1000 --max-locals=64 --entities=8 so that each limit
; is met quickly; test_add and test_prints pass, every other test fails in
; its own way, most that print before they fail print "before";
; test_objerror prints a control byte, a byte that is no UTF-8, an
; accented letter, an overlong form, a surrogate, U+FFFE, a four-byte
; letter and a code above U+10FFFF: the XML and TAP reports keep the
; letters and write the rest as \xhh. test_killed has its own process
; killed by a signal; the tests behind it run all the same.
.builtin print 8
.builtin spawn 5
.builtin error 3
.builtin objerror 4
.builtin system 32

.field float health
.global entity world

.function helper_deep()
    CALL0   helper_deep
    RETURN
.end

.function helper_locals()
    .local vector a
    .local vector b
    .local vector c
    .local vector d
    CALL0   helper_locals
    RETURN
.end

.function test_add()
    .local float sum
    ADD_F   1, 2, sum
    RETURN
.end

.function test_prints()
    STORE_S "hello\nnot ok 1 - posing: as a test\n...\n", PARM0
    CALL1   print
    RETURN
.end

.function test_runtime()
    STORE_S "before\n", PARM0
    CALL1   print
    .local pointer p
    ADDRESS world, health, p
    RETURN
.end

.function test_error()
    STORE_S "before\n", PARM0
    CALL1   print
    STORE_S "expected 3, found ", PARM0
    STORE_S "4", PARM1
    CALL2   error
    RETURN
.end

.function test_objerror()
    STORE_S "\x01\xff\xc3\xa9 \xc0\x80 \xed\xa0\x80 \xef\xbf\xbe \xf0\x9f\x98\x80 \xf4\x90\x80\x80\n", PARM0
    CALL1   print
    CALL0   spawn
    STORE_ENT RETURN, self
    STORE_S "bad entity", PARM0
    CALL1   objerror
    RETURN
.end

.function test_killed()
    STORE_S "before\n", PARM0
    CALL1   print
    STORE_S "kill -TERM $PPID", PARM0
    CALL1   system
    RETURN
.end

.function test_forever()
loop:
    GOTO    loop
.end

.function test_deep()
    CALL0   helper_deep
    RETURN
.end

.function test_locals()
    CALL0   helper_locals
    RETURN
.end

.function test_entities()
loop:
    CALL0   spawn
    GOTO    loop
.end

.function test_state()
    STATE   world, world
    RETURN
.end

.function test_with(float x)
    RETURN
.end

.function main
    RETURN
.end
