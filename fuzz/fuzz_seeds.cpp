// fuzz/fuzz_seeds.cpp: writes the built-in seeds of the fuzz corpora: a few
// programs that reach every kind of instruction and builtin, entity and
// globals texts for the fixed program, and for fuzz_exec the statement
// tables of every program in PROGRAM_DIR (the assembled test cases among
// them). Usage: fuzz_seeds PROGRAM_DIR TEXT_DIR STATEMENT_DIR
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_program.h"
#include "progs/progdefs.h"
#include "support/progwriter.h"

namespace {

// Opening with "wb" replaces an older file of that name. A failure ends the whole run with status
// 1, so seeds that come later are not written.
void WriteFile(const std::string& path, const void* data, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    // The result of fclose is checked as well because buffered bytes may reach the disk only
    // there, and a full disk would otherwise go unnoticed.
    if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0) {
        fprintf(stderr, "fuzz_seeds: cannot write %s\n", path.c_str());
        exit(1);
    }
}

// The "builtin-" prefix matters beyond naming: WriteStatementTables picks its inputs by it, so a
// program written under another prefix would get no statement table.
void WriteProgram(const std::string& dir, const char* name, const ProgramWriter& w) {
    std::vector<uint8_t> bytes = w.Build();
    WriteFile(dir + "/builtin-" + name + ".dat", bytes.data(), bytes.size());
}

// Words of the value programs: a few of each kind, then scratch words.
enum : uint16_t {
    // The gaps leave room for vectors, which take three words: V_VEC is 48 to 50, V_VEC2 51 to 53,
    // R_VEC 66 to 68 and R_VEC2 69 to 71. A new word must not fall inside one of these ranges.
    V_ONE = 42, V_TWO, V_NAN, V_NEGZERO, V_BIG, V_VEC = 48, V_VEC2 = 51, V_TEXT = 54, V_TEXT2,
    V_FIELD, V_ENTITY, R_0 = 60, R_1, R_2, R_3, R_VEC = 66, R_VEC2 = 69,
    B_FIRST = 72,  // function numbers of builtins 1..43 follow
    WORDS = B_FIRST + 44,
};

// Gives the global word that holds the builtin's function number, which is what a call instruction
// takes as operand. Builtin 1 is at word 73 and builtin 43 at word 115, the last one below WORDS.
uint16_t BuiltinWord(int number) { return static_cast<uint16_t>(B_FIRST + number); }

// The base that each program below extends: it supplies fields, definitions, constants and the
// builtin words but no function with a body, so the caller adds its own and names the main one.
ProgramWriter ValueProgram() {
    ProgramWriter w;
    w.globals.resize(WORDS);
    // Eight words, 0 to 7: origin starts at 2 and takes three, which is why owner follows at 5. A
    // new field needs a larger count here.
    w.entity_field_words = 8;
    w.FieldDef(TYPE_VOID, 0, "");
    w.FieldDef(TYPE_STRING, 0, "classname");
    w.FieldDef(TYPE_FLOAT, 1, "health");
    w.FieldDef(TYPE_VECTOR, 2, "origin");
    w.FieldDef(TYPE_ENTITY, 5, "owner");
    w.FieldDef(TYPE_FUNCTION, 6, "think");
    w.FieldDef(TYPE_FIELD, 7, "goal");
    w.GlobalDef(TYPE_VOID, 0, "");
    w.GlobalDef(TYPE_FLOAT, V_ONE, "one");
    w.GlobalDef(TYPE_VECTOR, V_VEC, "vec");
    w.GlobalDef(TYPE_STRING, V_TEXT, "text");
    w.GlobalDef(TYPE_ENTITY, V_ENTITY, "ent");
    w.SetFloat(V_ONE, 1);
    w.SetFloat(V_TWO, 2.5f);
    w.SetFloat(V_NAN, NAN);
    // Only the sign bit is set, which is negative zero as a float but a nonzero word as an
    // integer.
    w.SetInt(V_NEGZERO, static_cast<int32_t>(0x80000000u));
    // Close to the largest float, about 3.4e38, so adding or multiplying it by itself overflows to
    // infinity.
    w.SetFloat(V_BIG, 3e38f);
    // Gives V_VEC the value 1 2 3 and V_VEC2 the value -0 -0.5 -1; the first component of the
    // latter is a negative zero.
    for (int i = 0; i < 3; i++) {
        w.SetFloat(V_VEC + i, static_cast<float>(i + 1));
        w.SetFloat(V_VEC2 + i, -0.5f * static_cast<float>(i));
    }
    w.SetInt(V_TEXT, w.String("hello"));
    w.SetInt(V_TEXT2, w.String("hello world"));
    // Field number 1 is health, the word just before origin.
    w.SetInt(V_FIELD, 1);
    // The position in this table is the builtin's number, so the order must stay as it is; entry 0
    // only fills the place that the loop skips.
    static const char* const names[44] = {
        "",        "break",   "random",  "error",    "objerror", "spawn",   "remove",   "find",
        "print",   "ftos",    "vtos",    "eprintall", "traceon", "traceoff", "eprint",  "rint",
        "floor",   "ceil",    "fabs",    "nextent",  "sin",      "cos",     "sqrt",     "etos",
        "randomvec", "min",   "max",     "bound",    "pow",      "copyent", "readword", "getenv",
        "system",  "strzone", "strunzone", "strlen", "strcat",   "substr",  "stof",     "stov",
        "fopen",   "fclose",  "fgets",   "fputs"};
    for (int n = 1; n < 44; n++) w.SetInt(BuiltinWord(n), w.Builtin(names[n], n));
    return w;
}

// Every value instruction once, over floats, NaN, signed zero and vectors.
ProgramWriter Arithmetic() {
    ProgramWriter w = ValueProgram();
    int32_t main = w.Function("main", R_0, 4);
    const uint16_t ops[] = {OP_MUL_F, OP_DIV,  OP_ADD_F, OP_SUB_F, OP_EQ_F,  OP_EQ_E, OP_EQ_FNC, OP_NE_F, OP_NE_E,
                            OP_NE_FNC, OP_LE,  OP_GE,    OP_LT,    OP_GT,    OP_AND,  OP_OR,     OP_BITAND, OP_BITOR};
    // Each operator meets an ordinary pair, NaN with negative zero, and a pair that can overflow.
    // The entity and function comparisons get the same float words, read as their own type.
    for (uint16_t op : ops) {
        w.Op(op, V_ONE, V_TWO, R_0);
        w.Op(op, V_NAN, V_NEGZERO, R_1);
        w.Op(op, V_BIG, V_BIG, R_2);
    }
    w.Op(OP_MUL_V, V_VEC, V_VEC2, R_0);
    w.Op(OP_MUL_FV, V_TWO, V_VEC, R_VEC);
    w.Op(OP_MUL_VF, V_VEC, V_TWO, R_VEC);
    w.Op(OP_ADD_V, V_VEC, V_VEC2, R_VEC);
    // Uses the sum that the line before left in R_VEC: 1 1.5 2 minus 1 2 3 gives 0 -0.5 -1. The
    // comparisons that follow also read that sum, which differs from V_VEC in its second
    // component.
    w.Op(OP_SUB_V, R_VEC, V_VEC, R_VEC2);
    w.Op(OP_EQ_V, V_VEC, R_VEC, R_0);
    w.Op(OP_NE_V, V_VEC, R_VEC, R_0);
    // One text is the beginning of the other, so they differ only after the fifth character.
    w.Op(OP_EQ_S, V_TEXT, V_TEXT2, R_0);
    w.Op(OP_NE_S, V_TEXT, V_TEXT2, R_0);
    w.Op(OP_NOT_F, V_NAN, 0, R_0);
    w.Op(OP_NOT_V, V_VEC, 0, R_0);
    w.Op(OP_NOT_S, V_TEXT, 0, R_0);
    w.Op(OP_NOT_ENT, V_ENTITY, 0, R_0);
    w.Op(OP_NOT_FNC, V_FIELD, 0, R_0);
    w.Op(OP_STORE_F, V_ONE, R_0);
    w.Op(OP_STORE_V, V_VEC, R_VEC);
    w.Op(OP_STORE_S, V_TEXT, R_1);
    w.Op(OP_STORE_ENT, V_ENTITY, R_2);
    w.Op(OP_STORE_FLD, V_FIELD, R_3);
    w.Op(OP_STORE_FNC, BuiltinWord(8), R_3);
    // Branch offsets count from the branch itself. Offset 2 lands on the IFNOT, past a GOTO whose
    // offset 0 targets itself and would loop; the IFNOT's offset 1 is the next statement, so both
    // of its outcomes reach the RETURN.
    w.Op(OP_IF, V_NEGZERO, 2);
    w.Op(OP_GOTO, 0);
    w.Op(OP_IFNOT, V_NAN, 1);
    w.Op(OP_RETURN, R_VEC);
    w.Main(main);
    return w;
}

// Entity fields: spawn, address, store through the pointer, read back, dump.
ProgramWriter Entities() {
    ProgramWriter w = ValueProgram();
    int32_t main = w.Function("main");
    w.Op(OP_CALL0, BuiltinWord(5));
    // Keeps the spawned entity in a word of its own, since later calls may replace the return
    // value and the statements below still need it.
    w.Op(OP_STORE_ENT, GLOBAL_RETURN, V_ENTITY);
    w.Op(OP_ADDRESS, V_ENTITY, V_FIELD, R_0);
    w.Op(OP_STOREP_F, V_TWO, R_0);
    // Writes three words from health on, so health becomes 1 instead of the 2.5 just stored, and
    // the first two words of origin become 2 and 3. The two reads that follow see these values.
    w.Op(OP_STOREP_V, V_VEC, R_0);
    w.Op(OP_INDIRECT_F, V_ENTITY, V_FIELD, R_1);
    w.Op(OP_INDIRECT_V, V_ENTITY, V_FIELD, R_VEC);
    w.Op(OP_INDIRECT_S, V_ENTITY, 0, R_1);
    w.Op(OP_INDIRECT_ENT, V_ENTITY, 0, R_1);
    w.Op(OP_INDIRECT_FLD, V_ENTITY, 0, R_1);
    w.Op(OP_INDIRECT_FNC, V_ENTITY, 0, R_1);
    // No statement stores to this parameter again until the text near the end, so the calls in
    // between take the spawned entity from here.
    w.Op(OP_STORE_ENT, V_ENTITY, GLOBAL_PARM(0));
    w.Op(OP_CALL1, BuiltinWord(14));
    w.Op(OP_CALL1, BuiltinWord(23));
    w.Op(OP_CALL1, BuiltinWord(19));
    // Both parameters now name the same entity, so the copy has one record as source and target.
    w.Op(OP_STORE_ENT, V_ENTITY, GLOBAL_PARM(1));
    w.Op(OP_CALL2, BuiltinWord(29));
    w.Op(OP_STORE_FLD, V_FIELD, GLOBAL_PARM(1));
    w.Op(OP_STORE_S, V_TEXT, GLOBAL_PARM(2));
    w.Op(OP_CALL3, BuiltinWord(7));
    // The dump comes before the removal, while the spawned entity is still in use.
    w.Op(OP_CALL0, BuiltinWord(11));
    w.Op(OP_CALL1, BuiltinWord(6));
    w.Op(OP_STORE_S, V_TEXT, GLOBAL_PARM(0));
    w.Op(OP_CALL1, BuiltinWord(4));
    w.Op(OP_DONE);
    w.Main(main);
    return w;
}

// The text and number builtins, each once.
ProgramWriter Builtins() {
    ProgramWriter w = ValueProgram();
    int32_t main = w.Function("main");
    // STORE_V copies three words whatever the argument is, so one instruction serves vectors and
    // single values; V_TWO brings the NaN and negative zero behind it along. The opcode is
    // computed, which needs the call opcodes to be consecutive, and argc must match the number of
    // args.
    auto call = [&](int number, int argc, std::vector<uint16_t> args) {
        for (size_t i = 0; i < args.size(); i++) w.Op(OP_STORE_V, args[i], static_cast<uint16_t>(GLOBAL_PARM(i)));
        w.Op(static_cast<uint16_t>(OP_CALL0 + argc), BuiltinWord(number));
    };
    call(8, 2, {V_TEXT, V_TEXT2});
    call(9, 1, {V_TWO});
    call(10, 1, {V_VEC});
    call(33, 1, {V_TEXT});
    // Saves the reference that builtin 33 returned so that 34 gets that same string.
    w.Op(OP_STORE_S, GLOBAL_RETURN, R_0);
    call(34, 1, {R_0});
    call(35, 1, {V_TEXT2});
    call(36, 3, {V_TEXT, V_TEXT2, V_TEXT});
    call(37, 3, {V_TEXT2, V_ONE, V_TWO});
    call(38, 1, {V_TEXT});
    call(39, 1, {V_TEXT2});
    call(2, 0, {});
    call(24, 0, {});
    call(15, 1, {V_TWO});
    call(16, 1, {V_TWO});
    call(17, 1, {V_TWO});
    call(18, 1, {V_NEGZERO});
    call(20, 1, {V_TWO});
    call(21, 1, {V_TWO});
    call(22, 1, {V_TWO});
    call(25, 3, {V_ONE, V_TWO, V_NAN});
    call(26, 2, {V_ONE, V_TWO});
    call(27, 3, {V_ONE, V_TWO, V_BIG});
    call(28, 2, {V_TWO, V_TWO});
    call(1, 0, {});
    call(12, 0, {});
    call(13, 0, {});
    call(30, 0, {});
    call(31, 1, {V_TEXT});
    // The three calls after this one pass the constant 1 as their first argument, not the result
    // of this call; 41, the close, comes after the read and the write.
    call(40, 2, {V_TEXT, V_ONE});
    call(42, 1, {V_ONE});
    call(43, 2, {V_ONE, V_TEXT});
    call(41, 1, {V_ONE});
    call(32, 1, {V_TEXT});
    call(3, 1, {V_TEXT});
    w.Op(OP_DONE);
    w.Main(main);
    return w;
}

// Calls: a recursive function with a vector and a float parameter that
// counts down to zero, its frame saved and restored at every level.
ProgramWriter Calls() {
    ProgramWriter w = ValueProgram();
    w.Op(OP_DONE);
    // The frame is words 60 to 64: the vector parameter fills R_0 to R_2 and the float counter is
    // R_3.
    int32_t down = w.Function("down", R_0, 5, {3, 1});
    int32_t start = static_cast<int32_t>(w.statements.size());
    // Offset 6 leads to the last RETURN of this function, so adding or removing a statement in
    // between means changing it. Starting from 10, the function is entered eleven times, with
    // counters 10 down to 0.
    w.Op(OP_IFNOT, R_3, 6);
    w.Op(OP_SUB_F, R_3, V_ONE, R_3);
    w.Op(OP_STORE_V, R_0, GLOBAL_PARM(0));
    w.Op(OP_STORE_F, R_3, GLOBAL_PARM(1));
    // R_VEC2 holds the function's own number. It lies outside the frame, so it reads the same at
    // every level.
    w.Op(OP_CALL2, R_VEC2);
    // Runs after the deeper call is back, so it returns this level's vector only if the frame was
    // restored.
    w.Op(OP_RETURN, R_0);
    w.Op(OP_RETURN, R_3);
    (void)start;
    int32_t main = w.Function("main");
    // Sets an initial value in the image, not a statement, so the word is filled before the
    // program starts; it can be set only once the function's number is known.
    w.SetInt(R_VEC2, down);
    w.SetFloat(R_2, 10);
    w.Op(OP_STORE_V, V_VEC, GLOBAL_PARM(0));
    w.Op(OP_STORE_F, R_2, GLOBAL_PARM(1));
    w.Op(OP_CALL2, R_VEC2);
    w.Op(OP_RETURN);
    w.Main(main);
    return w;
}

// A last statement that is no return: the run goes past the table's end.
ProgramWriter FallsThrough() {
    ProgramWriter w = ValueProgram();
    int32_t main = w.Function("main");
    // Offset 1 is the next statement, so the addition runs whether or not the branch is taken.
    w.Op(OP_IFNOT, V_ONE, 1);
    w.Op(OP_ADD_F, V_ONE, V_TWO, R_0);
    w.Main(main);
    return w;
}

// Only a comma starts a new text; adjacent literals join into one. The class names select spawn
// functions of the fixed program, and the last text is a globals block. The position gives the
// file its number, so reordering renames seeds.
const char* const entity_texts[] = {
    "{\n\"classname\" \"worldspawn\"\n\"message\" \"the world\"\n}\n"
    "{\n\"classname\" \"monster\"\n\"health\" \"30\"\n\"origin\" \"1 2 3\"\n\"angle\" \"90\"\n}\n"
    "{\n\"classname\" \"printer\"\n\"message\" \"hi\\n\"\n\"owner\" \"1\"\n}\n"
    "{\n\"classname\" \"finder\"\n\"goal\" \"health\"\n\"think\" \"printer\"\n}\n",
    "{ \"classname\" \"info_null\" \"light\" \"200\" \"_comment\" \"x\" }\n"
    "// a comment line\n{ \"classname\" \"setter\" \"goal\" \"health\" }\n"
    "{ \"classname\" \"follower\" \"owner\" \"0\" }\n{ }\n{ \"classname\" \"nobody\" }\n",
    "{ \"classname\" \"thinker\" \"think\" \"dumper\" }\n{ \"classname\" \"remover\" }\n"
    "{ \"classname\" \"breaker\" }\n",
    "{ \"classname\" \"stopper\" \"message\" \"stop\" }\n",
    "{\n\"savefloat\" \"3.5\"\n\"savestr\" \"text\\n\"\n\"saveent\" \"2\"\n\"savevec\" \"1 2 3\"\n"
    "\"savefld\" \"health\"\n\"savefnc\" \"main\"\n\"gfld\" \"sky\"\n\"self\" \"1\"\n\"nothing\" \"1\"\n}\n",
};

// Writes the statements of each seed program in [programs] (statement 0
// left out, as fuzz_exec adds its own) into [statements]; the files that
// the fuzzer added to the corpus are left alone.
void WriteStatementTables(const std::string& programs, const std::string& statements) {
    for (const auto& entry : std::filesystem::directory_iterator(programs)) {
        const std::string name = entry.path().filename().string();
        // With position 0, rfind tests only the start of the name: "builtin-calls.dat" passes.
        if (name.rfind("seed-", 0) != 0 && name.rfind("builtin-", 0) != 0) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ProgsHeader h;
        // A file too short for a header, or one that could not be opened and so gave no bytes, is
        // passed over without an error.
        if (bytes.size() < sizeof h) continue;
        memcpy(&h, bytes.data(), sizeof h);
        // A negative offset must go before the casts to unsigned below, and fewer than two
        // statements leave nothing once statement 0 is dropped.
        if (h.statements_offset < 0 || h.statement_count < 2) continue;
        uint64_t begin = static_cast<uint64_t>(h.statements_offset) + sizeof(Statement);
        // The sums are 64 bits wide so that large header values cannot wrap past the size check.
        // With offset 100 and 5 statements, begin is 108 and end 140: 32 bytes, four statements.
        uint64_t end = static_cast<uint64_t>(h.statements_offset) + uint64_t{8} * static_cast<uint32_t>(h.statement_count);
        if (end > bytes.size()) continue;
        WriteFile(statements + "/" + entry.path().stem().string() + ".st", bytes.data() + begin, end - begin);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: fuzz_seeds PROGRAM_DIR TEXT_DIR STATEMENT_DIR\n");
        return 2;
    }
    const std::string programs = argv[1], texts = argv[2], statements = argv[3];
    WriteProgram(programs, "arithmetic", Arithmetic());
    WriteProgram(programs, "entities", Entities());
    WriteProgram(programs, "builtins", Builtins());
    WriteProgram(programs, "calls", Calls());
    WriteProgram(programs, "falls-through", FallsThrough());
    std::vector<uint8_t> fixed = FUZZ_EntityTextProgram();
    // The prefix also gives this program a statement table.
    WriteFile(programs + "/builtin-enttext-program.dat", fixed.data(), fixed.size());
    int n = 0;
    for (const char* text : entity_texts) {
        std::string path = texts + "/builtin-" + std::to_string(n++) + ".ent";
        // The size leaves out the terminating zero, so the file holds only the text.
        WriteFile(path, text, std::string(text).size());
    }
    // Must come after the programs are written, since it reads them back from the folder.
    WriteStatementTables(programs, statements);
    return 0;
}
