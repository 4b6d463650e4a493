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

}  // namespace
