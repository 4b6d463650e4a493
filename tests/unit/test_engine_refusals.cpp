// Reads refused at run time leave their destination as it was: INDIRECT_V
// with an entity reference below the pool or at and past its end ends the
// run with the out-of-bounds message and writes none of its three words.
#include "test_engine_fixture.h"

namespace {

enum : uint16_t { G_ENTITY = 50, G_FIELD = 51, G_DEST = 52 };

// The destination words, printed by the child's exit handler once the
// refusal has ended it.
void PrintDestination() {
    printf("destination %g %g %g\n", static_cast<double>(progs.globals[G_DEST].f),
           static_cast<double>(progs.globals[G_DEST + 1].f), static_cast<double>(progs.globals[G_DEST + 2].f));
}

TEST(EngineRefusals, IndirectVectorOutsideThePoolWritesNothing) {
    ProgramWriter w;
    w.Op(OP_DONE);
    w.entity_field_words = 6;  // records of 28 bytes, a pool of 7168
    w.FieldDef(TYPE_VOID, 0, "");
    w.FieldDef(TYPE_VECTOR, 0, "origin");
    w.GlobalDef(TYPE_ENTITY, G_ENTITY, "e");
    w.GlobalDef(TYPE_FIELD, G_FIELD, "f");
    w.GlobalDef(TYPE_VECTOR, G_DEST, "v");
    int32_t main = w.Function("main");
    w.Op(OP_INDIRECT_V, G_ENTITY, G_FIELD, G_DEST);
    w.Op(OP_RETURN, 0);
    w.Main(main);
    for (int32_t entity : {-28, -1, -7168, INT32_MIN, 7168, 7168 + 28, INT32_MAX}) {
        w.SetInt(G_ENTITY, entity);
        w.SetInt(G_FIELD, 0);
        w.SetFloat(G_DEST, 1);
        w.SetFloat(G_DEST + 1, 2);
        w.SetFloat(G_DEST + 2, 3);
        LoadEngineProgram(w);
        ASSERT_EQ(progs.edict_area_bytes, 7168);
        ChildResult r = RunInChild([main] {
            atexit(PrintDestination);
            PR_ExecuteProgram(main);
        });
        EXPECT_EQ(r.status, 1) << entity;
        const std::string tail = "Progs attempted to read an out of bounds edict number\n\n"
                                 "Error:Program error\n"
                                 "destination 1 2 3\n";
        bool ends_so = r.output.size() > tail.size() &&
                       r.output.compare(r.output.size() - tail.size(), tail.size(), tail) == 0;
        EXPECT_TRUE(ends_so) << entity << ":\n" << r.output;
    }
}

// STOREP into a record's first word, the engine's own, is refused at each of
// its four byte offsets, not only the aligned one; the field behind it
// (offset 4) is written.
TEST(EngineRefusals, StoreThroughAPointerIntoTheEngineWordAtEveryByte) {
    ProgramWriter w;
    w.Op(OP_DONE);
    w.entity_field_words = 6;  // records of 28 bytes
    w.FieldDef(TYPE_VOID, 0, "");
    w.FieldDef(TYPE_FLOAT, 0, "health");
    w.GlobalDef(TYPE_POINTER, G_ENTITY, "p");
    w.GlobalDef(TYPE_FLOAT, G_FIELD, "value");
    int32_t main = w.Function("main");
    w.Op(OP_STOREP_F, G_FIELD, G_ENTITY);
    w.Op(OP_RETURN, 0);
    w.Main(main);
    w.SetFloat(G_FIELD, 1);
    for (int32_t offset = 0; offset <= 4; offset++) {
        w.SetInt(G_ENTITY, 2 * 28 + offset);
        LoadEngineProgram(w);
        ChildResult r = RunInChild([main] { PR_ExecuteProgram(main); });
        const std::string tail = "Progs attempted to write to an engine edict field\n\nError:Program error\n";
        bool refused = r.output.size() > tail.size() &&
                       r.output.compare(r.output.size() - tail.size(), tail.size(), tail) == 0;
        EXPECT_EQ(r.status, offset < 4 ? 1 : 0) << offset << ":\n" << r.output;
        EXPECT_EQ(refused, offset < 4) << offset << ":\n" << r.output;
    }
}

}  // namespace
