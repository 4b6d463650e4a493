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

}  // namespace
