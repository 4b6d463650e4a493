; entity_access.pasm: ADDRESS and STOREP write entity fields, INDIRECT reads
; them back, at the pool's edges too. Six field words: records of 28 bytes,
; a pool of 7168. Entity 1 is int:28, entity 2 int:56, entity 255 int:7140.
.builtin print 8
.builtin ftos 9
.builtin vtos 10
.builtin printentity 14
.field float health
.field vector origin
.field string name
.field float last
.global entity e1 = int:28
.global entity e2 = int:56
.global entity e255 = int:7140
.global pointer p
.global float r
.global vector v
.global string s
.global function f

.function fout(string label, float x)
    STORE_F x, PARM0
    CALL1   ftos
    STORE_S label, PARM0
    STORE_S RETURN, PARM1
    STORE_S "\n", PARM2
    CALL3   print
    RETURN
.end

.function vout(string label, vector x)
    STORE_V x, PARM0
    CALL1   vtos
    STORE_S label, PARM0
    STORE_S RETURN, PARM1
    STORE_S "\n", PARM2
    CALL3   print
    RETURN
.end

.function main
    ADDRESS e1, health, p
    STOREP_F 100, p
    INDIRECT_F e1, health, r
    STORE_S "e1.health            ", PARM0
    STORE_F r, PARM1
    CALL2   fout
    STORE_S "pointer to e1.health ", PARM0
    EQ_E    p, int:32, PARM1
    CALL2   fout

    ADDRESS e1, origin, p
    STOREP_V '1 2 3', p
    INDIRECT_V e1, origin, v
    STORE_S "e1.origin            ", PARM0
    STORE_V v, PARM1
    CALL2   vout

    ADDRESS e1, name, p
    STOREP_S "one", p
    INDIRECT_S e1, name, s
    STORE_S "e1.name              ", PARM0
    STORE_S s, PARM1
    STORE_S "\n", PARM2
    CALL3   print

    ; the other one-word variants move words alike
    ADDRESS e1, last, p
    STOREP_ENT e255, p
    INDIRECT_ENT e1, last, r
    STORE_S "ENT moves the word   ", PARM0
    EQ_E    r, e255, PARM1
    CALL2   fout
    STOREP_FLD origin, p
    INDIRECT_FLD e1, last, r
    STORE_S "FLD moves the word   ", PARM0
    EQ_E    r, origin, PARM1
    CALL2   fout
    STOREP_FNC main, p
    INDIRECT_FNC e1, last, f
    STORE_S "FNC moves the word   ", PARM0
    EQ_FNC  f, main, PARM1
    CALL2   fout

    ; the world is read freely
    INDIRECT_F int:0, health, r
    STORE_S "world.health         ", PARM0
    STORE_F r, PARM1
    CALL2   fout

    ; the pool's last word: the last field of the last record
    ADDRESS e255, last, p
    STOREP_F 7, p
    INDIRECT_F e255, last, r
    STORE_S "e255.last            ", PARM0
    STORE_F r, PARM1
    CALL2   fout
    STOREP_F 8, int:7164
    INDIRECT_F e255, last, r
    STORE_S "STOREP at pool - 4   ", PARM0
    STORE_F r, PARM1
    CALL2   fout
    ; a vector read of the last three field words, and a vector store at pool - 12
    STOREP_V '4 5 6', int:7156
    INDIRECT_V e255, int:3, v
    STORE_S "STOREP_V pool - 12   ", PARM0
    STORE_V v, PARM1
    CALL2   vout

    ; STOREP_V at a record's start writes its free flag word: entity 2 is free now
    STOREP_V '1 0 0', e2
    STORE_S "entity 2: ", PARM0
    CALL1   print
    STORE_ENT e2, PARM0
    CALL1   printentity
    ; an entity offset need not be a whole record: 4 bytes before entity 2 reads its flag
    INDIRECT_F int:52, int:0, r
    STORE_S "flag word of e2      ", PARM0
    STORE_F r, PARM1
    CALL2   fout
    ; fields of a free record are read and written as any other
    ADDRESS e2, health, p
    STOREP_F 9, p
    INDIRECT_F e2, health, r
    STORE_S "free e2.health       ", PARM0
    STORE_F r, PARM1
    CALL2   fout

    ; a pointer that is no multiple of 4 writes four bytes across two words
    STOREP_F int:0, int:32
    STOREP_F int:0, int:36
    STOREP_F bits:0x11223344, int:34
    INDIRECT_F e1, health, r
    STORE_S "low half into health ", PARM0
    EQ_E    r, bits:0x33440000, PARM1
    CALL2   fout
    INDIRECT_F e1, origin, r
    STORE_S "high half into x     ", PARM0
    EQ_E    r, bits:0x00001122, PARM1
    CALL2   fout
    RETURN
.end
