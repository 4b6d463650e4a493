// tests/unit/test_enttext_fixture.h: the small program the entity text tests
// load into the test process, and helpers for their fatal paths.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "entity/edict.h"
#include "progs/pr_strings.h"
#include "progs/progs.h"
#include "support/inprocess.h"

// Field references of the fixture program.
enum : uint16_t {
    F_CLASSNAME = 0,  // string
    F_HEALTH = 1,     // float
    F_ANGLES = 2,     // vector, words 2..4 (angles_x/_y/_z name them too)
    F_LIGHT_LEV = 5,  // float
    F_OWNER = 6,      // entity
    F_GOAL = 7,       // field
    F_THINK = 8,      // function
    F_ORIGIN = 9,     // vector, words 9..11
    F_ANGLE = 12,     // float named "angle", to show it is reached only by "angle "
    F_PTR = 13,       // pointer
    F_ODD = 14,       // type 9
    FIELD_WORDS = 15,
};

// Global words of the fixture program.
enum : uint16_t {
    G_SAVEFLOAT = 42,  // saved float
    G_SAVESTR = 43,    // saved string
    G_SAVEENT = 44,    // saved entity
    G_SAVEVEC = 45,    // saved vector, words 45..47 (not written)
    G_SAVEFLD = 48,    // saved field (not written)
    G_SAVEFNC = 49,    // saved function (not written)
    G_PLAIN = 50,      // float without the save flag
    G_VEC = 51,        // vector, 51..53
    G_FNC = 54,        // function
    G_FLD = 55,        // field
    G_UNDERSCORE = 56, // float named "_under"
};

// A program a compiler could write, with fields and globals of every type.
inline ProgramWriter EntTextProgram() {
    ProgramWriter w;
    w.Op(OP_DONE);
    int32_t main = w.Function("main");
    w.Op(OP_RETURN, 0);
    w.Function("monster");
    w.Op(OP_RETURN, 0);
    w.Main(main);
    w.entity_field_words = FIELD_WORDS;
    w.FieldDef(TYPE_VOID, 0, "");
    w.FieldDef(TYPE_STRING, F_CLASSNAME, "classname");
    w.FieldDef(TYPE_FLOAT, F_HEALTH, "health");
    w.FieldDef(TYPE_VECTOR, F_ANGLES, "angles");
    w.FieldDef(TYPE_FLOAT, F_ANGLES, "angles_x");
    w.FieldDef(TYPE_FLOAT, F_ANGLES + 1, "angles_y");
    w.FieldDef(TYPE_FLOAT, F_ANGLES + 2, "angles_z");
    w.FieldDef(TYPE_FLOAT, F_LIGHT_LEV, "light_lev");
    w.FieldDef(TYPE_ENTITY, F_OWNER, "owner");
    w.FieldDef(TYPE_FIELD, F_GOAL, "goal");
    w.FieldDef(TYPE_FUNCTION, F_THINK, "think");
    w.FieldDef(TYPE_VECTOR, F_ORIGIN, "origin");
    w.FieldDef(TYPE_FLOAT, F_ANGLE, "angle");
    w.FieldDef(TYPE_POINTER, F_PTR, "ptr");
    w.FieldDef(9, F_ODD, "odd");
    w.GlobalDef(TYPE_VOID, 0, "");
    w.GlobalDef(TYPE_FLOAT | DEF_SAVEGLOBAL, G_SAVEFLOAT, "savefloat");
    w.GlobalDef(TYPE_STRING | DEF_SAVEGLOBAL, G_SAVESTR, "savestr");
    w.GlobalDef(TYPE_ENTITY | DEF_SAVEGLOBAL, G_SAVEENT, "saveent");
    w.GlobalDef(TYPE_VECTOR | DEF_SAVEGLOBAL, G_SAVEVEC, "savevec");
    w.GlobalDef(TYPE_FIELD | DEF_SAVEGLOBAL, G_SAVEFLD, "savefld");
    w.GlobalDef(TYPE_FUNCTION | DEF_SAVEGLOBAL, G_SAVEFNC, "savefnc");
    w.GlobalDef(TYPE_FLOAT, G_PLAIN, "plain");
    w.GlobalDef(TYPE_VECTOR, G_VEC, "gvec");
    w.GlobalDef(TYPE_FUNCTION, G_FNC, "gfnc");
    w.GlobalDef(TYPE_FIELD, G_FLD, "gfld");
    w.GlobalDef(TYPE_FLOAT, G_UNDERSCORE, "_under");
    return w;
}

// Runs [statement] and returns what it printed.
#define CAPTURE_OUTPUT(statement)                          \
    ([&] {                                                 \
        fflush(stdout);                                    \
        ::testing::internal::CaptureStdout();              \
        statement;                                         \
        fflush(stdout);                                    \
        return ::testing::internal::GetCapturedStdout();   \
    }())

class EntText : public ::testing::Test {
  protected:
    void SetUp() override { LoadInProcess(EntTextProgram()); }
    PR_Word* World() { return ED_Fields(EDICT_NUM(0)); }
};
