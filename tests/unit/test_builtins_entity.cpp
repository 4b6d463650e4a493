// The entity and error builtins called directly: spawn, remove, find and
// next entity over the pool, copy, the entity text, the dumps, the two
// error reports, and the refusal of references that address no record.
#include "test_builtins_fixture.h"

namespace {

// Each test gets a new fixture object, so t starts empty and SetUp fills it with the references of
// the program it has just loaded.
class Entities : public ::testing::Test {
  protected:
    std::vector<int32_t> t;  // fixture texts: monster, Monster, light, empty
    void SetUp() override { LoadBuiltinProgram(BuiltinProgram({"monster", "Monster", "light", ""}, &t)); }
    void TearDown() override { PR_ResetRuntimeTexts(); }
    // Indexes into t; the order has to follow the list of names in SetUp, so that t[LIGHT] is the
    // reference of "light".
    enum { MONSTER, MONSTER_CAPS, LIGHT, EMPTY_TEXT };

    int32_t Spawn() { return CallRefs(PF_Spawn, {}); }
    // Points into the live record, so tests can read and set fields behind the builtins' back,
    // even in a released record.
    PR_Word* Fields(int32_t ref) { return ED_Fields(ED_RefToEdict(ref)); }
    // PF_Find from [start] on the classname field for [text].
    int32_t Find(int32_t start, int32_t text, int32_t field = BF_CLASSNAME) {
        // The builtin takes the field before the text, the other way round from this helper's own
        // parameters.
        return CallRefs(PF_Find, {start, field, text});
    }
    int32_t Next(int32_t ref) { return CallRefs(PF_NextEntity, {ref}); }
    int32_t Ref(int n) { return ED_NumberToRef(n); }
};

// The world is record 0 and counts in num_edicts, so two spawns make it 3. A reused record leaves
// the count alone.
TEST_F(Entities, SpawnHandsOutRecordsInOrderAndReusesReleasedOnes) {
    EXPECT_EQ(Spawn(), Ref(1));
    EXPECT_EQ(Spawn(), Ref(2));
    EXPECT_EQ(num_edicts, 3);
    Fields(Ref(1))[BF_HEALTH].f = 9.0f;
    CallRefs(PF_Remove, {Ref(1)});
    EXPECT_NE(ED_RefToEdict(Ref(1))->free, 0);
    EXPECT_EQ(Fields(Ref(1))[BF_HEALTH].f, 9.0f) << "releasing keeps the fields";
    EXPECT_EQ(Spawn(), Ref(1));
    // The clearing happens at spawn, not at release: the 9.0 was still there one step earlier.
    EXPECT_EQ(Fields(Ref(1))[BF_HEALTH].f, 0.0f);
    EXPECT_EQ(num_edicts, 3);
}

// The direct entry of spawn refuses a full pool, leaving it as it was, where
// the builtin ends the run.
TEST_F(Entities, SpawnOfAFullPoolIsRefused) {
    while (num_edicts < edict_pool_records) Spawn();
    CallRefs(PF_Remove, {Ref(5)});
    EXPECT_EQ(PF_SpawnOf(), Ref(5));
    EXPECT_EQ(PF_SpawnOf(), PF_REFUSED);
    EXPECT_EQ(num_edicts, edict_pool_records);
    EXPECT_EXIT_PRINTING(Spawn(), 1, "Error:ED_Alloc: no free edicts\n$");
}

TEST_F(Entities, RemoveTwiceAndRemovingTheWorld) {
    int32_t e = Spawn();
    // Set after the spawn, which writes its own result to this word; a marker set before it would
    // be lost.
    PF_Return()->i = 777;
    CallRefs(PF_Remove, {e});
    CallRefs(PF_Remove, {e});
    EXPECT_EQ(ED_RefToEdict(e)->free, 1);
    // Reference 0 is a valid record for remove, so the world gets marked free like another record.
    // The spawns below show that the search for a released record still begins at 1.
    CallRefs(PF_Remove, {0});
    EXPECT_EQ(ED_RefToEdict(0)->free, 1);
    EXPECT_EQ(PF_Return()->i, 777) << "no result is written";
    EXPECT_EQ(Spawn(), Ref(1)) << "the released record, never the world";
    EXPECT_EQ(Spawn(), Ref(2));
}

TEST_F(Entities, ReferencesThatAddressNoRecordAreRefused) {
    int32_t size = progs.edict_size;
    // Covers a reference before the pool, some inside it that are not at the start of a record (1
    // and size + 4), the first byte past its end, and the extremes of the type.
    int32_t bad[] = {-size, -1, 1, size + 4, progs.edict_area_bytes, progs.edict_area_bytes + size, INT32_MIN,
                     INT32_MAX};
    for (int32_t ref : bad) {
        std::string n = std::to_string(ref);
        EXPECT_PROGRAM_ERROR(CallRefs(PF_Remove, {ref}), "PF_Remove: bad entity reference " + n);
        // The world, 0, fills the other place, so the refusal can come only from the bad
        // reference, first as source and then as destination.
        EXPECT_PROGRAM_ERROR(CallRefs(PF_CopyEntity, {ref, 0}), "PF_CopyEntity: bad entity reference " + n);
        EXPECT_PROGRAM_ERROR(CallRefs(PF_CopyEntity, {0, ref}), "PF_CopyEntity: bad entity reference " + n);
    }
    // The last record of the pool is a record like any other.
    CallRefs(PF_Remove, {Ref(MAX_EDICTS - 1)});
    EXPECT_EQ(ED_RefToEdict(Ref(MAX_EDICTS - 1))->free, 1);
}

// Records 1..6: monster, Monster, monster (free), light, field holding no
// text, monster.
class FindScan : public Entities {
  protected:
    // The base SetUp must run first: it loads the program and fills t, which the class list below
    // reads.
    void SetUp() override {
        Entities::SetUp();
        int32_t classes[] = {t[MONSTER], t[MONSTER_CAPS], t[MONSTER], t[LIGHT], -12345, t[MONSTER]};
        // Spawns come in number order, so entry k of the list lands in record k + 1.
        for (int32_t c : classes) Fields(Spawn())[BF_CLASSNAME].i = c;
        // Released only after all six spawns, since an earlier release would let the next spawn
        // take number 3 again. The record keeps its monster text, so a search can pass over it
        // only by its free mark.
        CallRefs(PF_Remove, {Ref(3)});
    }
};

// From record 1 the search for monster passes 2 (other case), 3 (free), 4 (light) and 5 (no text)
// and stops at 6. A result of 0 means that nothing was found.
TEST_F(FindScan, FindsTheNextRecordInUseWithTheExactText) {
    struct {
        int32_t start;
        int text;
        int32_t expected;
    } cases[] = {
        {0, MONSTER, Ref(1)},       // from the world: record 1 first
        {Ref(1), MONSTER, Ref(6)},  // never the start record; free 3 skipped; 5 holds no text
        {Ref(6), MONSTER, 0},       // the last record below num_edicts: 0 at once
        {0, MONSTER_CAPS, Ref(2)},  // case matters
        {0, LIGHT, Ref(4)},
        {Ref(4), LIGHT, 0},
        {Ref(1) + 1, MONSTER, Ref(6)},  // the start is a number, truncated
        {-Ref(1), MONSTER, Ref(1)},     // start number -1 looks at the world, which holds the empty text
        {Ref(200), MONSTER, 0},         // beyond num_edicts
    };
    for (auto& c : cases)
        EXPECT_EQ(Find(c.start, t[c.text]), c.expected) << "start " << c.start << " text " << TextOf(t[c.text]);
    // The empty text matches a field that holds reference 0, the empty first text.
    EXPECT_EQ(Find(0, t[EMPTY_TEXT], BF_TARGET), Ref(1));
    // Record 1 would match too, as the search from 0 above shows, so 0 here is the world's own
    // reference and not the sign for nothing found.
    EXPECT_EQ(Find(-Ref(1), t[EMPTY_TEXT], BF_TARGET), 0) << "the world matches from number -1";
}

TEST_F(FindScan, RefusesABadSearchTextAndABadField) {
    EXPECT_PROGRAM_ERROR(Find(0, -3), "PF_Find: bad search string");
    EXPECT_PROGRAM_ERROR(Find(0, PR_RUNTIME_REF_BASE + 99999), "PF_Find: bad search string");
    EXPECT_PROGRAM_ERROR(Find(0, t[MONSTER], -1), "PF_Find: bad field -1");
    // Field words run from 0 to BF_FIELD_WORDS - 1, so this is the first index past the end.
    EXPECT_PROGRAM_ERROR(Find(0, t[MONSTER], BF_FIELD_WORDS), "PF_Find: bad field 3");
    // Record 6 is the last one in use, so there is nothing left to compare; the field is refused
    // all the same, which means the check does not depend on the scan reaching a record.
    EXPECT_PROGRAM_ERROR(Find(Ref(6), t[MONSTER], 1000000), "PF_Find: bad field 1000000");
}

TEST_F(FindScan, AStartBelowNumberMinusOneEndsTheRun) {
    // The scan begins one past the start number: -2 leads to record -1, which ends the process,
    // while -1 leads to the world and is accepted.
    EXPECT_EXIT_PRINTING(Find(-2 * progs.edict_size, t[MONSTER]), 1, "^Error:EDICT_NUM: bad number -1\n$");
    EXPECT_EXIT_PRINTING(Next(-2 * progs.edict_size), 1, "^Error:EDICT_NUM: bad number -1\n$");
}

TEST_F(FindScan, NextEntityWalksTheRecordsInUse) {
    std::vector<int32_t> walk;
    // The loop ends on reference 0. Record 3 is missing because it is free; record 5 is present
    // although its classname holds no text, as this walk does not depend on the fields.
    for (int32_t e = Next(0); e != 0; e = Next(e)) walk.push_back(e);
    EXPECT_EQ(walk, (std::vector<int32_t>{Ref(1), Ref(2), Ref(4), Ref(5), Ref(6)}));
    EXPECT_EQ(Next(Ref(6)), 0);
    EXPECT_EQ(Next(Ref(100)), 0) << "records from num_edicts on are never returned";
    EXPECT_EQ(Next(-Ref(1)), 0) << "from number -1 the world comes first";
}

TEST_F(Entities, CopyEntityCopiesTheWholeRecord) {
    int32_t a = Spawn(), b = Spawn();
    Fields(a)[BF_CLASSNAME].i = t[LIGHT];
    Fields(a)[BF_HEALTH].f = 3.5f;
    Fields(a)[BF_TARGET].i = t[MONSTER];
    CallRefs(PF_CopyEntity, {a, b});
    // The comparison spans edict_size bytes from the start of the record, so it takes in the free
    // mark as well as the field words.
    EXPECT_EQ(memcmp(ED_RefToEdict(a), ED_RefToEdict(b), progs.edict_size), 0);
    // From a free record: the destination becomes free.
    CallRefs(PF_Remove, {a});
    // A released source is not refused; its free mark travels with the other bytes, and b, in use
    // until now, ends up free.
    CallRefs(PF_CopyEntity, {a, b});
    EXPECT_EQ(ED_RefToEdict(b)->free, 1);
    // Onto itself: nothing changes.
    std::vector<uint8_t> before(progs.edict_size);
    // The snapshot is taken while a is released, so the free mark is part of what must survive the
    // copy onto itself.
    memcpy(before.data(), ED_RefToEdict(a), progs.edict_size);
    CallRefs(PF_CopyEntity, {a, a});
    EXPECT_EQ(memcmp(before.data(), ED_RefToEdict(a), progs.edict_size), 0);
}

TEST_F(Entities, EntityToTextNamesTheNumber) {
    // Ref(3) + 5 is not the start of a record, yet it is named by truncation to 3, where remove
    // and copy would end the program.
    struct {
        int32_t ref;
        const char* text;
    } cases[] = {{0, "entity 0"}, {Ref(3), "entity 3"}, {Ref(3) + 5, "entity 3"}, {Ref(255), "entity 255"}};
    for (auto& c : cases) {
        EXPECT_EQ(CallRefs(PF_EntityToText, {c.ref}), REF_TEMP_TEXT);
        EXPECT_EQ(TextOf(REF_TEMP_TEXT), c.text);
    }
}

TEST_F(Entities, PrintEntityRefusesANumberOutsideThePool) {
    EXPECT_EXIT_PRINTING(CallRefs(PF_PrintEntity, {Ref(256)}), 1, "^Error:EDICT_NUM: bad number 256\n$");
}

// --- the error reports ---

class ErrorReports : public Entities {
  protected:
    // Runs [builtin] with [texts] and the current entity [current].
    void Report(PF_Builtin builtin, const std::vector<int32_t>& texts, int32_t current) {
        // The error builtins take the entity from this global and not from a parameter; their
        // parameters hold only the message texts.
        progs.globals[GLOBAL_CURRENT_ENTITY].i = current;
        CallRefs(builtin, texts);
    }
};

#define EXPECT_REPORT(statement, output) EXPECT_FATAL(statement, output)

TEST_F(ErrorReports, ServerErrorShowsTheCallerTheTextAndTheCurrentEntity) {
    Spawn();
    // The second spawn makes the current entity number 2, so the report cannot pass by showing the
    // first record. Only classname appears in the dump: the fields that hold zero are left out.
    int32_t e = Spawn();
    Fields(e)[BF_CLASSNAME].i = t[MONSTER];
    // The %s has to come out as it stands, which shows that the message is not used as a format.
    int32_t texts[] = {HeapText("no "), HeapText("target %s")};
    EXPECT_REPORT(Report(PF_Error, {texts[0], texts[1]}, e),
                  "======SERVER ERROR in main:\nno target %s\n\nEDICT 2:\nclassname      monster\nError:Program error\n");
    // With no texts the message line is empty, and a world without set fields gives a bare
    // heading.
    EXPECT_REPORT(Report(PF_Error, {}, 0), "======SERVER ERROR in main:\n\n\nEDICT 0:\nError:Program error\n");
}

TEST_F(ErrorReports, LongTextsArePrintedInFullAndBadOnesRefusedFirst) {
    // Together 400 characters, more than the 255 that the file and command builtins accept for a
    // joined text.
    std::string a(200, 'a'), b(200, 'b');
    EXPECT_REPORT(Report(PF_Error, {HeapText(a), HeapText(b)}, 0),
                  "======SERVER ERROR in main:\n" + a + b + "\n\nEDICT 0:\nError:Program error\n");
    // The good first text does not save the call: each reference is checked, and the second one
    // ends it.
    EXPECT_PROGRAM_ERROR(Report(PF_Error, {t[LIGHT], -9}, 0), "bad string reference -9");
}

TEST_F(ErrorReports, ObjectErrorHasItsOwnFirstLine) {
    int32_t e = Spawn();
    Fields(e)[BF_HEALTH].f = 2.0f;
    EXPECT_REPORT(Report(PF_EntityError, {t[LIGHT]}, e),
                  "======OBJECT ERROR in main:\nlight\n\nEDICT 1:\nhealth           2.0\nError:Program error\n");
    // Releasing keeps the health of 2.0 in the record, but the report now shows FREE in place of
    // the heading and the fields.
    CallRefs(PF_Remove, {e});
    EXPECT_REPORT(Report(PF_EntityError, {t[LIGHT]}, e), "======OBJECT ERROR in main:\nlight\nFREE\nError:Program error\n");
}

TEST_F(ErrorReports, ABadCurrentEntityIsShownInsteadOfADump) {
    // Inside the pool but two bytes past the start of record 1. The -4 below lies before the pool;
    // in both cases the message text is still shown and the program ends as usual.
    int32_t bad = progs.edict_size + 2;
    EXPECT_REPORT(Report(PF_Error, {t[LIGHT]}, bad),
                  "======SERVER ERROR in main:\nlight\nPF_Error: bad current entity reference " + std::to_string(bad) +
                      "\nError:Program error\n");
    EXPECT_REPORT(Report(PF_EntityError, {t[LIGHT]}, -4),
                  "======OBJECT ERROR in main:\nlight\nPF_EntityError: bad current entity reference -4\nError:Program error\n");
}

}  // namespace
