; strings.pasm: a heap copy outlives the shared buffer it was made from;
; strcat, substring, length and the conversions; a heap copy freed twice is
; refused with a run-time error before the heap is touched.
; exit: 1
.builtin Print 8
.builtin FloatToText 9
.builtin VectorToText 10
.builtin HeapString 33
.builtin FreeString 34
.builtin StrLen 35
.builtin StrCat 36
.builtin Substring 37
.builtin TextToFloat 38
.builtin TextToVector 39

.function show(string s)      ; prints [s] and a line end
    STORE_S "[", PARM0
    STORE_S s, PARM1
    STORE_S "]\n", PARM2
    CALL3   Print
    RETURN
.end

.function number(float f)     ; prints f in the %g form
    STORE_F f, PARM0
    CALL1   FloatToText
    STORE_S RETURN, PARM0
    CALL1   show
    RETURN
.end

.function main
    .local string kept
    STORE_F 1.5, PARM0
    CALL1   FloatToText
    STORE_S RETURN, PARM0
    CALL1   HeapString
    STORE_S RETURN, kept
    STORE_F 2, PARM0
    CALL1   FloatToText       ; the shared buffer now holds 2
    STORE_S kept, PARM0
    STORE_S " ", PARM1
    STORE_S RETURN, PARM2
    STORE_S "\n", PARM3
    CALL4   Print             ; 1.5 2

    STORE_S "ab", PARM0
    STORE_S "cd", PARM1
    STORE_S "ef", PARM2
    CALL3   StrCat
    STORE_S RETURN, PARM0
    CALL1   show              ; [abcdef]
    STORE_S RETURN, PARM0
    STORE_S "gh", PARM1
    CALL2   StrCat            ; the earlier result reads as empty
    STORE_S RETURN, PARM0
    CALL1   show              ; [gh]

    STORE_S "hello", PARM0
    STORE_F 6, PARM1
    STORE_F 2, PARM2
    CALL3   Substring
    STORE_S RETURN, PARM0
    CALL1   show              ; [o]
    STORE_S "hello", PARM0
    STORE_F -3, PARM1
    STORE_F 2, PARM2
    CALL3   Substring
    STORE_S RETURN, PARM0
    CALL1   show              ; [he]

    STORE_S kept, PARM0
    CALL1   StrLen
    STORE_F RETURN, PARM0
    CALL1   number            ; [3]
    STORE_S "  12abc", PARM0
    CALL1   TextToFloat
    STORE_F RETURN, PARM0
    CALL1   number            ; [12]
    STORE_S "'  1.0   2.5  -3.0'", PARM0
    CALL1   TextToVector
    STORE_V RETURN, PARM0
    CALL1   VectorToText
    STORE_S RETURN, PARM0
    CALL1   show              ; ['  1.0   2.5  -3.0']

    STORE_S kept, PARM0
    CALL1   FreeString
    STORE_S "freed\n", PARM0
    CALL1   Print
    STORE_S kept, PARM0
    CALL1   FreeString        ; the second free is refused
    RETURN
.end
