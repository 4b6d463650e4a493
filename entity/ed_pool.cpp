// entity/ed_pool.cpp: the pool of entity records (MAX_EDICTS in progsvm): creation,
// handing records out, releasing them, and the checked number conversion.
#include <cstdlib>
#include <cstring>

#include "entity/edict.h"
#include "host/host.h"

uint8_t* edict_pool;
int32_t edict_pool_records = MAX_EDICTS;
int32_t num_edicts;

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
    num_edicts = 1;
}

// Frees the pool, leaves no record in use and empties the token buffer.
void ED_ResetPool() {
    free(edict_pool);
    edict_pool = nullptr;
    edict_pool_records = MAX_EDICTS;
    num_edicts = 0;
    token_buffer[0] = '\0';
}

// Sets every field word of [e] to 0 and marks it in use.
void ED_ClearEntity(Edict* e) {
    memset(e, 0, static_cast<size_t>(progs.edict_size));
}

// Hands out the lowest-numbered free record above the world, or a new one.
Edict* ED_Alloc() {
    for (int32_t i = 1; i < num_edicts; i++) {
        Edict* e = EDICT_NUM(i);
        if (e->free) {
            ED_ClearEntity(e);
            return e;
        }
    }
    if (num_edicts == edict_pool_records) FatalError("ED_Alloc: no free edicts");
    Edict* e = EDICT_NUM(num_edicts++);
    ED_ClearEntity(e);
    return e;
}

// Marks [e] free; its field words keep their values.
void ED_Release(Edict* e) { e->free = 1; }

// The record of entity [number]; a number outside the pool ends the run.
Edict* EDICT_NUM(int32_t number) {
    // One unsigned comparison covers both ends: the count is at least 1.
    if (static_cast<uint32_t>(number) >= static_cast<uint32_t>(edict_pool_records)) FatalError("EDICT_NUM: bad number %i", number);
    return reinterpret_cast<Edict*>(edict_pool + static_cast<size_t>(number) * progs.edict_size);
}
