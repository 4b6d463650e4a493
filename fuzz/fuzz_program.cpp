// fuzz/fuzz_program.cpp: the fixed program that entity texts are read
// against in the fuzz build: the tests' entity text program with spawn
// functions that use their entity in the ways compiled code can.
#include "fuzz/fuzz_program.h"

#include "progs/progdefs.h"
#include "support/enttext_program.h"

namespace {

// Words beyond the entity text program's: one more field, then constants,
// scratch words and the builtins the spawn functions call.
enum : uint16_t {
    F_MESSAGE = FIELD_WORDS,  // string
    FUZZ_FIELD_WORDS,
};

enum : uint16_t {
    G_ODD = 57,
    K_HEALTH = 60, K_CLASSNAME, K_GOAL, K_THINK, K_OWNER, K_MESSAGE, K_FIVE, K_TEXT,
    T_0 = 70, T_1, T_2, T_3,
    B_SPAWN = 80, B_REMOVE, B_PRINT, B_OBJERROR, B_FIND, B_PRINTALL, B_EPRINT, B_HEAPSTRING,
    B_STRCAT, B_NEXTENT, B_COPYENT, B_ERROR,
    GLOBAL_WORDS = 96,
};

}  // namespace

// The entity text program of the tests with one more field and global
// definitions, and spawn functions that use the entity they are run for in
// the ways compiled code can.
std::vector<uint8_t> FUZZ_EntityTextProgram() {
    ProgramWriter w = EntTextProgram();
    w.globals.resize(GLOBAL_WORDS);
    w.entity_field_words = FUZZ_FIELD_WORDS;
    w.FieldDef(TYPE_STRING, F_MESSAGE, "message");
    w.GlobalDef(TYPE_ENTITY, GLOBAL_CURRENT_ENTITY, "self");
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
    w.Function("info_null");
    w.Op(OP_RETURN);

    // A new entity per block: texts with many blocks fill the pool. The
    // body replaces the bare return of monster, function 2.
    w.functions[2].entry_statement = w.Op(OP_CALL0, B_SPAWN);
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

    return w.Build();
}
