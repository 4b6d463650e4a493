// fuzz/fuzz_program.cpp: the fixed program that entity texts are read
// against in the fuzz build: fields and globals of every type and spawn
// functions that use their entity in the ways compiled code can.
#include "fuzz/fuzz_program.h"

#include "progs/progdefs.h"
#include "support/progwriter.h"

namespace {

// Field references of the fixed program.
enum : uint16_t {
    F_CLASSNAME = 0,  // string
    F_HEALTH = 1,     // float
    F_ANGLES = 2,     // vector, words 2..4
    F_LIGHT_LEV = 5,  // float
    F_OWNER = 6,      // entity
    F_GOAL = 7,       // field
    F_THINK = 8,      // function
    F_ORIGIN = 9,     // vector, words 9..11
    F_ANGLE = 12,     // float
    F_PTR = 13,       // pointer
    F_ODD = 14,       // type 9
    F_MESSAGE = 15,   // string
    FIELD_WORDS = 16,
};

// Global words: the defined globals, then constants and scratch words.
enum : uint16_t {
    G_SAVEFLOAT = 42, G_SAVESTR, G_SAVEENT, G_SAVEVEC, G_SAVEFLD = 48, G_SAVEFNC, G_PLAIN,
    G_VEC, G_FNC = 54, G_FLD, G_UNDERSCORE, G_ODD,
    K_HEALTH = 60, K_CLASSNAME, K_GOAL, K_THINK, K_OWNER, K_MESSAGE, K_FIVE, K_TEXT,
    T_0 = 70, T_1, T_2, T_3,
    B_SPAWN = 80, B_REMOVE, B_PRINT, B_OBJERROR, B_FIND, B_PRINTALL, B_EPRINT, B_HEAPSTRING,
    B_STRCAT, B_NEXTENT, B_COPYENT, B_ERROR,
    GLOBAL_WORDS = 96,
};

}  // namespace

// Fields and globals of every type, and spawn functions that use the entity
// they are run for in the ways compiled code can.
std::vector<uint8_t> FUZZ_EntityTextProgram() {
    ProgramWriter w;
    w.globals.resize(GLOBAL_WORDS);
    w.entity_field_words = FIELD_WORDS;
    w.FieldDef(TYPE_VOID, 0, "");
    w.FieldDef(TYPE_STRING, F_CLASSNAME, "classname");
    w.FieldDef(TYPE_FLOAT, F_HEALTH, "health");
    w.FieldDef(TYPE_VECTOR, F_ANGLES, "angles");
    w.FieldDef(TYPE_FLOAT, F_ANGLES + 1, "angles_y");
    w.FieldDef(TYPE_FLOAT, F_LIGHT_LEV, "light_lev");
    w.FieldDef(TYPE_ENTITY, F_OWNER, "owner");
    w.FieldDef(TYPE_FIELD, F_GOAL, "goal");
    w.FieldDef(TYPE_FUNCTION, F_THINK, "think");
    w.FieldDef(TYPE_VECTOR, F_ORIGIN, "origin");
    w.FieldDef(TYPE_FLOAT, F_ANGLE, "angle");
    w.FieldDef(TYPE_POINTER, F_PTR, "ptr");
    w.FieldDef(9, F_ODD, "odd");
    w.FieldDef(TYPE_STRING, F_MESSAGE, "message");
    w.GlobalDef(TYPE_VOID, 0, "");
    w.GlobalDef(TYPE_ENTITY, GLOBAL_CURRENT_ENTITY, "self");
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
    w.GlobalDef(9, G_ODD, "godd");
    w.GlobalDef(TYPE_POINTER, T_0, "gptr");

    w.SetInt(K_HEALTH, F_HEALTH);
    w.SetInt(K_CLASSNAME, F_CLASSNAME);
    w.SetInt(K_GOAL, F_GOAL);
    w.SetInt(K_THINK, F_THINK);
    w.SetInt(K_OWNER, F_OWNER);
    w.SetInt(K_MESSAGE, F_MESSAGE);
    w.SetFloat(K_FIVE, 5);
    w.SetInt(K_TEXT, w.String("fixed text"));
    const struct {
        uint16_t word;
        const char* name;
        int32_t number;
    } builtins[] = {{B_SPAWN, "spawn", 5},        {B_REMOVE, "remove", 6},     {B_PRINT, "print", 8},
                    {B_OBJERROR, "objerror", 4},  {B_FIND, "find", 7},         {B_PRINTALL, "eprintall", 11},
                    {B_EPRINT, "eprint", 14},     {B_HEAPSTRING, "strzone", 33}, {B_STRCAT, "strcat", 36},
                    {B_NEXTENT, "nextent", 19},   {B_COPYENT, "copyentity", 29}, {B_ERROR, "error", 3}};
    for (const auto& b : builtins) w.SetInt(b.word, w.Builtin(b.name, b.number));

    const uint16_t self = GLOBAL_CURRENT_ENTITY, parm0 = GLOBAL_PARM(0), parm1 = GLOBAL_PARM(1),
                   parm2 = GLOBAL_PARM(2);
    w.Op(OP_DONE);  // statement 0 belongs to no function

    w.Function("info_null");
    w.Op(OP_RETURN);

    // A new entity per block: texts with many blocks fill the pool.
    w.Function("monster");
    w.Op(OP_CALL0, B_SPAWN);
    w.Op(OP_ADDRESS, self, K_HEALTH, T_0);
    w.Op(OP_STOREP_F, K_FIVE, T_0);
    w.Op(OP_RETURN);

    w.Function("remover");
    w.Op(OP_STORE_ENT, self, parm0);
    w.Op(OP_CALL1, B_REMOVE);
    w.Op(OP_RETURN);

    // Prints the class name and message, joined, and the entity itself.
    w.Function("printer");
    w.Op(OP_INDIRECT_S, self, K_CLASSNAME, parm0);
    w.Op(OP_INDIRECT_S, self, K_MESSAGE, parm1);
    w.Op(OP_CALL2, B_STRCAT);
    w.Op(OP_STORE_S, GLOBAL_RETURN, parm0);
    w.Op(OP_CALL1, B_HEAPSTRING);
    w.Op(OP_STORE_S, GLOBAL_RETURN, parm0);
    w.Op(OP_CALL1, B_PRINT);
    w.Op(OP_STORE_ENT, self, parm0);
    w.Op(OP_CALL1, B_EPRINT);
    w.Op(OP_RETURN);

    w.Function("breaker");
    w.Op(OP_STORE_S, K_TEXT, parm0);
    w.Op(OP_CALL1, B_OBJERROR);
    w.Op(OP_RETURN);

    w.Function("stopper");
    w.Op(OP_INDIRECT_S, self, K_MESSAGE, parm0);
    w.Op(OP_CALL1, B_ERROR);
    w.Op(OP_RETURN);

    // Finds the next entity of its own class and copies itself onto it.
    w.Function("finder");
    w.Op(OP_STORE_ENT, self, parm0);
    w.Op(OP_STORE_FLD, K_CLASSNAME, parm1);
    w.Op(OP_INDIRECT_S, self, K_CLASSNAME, parm2);
    w.Op(OP_CALL3, B_FIND);
    w.Op(OP_STORE_ENT, self, parm0);
    w.Op(OP_STORE_ENT, GLOBAL_RETURN, parm1);
    w.Op(OP_CALL2, B_COPYENT);
    w.Op(OP_STORE_ENT, self, parm0);
    w.Op(OP_CALL1, B_NEXTENT);
    w.Op(OP_RETURN);

    w.Function("dumper");
    w.Op(OP_CALL0, B_PRINTALL);
    w.Op(OP_RETURN);

    // Calls the function that the entity's think field names.
    w.Function("thinker");
    w.Op(OP_INDIRECT_FNC, self, K_THINK, T_0);
    w.Op(OP_CALL0, T_0);
    w.Op(OP_RETURN);

    // Writes the float 5 into the field that the goal field names.
    w.Function("setter");
    w.Op(OP_INDIRECT_FLD, self, K_GOAL, T_1);
    w.Op(OP_ADDRESS, self, T_1, T_0);
    w.Op(OP_STOREP_F, K_FIVE, T_0);
    w.Op(OP_RETURN);

    // Reads a field of the owner, which the text names by number.
    w.Function("follower");
    w.Op(OP_INDIRECT_ENT, self, K_OWNER, T_2);
    w.Op(OP_INDIRECT_F, T_2, K_HEALTH, T_3);
    w.Op(OP_INDIRECT_V, T_2, K_HEALTH, T_0);
    w.Op(OP_ADDRESS, T_2, K_HEALTH, T_1);
    w.Op(OP_STOREP_V, self, T_1);
    w.Op(OP_RETURN);

    int32_t main = w.Function("main");
    w.Op(OP_RETURN);
    w.Main(main);
    return w.Build();
}
