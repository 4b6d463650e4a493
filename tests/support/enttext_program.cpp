// tests/support/enttext_program.cpp: the entity text program, written once
// for the tests and the fuzz target that read entity texts against it.
#include "support/enttext_program.h"

#include "progs/progdefs.h"

// Fields and globals of every type, with the vector parts named; main and
// monster do nothing.
ProgramWriter EntTextProgram() {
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

