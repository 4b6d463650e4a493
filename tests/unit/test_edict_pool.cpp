// The entity pool: records handed out lowest first, released ones reused,
// and the end of the pool.
#include "test_engine_fixture.h"

namespace {

class Pool : public ::testing::Test {
  protected:
    void SetUp() override {
        ProgramWriter w;
        w.Op(OP_DONE);
        w.Main(w.Function("main"));
        w.Op(OP_RETURN, 0);
        w.entity_field_words = 2;
        LoadEngineProgram(w);
    }
    static int Number(const Edict* e) { return ED_RefToNumber(ED_EdictToRef(e)); }
};

TEST_F(Pool, ReleasedRecordsAreReusedLowestFirstAndCleared) {
    for (int i = 1; i <= 5; i++) EXPECT_EQ(Number(ED_Alloc()), i);
    ED_Fields(EDICT_NUM(2))[1].f = 9;
    ED_Release(EDICT_NUM(4));
    ED_Release(EDICT_NUM(2));
    EXPECT_EQ(ED_Fields(EDICT_NUM(2))[1].f, 9.0f) << "releasing keeps the fields";
    Edict* e = ED_Alloc();
    EXPECT_EQ(Number(e), 2);
    EXPECT_EQ(e->free, 0);
    EXPECT_EQ(ED_Fields(e)[1].u, 0u);
    EXPECT_EQ(num_edicts, 6);
    EXPECT_EQ(Number(ED_Alloc()), 4);
    EXPECT_EQ(Number(ED_Alloc()), 6);
    EXPECT_EQ(num_edicts, 7);
}

TEST_F(Pool, AFullPoolHandsOutOnlyReleasedRecords) {
    EDICT_NUM(0)->free = 1;  // the world is never handed out, whatever its flag
    for (int i = 1; i < MAX_EDICTS; i++) ASSERT_EQ(Number(ED_Alloc()), i);
    EXPECT_EQ(num_edicts, MAX_EDICTS);
    ED_Release(EDICT_NUM(200));
    EXPECT_EQ(Number(ED_Alloc()), 200);
    EXPECT_EQ(RunInChild([] { ED_Alloc(); }), (ChildResult{1, "Error:ED_Alloc: no free edicts\n"}));
}

// A pool of 1 to ED_POOL_RECORDS_MAX records is made with the world in use
// and every record reachable; a count outside that is refused, and so is a
// number outside the pool made.
TEST_F(Pool, PoolSizesAndNumbersOutsideThePool) {
    const struct {
        int32_t records;
        const char* refusal;  // null: made
    } cases[] = {
        {0, "Error:ED_CreatePool: a pool of 0 records of 12 bytes is out of range\n"},
        {-1, "Error:ED_CreatePool: a pool of -1 records of 12 bytes is out of range\n"},
        {1, nullptr},
        {ED_POOL_RECORDS_MAX, nullptr},
        {ED_POOL_RECORDS_MAX + 1, "Error:ED_CreatePool: a pool of 16777217 records of 12 bytes is out of range\n"},
    };
    for (const auto& c : cases) {
        const int32_t records = c.records;
        ChildResult r = RunInChild([records] {
            ED_ResetPool();
            edict_pool_records = records;
            ED_CreatePool();
            printf("%d in use, last %u, ", num_edicts, ED_Fields(EDICT_NUM(records - 1))[1].u);
            fflush(stdout);
            EDICT_NUM(records);
        });
        if (c.refusal)
            EXPECT_EQ(r, (ChildResult{1, c.refusal})) << records;
        else
            EXPECT_EQ(r, (ChildResult{1, "1 in use, last 0, Error:EDICT_NUM: bad number " + std::to_string(records) +
                                             "\n"}))
                << records;
    }
    EXPECT_EQ(RunInChild([] { EDICT_NUM(-1); }), (ChildResult{1, "Error:EDICT_NUM: bad number -1\n"}));
}

// The record that a scan of the used range finds, lowest first: what
// ED_Alloc must hand out next (num_edicts when no record there is free).
int ScanLowestFree() {
    for (int i = 1; i < num_edicts; i++)
        if (EDICT_NUM(i)->free) return i;
    return num_edicts;
}

// A large pool, emptied in patterns (every third record, runs, the last one,
// single records behind a word of 64 and across the summary levels) and by
// flag writes that bypass ED_Release (a record made free, and one made in use
// again behind the pool's back): every spawn takes the record the scan finds.
TEST_F(Pool, SpawnTakesTheRecordTheScanFinds) {
    constexpr int kRecords = 300000;
    ED_ResetPool();
    edict_pool_records = kRecords;
    ED_CreatePool();
    for (int i = 1; i < kRecords; i++) ASSERT_EQ(Number(ED_Alloc()), i);
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    auto spawn_checked = [&](int count) {
        for (int k = 0; k < count; k++) {
            int expected = ScanLowestFree();
            if (expected == kRecords) return;
            ASSERT_EQ(Number(ED_Alloc()), expected) << "spawn " << k;
        }
    };
    for (int i = 3; i < kRecords; i += 3) ED_Release(EDICT_NUM(i));
    spawn_checked(1000);
    for (int i = 70000; i < 70100; i++) ED_Release(EDICT_NUM(i));
    for (int i : {kRecords - 1, 64, 63, 4096, 4095, 262144, 262143, 1}) ED_Release(EDICT_NUM(i));
    spawn_checked(1200);
    for (int round = 0; round < 2000; round++) {
        int n = 1 + static_cast<int>(next() % (kRecords - 1));
        switch (next() % 4) {
        case 0: ED_Release(EDICT_NUM(n)); break;
        case 1:
            EDICT_NUM(n)->free = 7;  // a vector store's way: the write, then the note
            ED_NotePoolWrite(ED_NumberToRef(n), 12);
            break;
        case 2: EDICT_NUM(n)->free = 0; break;  // in use again without ED_Alloc
        default: spawn_checked(1 + static_cast<int>(next() % 3));
        }
    }
    std::vector<int> free_records;  // spawns free nothing: the rest go lowest first
    for (int i = 1; i < kRecords; i++)
        if (EDICT_NUM(i)->free) free_records.push_back(i);
    for (int n : free_records) ASSERT_EQ(Number(ED_Alloc()), n);
    EXPECT_EQ(RunInChild([] { ED_Alloc(); }), (ChildResult{1, "Error:ED_Alloc: no free edicts\n"}));
}

}  // namespace
