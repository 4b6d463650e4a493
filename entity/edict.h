// entity/edict.h: the entity pool, the text forms of values, entity dumps
// and the entity text format.
#pragma once

#include <cstdint>
#include <cstdio>

#include "progs/progs.h"

constexpr int32_t MAX_EDICTS = 256;  // records of the pool as progsvm has it

// The most records a tool may ask for; the pool's bytes, records times the
// record size, must also stay within a signed 32-bit word, so that every
// entity reference and pointer does (ED_PoolFits).
constexpr int32_t ED_POOL_RECORDS_MAX = 1 << 24;
constexpr int64_t ED_POOL_BYTES_MAX = 0x7FFFFFFF;

// One entity record: the free flag, then entity_field_words field words.
struct __attribute__((packed)) Edict {
    int32_t free;  // 0 in use, any other value free; releasing writes 1
};

extern uint8_t* edict_pool;          // edict_pool_records records of edict_size bytes
extern int32_t edict_pool_records;   // records of the pool: MAX_EDICTS unless a tool sets it before ED_CreatePool
extern int32_t num_edicts;           // records 0..num_edicts-1 have been in use

// True when a pool of [records] records of [record_bytes] bytes stays within ED_POOL_BYTES_MAX.
inline bool ED_PoolFits(int64_t records, int64_t record_bytes) { return records * record_bytes <= ED_POOL_BYTES_MAX; }

// The field words of [e]; field f is word f.
inline PR_Word* ED_Fields(Edict* e) { return reinterpret_cast<PR_Word*>(e + 1); }
inline const PR_Word* ED_Fields(const Edict* e) { return reinterpret_cast<const PR_Word*>(e + 1); }

// Allocates the zero-filled pool of edict_pool_records records of the loaded
// program's record size and sets progs.edict_area_bytes to its size.
void ED_CreatePool();
// Frees the pool, forgets the token read last and sets the pool's records
// back to MAX_EDICTS: the entity state of process start (fuzz and test
// builds, between two programs).
void ED_ResetPool();
// The lowest free record, cleared and in use; refuses a full pool
// ("no free edicts"). ED_TryAlloc gives null for a full pool instead.
Edict* ED_Alloc();
Edict* ED_TryAlloc();
void ED_ClearEntity(Edict* e);
void ED_Release(Edict* e);
// Every write of a free flag other than ED_Release and ED_Alloc's own tells
// the pool with one of these, so that ED_Alloc still finds the lowest free
// record: [number]'s flag, or the flags that a write of [bytes] bytes from
// pool byte [at] on may have reached.
void ED_NoteFlagWrite(int32_t number);
void ED_NotePoolWrite(int32_t at, int32_t bytes);

inline Edict* ED_RefToEdict(int32_t ref) { return reinterpret_cast<Edict*>(edict_pool + ref); }
inline int32_t ED_EdictToRef(const Edict* e) {
    return static_cast<int32_t>(reinterpret_cast<const uint8_t*>(e) - edict_pool);
}
inline int32_t ED_RefToNumber(int32_t ref) { return ref / progs.edict_size; }
inline int32_t ED_NumberToRef(int32_t number) { return number * progs.edict_size; }
Edict* EDICT_NUM(int32_t number);  // refuses a number outside 0..edict_pool_records-1

// Text forms of the value of [type] held at [value].
const char* PR_ValueText(unsigned type, const PR_Word* value);
const char* PR_PlainValueText(unsigned type, const PR_Word* value);

// The value of field definition [d] in [e] as dumps and the entity writer
// show it, or null when they skip it: a name whose second-to-last character
// is '_' (the parts of a vector field), or value words that are all zero.
const PR_Word* ED_ShownFieldValue(const Edict* e, const Definition& d);

void ED_PrintEntity(const Edict* e);
void ED_PrintEntityNumber(int32_t number);
void ED_PrintAllEntities();

// Entity text format.
constexpr int TOKEN_BUFFER_SIZE = 1024;
extern char token_buffer[TOKEN_BUFFER_SIZE];
const char* PR_NextToken(const char* position);
char* ED_CopyEscapedString(const char* text);
int ED_ParseFieldValue(PR_Word* base, const Definition* def, const char* text);
const char* ED_ParseEdict(const char* position, Edict* e);
void ED_ParseGlobals(const char* position);
void ED_LoadFromFile(const char* text);
void ED_WriteEntity(FILE* stream, const Edict* e);
void ED_WriteGlobalValues(FILE* stream);
