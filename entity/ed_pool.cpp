// entity/ed_pool.cpp: the pool of entity records (MAX_EDICTS in progsvm): creation,
// handing records out, releasing them, and the checked number conversion.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "entity/edict.h"
#include "host/host.h"

uint8_t* edict_pool;
int32_t edict_pool_records = MAX_EDICTS;
int32_t num_edicts;

namespace {

// The records that may be free: one bit per record in level 0, and in each
// level above one bit per word of the level below, set while that word has
// a bit set. Every write that can make a free flag non-zero sets its
// record's bit (ED_NoteFlagWrite); ED_Alloc takes the lowest bit, reads the
// flag and drops the bit of a record found in use, so each bit costs one
// look and a spawn costs a few words per level, not a scan of the pool.
std::vector<std::vector<uint64_t>> maybe_free;

// Sets up empty levels for [records] records; the top level is one word.
void ResetMaybeFree(int32_t records) {
    maybe_free.clear();
    size_t bits = static_cast<size_t>(records);
    do {
        size_t words = (bits + 63) / 64;
        maybe_free.emplace_back(words, 0);
        bits = words;
    } while (bits > 1);
}

// Sets the bit of record [n] at every level.
void SetMaybeFree(size_t n) {
    for (std::vector<uint64_t>& level : maybe_free) {
        uint64_t& word = level[n / 64];
        bool was_empty = word == 0;
        word |= uint64_t{1} << (n % 64);
        if (!was_empty) return;
        n /= 64;
    }
}

// Clears the bit of record [n], and a parent's bit when its word empties.
void ClearMaybeFree(size_t n) {
    for (std::vector<uint64_t>& level : maybe_free) {
        uint64_t& word = level[n / 64];
        word &= ~(uint64_t{1} << (n % 64));
        if (word != 0) return;
        n /= 64;
    }
}

// The lowest record whose bit is set, or -1 when none is.
int64_t LowestMaybeFree() {
    if (maybe_free.empty() || maybe_free.back()[0] == 0) return -1;
    size_t n = 0;
    for (size_t k = maybe_free.size(); k-- > 0;)
        n = n * 64 + static_cast<size_t>(__builtin_ctzll(maybe_free[k][n]));
    return static_cast<int64_t>(n);
}

}  // namespace

// Allocates the zero-filled pool once the record size is known; the loader
// has kept a pool of MAX_EDICTS records within 32 bits, a tool that sets
// another count has checked it with ED_PoolFits.
void ED_CreatePool() {
    if (edict_pool_records < 1 || edict_pool_records > ED_POOL_RECORDS_MAX ||
        !ED_PoolFits(edict_pool_records, progs.edict_size))
        FatalError("ED_CreatePool: a pool of %d records of %d bytes is out of range", edict_pool_records,
                   progs.edict_size);
    progs.edict_area_bytes = edict_pool_records * progs.edict_size;
    free(edict_pool);
    edict_pool = static_cast<uint8_t*>(calloc(1, static_cast<size_t>(progs.edict_area_bytes)));
    if (!edict_pool) FatalError("ED_CreatePool: cannot allocate %d bytes for the entity pool", progs.edict_area_bytes);
    ResetMaybeFree(edict_pool_records);
    num_edicts = 1;
}

// Frees the pool, leaves no record in use and empties the token buffer.
void ED_ResetPool() {
    free(edict_pool);
    edict_pool = nullptr;
    edict_pool_records = MAX_EDICTS;
    num_edicts = 0;
    maybe_free.clear();
    token_buffer[0] = '\0';
}

// Sets every field word of [e] to 0 and marks it in use.
void ED_ClearEntity(Edict* e) {
    memset(e, 0, static_cast<size_t>(progs.edict_size));
}

// Hands out the lowest-numbered free record above the world, or a new one:
// the record a scan from record 1 up would find; null when every record is
// in use and the pool has no record left to add.
Edict* ED_TryAlloc() {
    for (int64_t i; (i = LowestMaybeFree()) >= 0;) {
        ClearMaybeFree(static_cast<size_t>(i));
        Edict* e = EDICT_NUM(static_cast<int32_t>(i));
        if (e->free) {
            ED_ClearEntity(e);
            return e;
        }
    }
    if (num_edicts == edict_pool_records) return nullptr;
    Edict* e = EDICT_NUM(num_edicts++);
    ED_ClearEntity(e);
    return e;
}

// ED_TryAlloc, refusing a full pool.
Edict* ED_Alloc() {
    Edict* e = ED_TryAlloc();
    if (!e) FatalError("ED_Alloc: no free edicts");
    return e;
}

// Marks [e] free; its field words keep their values.
void ED_Release(Edict* e) {
    e->free = 1;
    ED_NoteFlagWrite(ED_RefToNumber(ED_EdictToRef(e)));
}

// Notes that the free flag of record [number] may have been written. Only
// records 1 to num_edicts - 1 count: the world is never handed out, and a
// record beyond the used range is cleared when ED_Alloc first takes it.
void ED_NoteFlagWrite(int32_t number) {
    if (number >= 1 && number < num_edicts) SetMaybeFree(static_cast<size_t>(number));
}

// Notes the flags that [bytes] pool bytes written from byte [at] on may
// have reached: those of the records that the run starts and ends in.
void ED_NotePoolWrite(int32_t at, int32_t bytes) {
    int32_t first = at / progs.edict_size;
    int32_t last = (at + bytes - 1) / progs.edict_size;
    for (int32_t n = first; n <= last; n++) ED_NoteFlagWrite(n);
}

// The record of entity [number]; a number outside the pool ends the run.
Edict* EDICT_NUM(int32_t number) {
    // One unsigned comparison covers both ends: the count is at least 1.
    if (static_cast<uint32_t>(number) >= static_cast<uint32_t>(edict_pool_records)) FatalError("EDICT_NUM: bad number %i", number);
    return reinterpret_cast<Edict*>(edict_pool + static_cast<size_t>(number) * progs.edict_size);
}
