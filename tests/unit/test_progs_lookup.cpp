// The five definition lookups over a loaded program: the first match wins,
// offsets match by equality only, names match exactly, a miss is null.
#include "test_engine_fixture.h"

namespace {

ProgramWriter LookupProgram() {
    ProgramWriter w;
    w.Op(OP_DONE);
    w.Main(w.Function("main"));  // function 1; function 0 has the empty name
    w.Op(OP_RETURN, 0);
    w.Function("main");          // function 2: a later namesake
    w.Op(OP_RETURN, 0);
    w.GlobalDef(TYPE_VECTOR, 50, "origin");  // global definition 0: words 50..52
    w.GlobalDef(TYPE_FLOAT, 55, "speed");    // 1
    w.GlobalDef(TYPE_FLOAT, 55, "speed2");   // 2: same offset as 1
    w.GlobalDef(TYPE_FLOAT, 56, "speed");    // 3: same name as 1
    w.GlobalDef(TYPE_FLOAT, 57, "");         // 4: the empty name
    w.entity_field_words = 4;
    w.FieldDef(TYPE_FLOAT, 1, "health");     // field definition 0
    w.FieldDef(TYPE_FLOAT, 1, "hp");         // 1: same offset
    w.FieldDef(TYPE_FLOAT, 2, "health");     // 2: same name
    return w;
}

class Lookup : public ::testing::Test {
  protected:
    void SetUp() override { LoadEngineProgram(LookupProgram()); }
    // Index of [d] in [defs], or -1 for null.
    static int Index(const Definition* d, const Definition* defs) { return d ? static_cast<int>(d - defs) : -1; }
    int Global(const Definition* d) { return Index(d, progs.pr_globaldefs); }
    int Field(const Definition* d) { return Index(d, progs.pr_fielddefs); }
};

TEST_F(Lookup, ByOffset) {
    const struct {
        int32_t offset;
        int global;  // expected global definition, -1 for none
    } globals[] = {
        {50, 0},  {51, -1}, {52, -1},  // a vector is found by its first word only
        {55, 1},  {56, 3},  {54, -1},  // the earlier of two with one offset
        {-1, -1}, {65536 + 55, -1}, {INT32_MIN, -1},
    };
    for (const auto& c : globals) EXPECT_EQ(Global(PR_GlobalAtOffset(c.offset)), c.global) << c.offset;
    EXPECT_EQ(Field(PR_FieldAtOffset(1)), 0);
    EXPECT_EQ(Field(PR_FieldAtOffset(2)), 2);
    EXPECT_EQ(Field(PR_FieldAtOffset(3)), -1);
    EXPECT_EQ(Field(PR_FieldAtOffset(65536 + 1)), -1);
}

TEST_F(Lookup, ByName) {
    const struct {
        const char* name;
        int global;
    } globals[] = {
        {"speed", 1}, {"speed2", 2}, {"Speed", -1}, {"spee", -1}, {"speed22", -1}, {"", 4}, {"origin", 0},
    };
    for (const auto& c : globals) EXPECT_EQ(Global(PR_GlobalByName(c.name)), c.global) << c.name;
    EXPECT_EQ(Field(PR_FieldByName("health")), 0);
    EXPECT_EQ(Field(PR_FieldByName("HEALTH")), -1);
    EXPECT_EQ(Field(PR_FieldByName("")), -1);
    EXPECT_EQ(PR_FunctionByName("main"), &progs.functions[1]);
    EXPECT_EQ(PR_FunctionByName(""), &progs.functions[0]) << "the walk starts at function 0";
    EXPECT_EQ(PR_FunctionByName("mai"), nullptr);
}

}  // namespace
