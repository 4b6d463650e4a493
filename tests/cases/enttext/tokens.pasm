; tool: spawn tokens.ent
; tokens.pasm: the tokenizer as the loader sees it: comments, bare words
; and quoted tokens mixed, quotes and braces inside bare words, bytes from
; 0x80 on as separators outside quotes and as text inside them, keys with
; trailing blanks, "angle " that is not renamed, and a last closing brace
; that is a quoted token never closed. Names and values are written back
; as they are, quotes and bytes from 0x80 on included.
.builtin print 8
.fielddef 0 #0 ""
.field string classname #0
.field string message
.field float angle
.field vector angles
.fielddef string #6 "key\"x\""          ; a name with quotes, written as it is

.function thing
    .local string s
    INDIRECT_S self, message, s
    STORE_S "[", PARM0
    STORE_S s, PARM1
    STORE_S "]\n", PARM2
    CALL3   print
    RETURN
.end

.function main
    RETURN
.end
