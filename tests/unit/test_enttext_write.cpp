// The writing side of the entity text format, in the test process: which
// fields and globals are written and how, and that the readers take back
// what the writers write.
#include "test_enttext_fixture.h"

namespace {

// What [write] writes for [e].
std::string Written(void (*write)(FILE*, const Edict*), const Edict* e) { return CAPTURE_OUTPUT(write(stdout, e)); }

// What the globals writer writes.
std::string WrittenGlobals() { return CAPTURE_OUTPUT(ED_WriteGlobalValues(stdout)); }

// Fills [e] with a value in every kind of field the fixture has.
void FillRecord(Edict* e) {
    PR_Word* f = ED_Fields(e);
    f[F_CLASSNAME].i = PR_NewRuntimeText("monster", TEXT_FIXED);
    f[F_HEALTH].f = 5;
    f[F_ANGLES + 1].f = 90;
    f[F_OWNER].i = 2 * progs.edict_size;
    f[F_GOAL].i = F_ORIGIN;
    f[F_THINK].i = 2;
    f[F_ORIGIN + 2].u = 0x80000000u;  // negative zero: a word that is not zero
}

TEST_F(EntText, WriteEntityOfAFreeRecordIsAnEmptyBlock) {
    Edict* e = ED_Alloc();
    FillRecord(e);
    ED_Release(e);
    EXPECT_EQ(Written(ED_WriteEntity, e), "{\n}\n");
}

TEST_F(EntText, WriteEntityShowsNonZeroNamedFieldsInTableOrder) {
    Edict* e = ED_Alloc();
    EXPECT_EQ(Written(ED_WriteEntity, e), "{\n}\n") << "a record in use with all fields zero";
    FillRecord(e);
    ED_Fields(e)[F_PTR].i = 12;
    ED_Fields(e)[F_ODD].i = 1;
    // Definition 0 (offset 0, like classname) is never written, nor are
    // angles_x/_y/_z, nor the zero light_lev and angle.
    EXPECT_EQ(Written(ED_WriteEntity, e),
              "{\n"
              "\"classname\" \"monster\"\n"
              "\"health\" \"5.000000\"\n"
              "\"angles\" \"0.000000 90.000000 0.000000\"\n"
              "\"owner\" \"2\"\n"
              "\"goal\" \"origin\"\n"
              "\"think\" \"monster\"\n"
              "\"origin\" \"0.000000 0.000000 -0.000000\"\n"
              "\"ptr\" \"bad type 7\"\n"
              "\"odd\" \"bad type 9\"\n"
              "}\n");
}

TEST_F(EntText, WriteGlobalValuesWritesSavedStringsFloatsAndEntitiesEvenWhenZero) {
    EXPECT_EQ(WrittenGlobals(),
              "{\n"
              "\"savefloat\" \"0.000000\"\n"
              "\"savestr\" \"\"\n"
              "\"saveent\" \"0\"\n"
              "}\n");
    PR_Word* g = progs.globals;
    g[G_SAVEFLOAT].f = -2.25f;
    g[G_SAVESTR].i = PR_NewRuntimeText("a b", TEXT_FIXED);
    g[G_SAVEENT].i = 7 * progs.edict_size;
    g[G_SAVEVEC].f = 1;
    g[G_SAVEFLD].i = F_HEALTH;
    g[G_SAVEFNC].i = 1;
    g[G_PLAIN].f = 3;
    EXPECT_EQ(WrittenGlobals(),
              "{\n"
              "\"savefloat\" \"-2.250000\"\n"
              "\"savestr\" \"a b\"\n"
              "\"saveent\" \"7\"\n"
              "}\n");
}

// Reads back a block that a writer wrote, opening brace included.
const char* AfterOpeningBrace(const std::string& block) {
    const char* p = PR_NextToken(block.c_str());
    EXPECT_STREQ(token_buffer, "{");
    return p;
}

TEST_F(EntText, WrittenEntityReadsBackToTheSameWords) {
    Edict* e = ED_Alloc();
    FillRecord(e);
    PR_Word* f = ED_Fields(e);
    f[F_HEALTH].f = -0.125f;
    f[F_ANGLES].f = 1e6f;
    f[F_LIGHT_LEV].f = 300;
    f[F_OWNER].i = 255 * progs.edict_size;
    f[F_CLASSNAME].i = PR_NewRuntimeText("back\\slash and blanks", TEXT_FIXED);
    std::string block = Written(ED_WriteEntity, e);

    Edict* copy = ED_Alloc();
    std::string out = CAPTURE_OUTPUT(ED_ParseEdict(AfterOpeningBrace(block), copy));
    EXPECT_EQ(out, "");
    EXPECT_EQ(copy->free, 0);
    PR_Word* c = ED_Fields(copy);
    for (int w = 0; w < FIELD_WORDS; w++) {
        if (w == F_CLASSNAME) continue;
        EXPECT_EQ(c[w].u, f[w].u) << "field word " << w;
    }
    // A backslash that is not followed by 'n' comes back as one backslash
    // with the next byte dropped: only texts without backslashes, quotes
    // and line ends make the trip unchanged.
    EXPECT_STREQ(PR_StringText(c[F_CLASSNAME].i), "back\\lash and blanks");
}

TEST_F(EntText, WrittenGlobalsReadBackToTheSameValues) {
    PR_Word* g = progs.globals;
    g[G_SAVEFLOAT].f = 12345.5f;
    g[G_SAVESTR].i = PR_NewRuntimeText("saved text\nover two lines", TEXT_FIXED);
    g[G_SAVEENT].i = 3 * progs.edict_size;
    std::string block = WrittenGlobals();
    g[G_SAVEFLOAT].f = 0;
    g[G_SAVESTR].i = 0;
    g[G_SAVEENT].i = 0;

    ED_ParseGlobals(AfterOpeningBrace(block));
    EXPECT_EQ(g[G_SAVEFLOAT].f, 12345.5f);
    EXPECT_STREQ(PR_StringText(g[G_SAVESTR].i), "saved text\nover two lines") << "a line end survives";
    EXPECT_EQ(g[G_SAVEENT].i, 3 * progs.edict_size);
}

}  // namespace
