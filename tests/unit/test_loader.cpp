// Loader refusals, their order and boundaries, and start-up cases, run
// through the real interpreter as a process.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "support/case_names.h"
#include "support/progwriter.h"
#include "support/process.h"

namespace {

// A file a compiler could write: main prints nothing and returns.
ProgramWriter SmallProgram() {
    // The cases below count on this shape: statements 0 and 1, main as function 1, x as global
    // definition 0, and a store of 64 global words. A statement appended by a case is therefore
    // number 2, the number its message names, and an added definition is number 1.
    ProgramWriter w;
    w.Op(OP_DONE);  // statement 0, as compilers leave it
    // Declared after statement 0, so that main starts at the RETURN that follows. Statements a
    // case appends come behind that RETURN: the loader checks them but main does not run them,
    // which is why a GOTO to itself can be tested without hanging.
    int32_t main = w.Function("main");
    w.Op(OP_RETURN, 0);
    w.Main(main);
    w.GlobalDef(TYPE_FLOAT, 50, "x");
    return w;
}

// Joins exit status and output so that one comparison covers both; a refusal reads "1:Error:...".
// The name becomes the file name, so two programs given the same name would share one file.
std::string LoadMessage(const ProgramWriter& w, const std::string& name) {
    std::string path = TempPath(name + ".dat");
    w.Write(path);
    ProcessResult r = RunProgsvm(path);
    return std::to_string(r.status) + ":" + r.output;
}

struct LoaderCase {
    const char* name;
    // Applied to a fresh SmallProgram before it is written. Setting header_override[n] replaces
    // word n of the header: word 0 is the version, word 1 the checksum, word 3 the number of
    // statements.
    std::function<void(ProgramWriter&)> edit;
    const char* expected;  // status, ':', whole output; "" for a file that loads
};

// An empty text cannot be mistaken for a real verdict, because LoadMessage puts at least a status
// and a colon in front of the output.
const char* const kLoads = "";

// GoogleTest finds this function by argument-dependent lookup and shows the case's name in a
// failure; without it the parameter would be printed as raw bytes.
void PrintTo(const LoaderCase& c, std::ostream* os) { *os << c.name; }

class LoaderTest : public ::testing::TestWithParam<LoaderCase> {};

TEST_P(LoaderTest, VerdictAndMessage) {
    const LoaderCase& c = GetParam();
    ProgramWriter w = SmallProgram();
    c.edit(w);
    std::string got = LoadMessage(w, c.name);
    // The pointer comparison is only a shortcut; the test for an empty text gives the same answer
    // when a case spells out "" itself.
    if (c.expected == kLoads || std::string(c.expected).empty()) {
        // A file that loads may still end in a run-time error, so neither the status nor the rest
        // of the output is compared. Two texts are looked for because the version and checksum
        // refusals say progs.dat and not PR_LoadProgs.
        EXPECT_EQ(got.find("PR_LoadProgs"), std::string::npos) << got;
        EXPECT_EQ(got.find("progs.dat"), std::string::npos) << got;
    } else {
        EXPECT_EQ(got, c.expected);
    }
}

// The two line ends are part of the expected text; the messages of EngineCheckTest end in one.
const char* kGlobalIndex2 = "1:Error:PR_LoadProgs: out of bounds global index (statement 2)\n\n";

// The bounds follow from 64 global words and three statements once a case has added one. Operand
// 63 is the last word and loads, 64 is refused, and 60000 marks an operand the loader must leave
// unchecked for that opcode. Branch offsets count from the branch itself: at statement 2, offset 0
// is the statement itself, 1 gives 3, which equals the table's length and is refused, and -3 gives
// -1, before its start.
INSTANTIATE_TEST_SUITE_P(
    Refusals, LoaderTest,
    ::testing::Values(
        LoaderCase{"version7", [](ProgramWriter& w) { w.header_override[0] = 7; },
                   "1:Error:progs.dat has wrong version number (7 should be 6)\n"},
        LoaderCase{"crc", [](ProgramWriter& w) { w.header_override[1] = 41331; },
                   "1:Error:progs.dat system vars have been modified, progdefs is out of date\n"},
        LoaderCase{"version_before_crc",
                   [](ProgramWriter& w) {
                       // Both words are wrong here, and the expected message is the version's:
                       // this pins the order of the two checks.
                       w.header_override[0] = 5;
                       w.header_override[1] = 1;
                   },
                   "1:Error:progs.dat has wrong version number (5 should be 6)\n"},
        LoaderCase{"savefield", [](ProgramWriter& w) { w.FieldDef(TYPE_FLOAT | DEF_SAVEGLOBAL, 0, "f"), w.entity_field_words = 1; },
                   "1:Error:PR_LoadProgs: pr_fielddefs[i].type & DEF_SAVEGLOBAL\n"},
        LoaderCase{"savefield_before_statement",
                   [](ProgramWriter& w) {
                       // One word is room enough for a float at offset 0, so the save flag is the
                       // only thing wrong with the field. The unknown opcode added last would be
                       // refused too, but only after the field definitions have been checked.
                       w.entity_field_words = 1;
                       w.FieldDef(TYPE_FLOAT | DEF_SAVEGLOBAL, 0, "f");
                       w.Op(99);
                   },
                   "1:Error:PR_LoadProgs: pr_fielddefs[i].type & DEF_SAVEGLOBAL\n"},
        // The loader's own limit on the record size comes after the
        // refusals whose messages and order are fixed.
        LoaderCase{"savefield_before_field_words",
                   [](ProgramWriter& w) {
                       // 1 << 22 is 4194304 words, which field_words_huge shows is refused on its
                       // own; here the save flag has to win.
                       w.entity_field_words = 1 << 22;
                       w.FieldDef(TYPE_FLOAT | DEF_SAVEGLOBAL, 0, "f");
                   },
                   "1:Error:PR_LoadProgs: pr_fielddefs[i].type & DEF_SAVEGLOBAL\n"},
        LoaderCase{"statement_before_field_words",
                   [](ProgramWriter& w) {
                       // A record size of -1 is refused on its own in field_words; the bad operand
                       // 9999 of statement 2 must be reported before it.
                       w.entity_field_words = -1;
                       w.Op(OP_ADD_F, 1, 2, 9999);
                   },
                   kGlobalIndex2},
        LoaderCase{"saveglobal_ok", [](ProgramWriter& w) { w.GlobalDef(TYPE_FLOAT | DEF_SAVEGLOBAL, 51, "y"); }, kLoads},
        LoaderCase{"unknown_opcode", [](ProgramWriter& w) { w.Op(66, 1, 2, 3); },
                   "1:Error:PR_LoadProgs: unknown opcode 66 at statement 2\n\n"},
        LoaderCase{"lower_statement_first",
                   [](ProgramWriter& w) {
                       // Statement 2 has a bad operand and statement 3 an unknown opcode. The
                       // message for statement 2 shows that each statement is checked whole before
                       // the next, not all opcodes first.
                       w.Op(OP_ADD_F, 1, 2, 9999);
                       w.Op(70);
                   },
                   kGlobalIndex2},
        LoaderCase{"operand_equal_count", [](ProgramWriter& w) { w.Op(OP_ADD_F, 64, 1, 1); }, kGlobalIndex2},
        LoaderCase{"operand_last_word", [](ProgramWriter& w) { w.Op(OP_ADD_F, 63, 63, 63); }, kLoads},
        LoaderCase{"vector_operand_last_word", [](ProgramWriter& w) { w.Op(OP_STORE_V, 63, 62); }, kLoads},
        LoaderCase{"store_c_unchecked", [](ProgramWriter& w) { w.Op(OP_STORE_F, 1, 2, 60000); }, kLoads},
        LoaderCase{"store_b_checked", [](ProgramWriter& w) { w.Op(OP_STORE_F, 1, 64); }, kGlobalIndex2},
        LoaderCase{"call_bc_unchecked", [](ProgramWriter& w) { w.Op(OP_CALL2, 1, 60000, 60000); }, kLoads},
        LoaderCase{"call_a_checked", [](ProgramWriter& w) { w.Op(OP_CALL0, 64); }, kGlobalIndex2},
        LoaderCase{"not_b_unchecked", [](ProgramWriter& w) { w.Op(OP_NOT_F, 1, 60000, 2); }, kLoads},
        LoaderCase{"not_c_checked", [](ProgramWriter& w) { w.Op(OP_NOT_F, 1, 0, 64); }, kGlobalIndex2},
        LoaderCase{"state_loads", [](ProgramWriter& w) { w.Op(OP_STATE, 1, 2, 60000); }, kLoads},
        LoaderCase{"done_a_checked", [](ProgramWriter& w) { w.Op(OP_DONE, 64); }, kGlobalIndex2},
        LoaderCase{"if_condition_bad", [](ProgramWriter& w) { w.Op(OP_IF, 64, 1); },
                   "1:Error:PR_LoadProgs: out of bounds IF/IFNOT (statement 2)\n\n"},
        LoaderCase{"goto_self", [](ProgramWriter& w) { w.Op(OP_GOTO, 0); }, kLoads},
        LoaderCase{"goto_past_end", [](ProgramWriter& w) { w.Op(OP_GOTO, 1); },
                   "1:Error:PR_LoadProgs: out of bounds GOTO (statement 2)\n\n"},
        LoaderCase{"goto_before_start", [](ProgramWriter& w) { w.Op(OP_GOTO, static_cast<uint16_t>(-3)); },
                   "1:Error:PR_LoadProgs: out of bounds GOTO (statement 2)\n\n"}), CaseName());

// IF at statement 10: offset -10 reaches statement 0, -11 leaves the table.
TEST(LoaderBoundary, IfBranchTargets) {
    for (int offset : {-10, -11}) {
        ProgramWriter w = SmallProgram();
        while (w.statements.size() < 10) w.Op(OP_RETURN, 0);
        // The filler makes this statement 10 whatever SmallProgram holds, up to ten statements.
        // The operand is stored as 16 unsigned bits, so -10 is written as 65526, and the loader
        // has to read it back as signed to reach statement 0.
        w.Op(OP_IFNOT, 1, static_cast<uint16_t>(offset));
        w.Op(OP_RETURN, 0);
        std::string got = LoadMessage(w, "if" + std::to_string(-offset));
        if (offset == -10)
            EXPECT_EQ(got.find("PR_LoadProgs"), std::string::npos) << got;
        else
            EXPECT_EQ(got, "1:Error:PR_LoadProgs: out of bounds IF/IFNOT (statement 10)\n\n");
    }
}

// The loader's own checks of what the engine trusts, each with its message.
struct EngineCheck {
    const char* name;
    std::function<void(ProgramWriter&)> edit;
    const char* message;  // the whole first line
};

void PrintTo(const EngineCheck& c, std::ostream* os) { *os << c.name; }

class EngineCheckTest : public ::testing::TestWithParam<EngineCheck> {};

TEST_P(EngineCheckTest, Refused) {
    const EngineCheck& c = GetParam();
    ProgramWriter w = SmallProgram();
    c.edit(w);
    // The prefix keeps these files apart from those of LoaderTest, should a case in each have the
    // same name.
    std::string got = LoadMessage(w, std::string("engine_") + c.name);
    // Compares the whole output, so a second message or anything printed by a program that ran
    // after all fails the test too.
    EXPECT_EQ(got, std::string("1:Error:") + c.message + "\n");
}

// Several cases sit one step past a limit. An entry at statement 2 equals the length of the
// two-statement table; a vector at word 62 needs words 62 to 64 of a store that ends at 63. 100000
// statements of 8 bytes make the 800000 bytes in the message. Cutting the store to 41 words also
// leaves x, at word 50, outside it, so few_globals shows that the store's size is checked before
// the definitions.
INSTANTIATE_TEST_SUITE_P(
    Checks, EngineCheckTest,
    ::testing::Values(
        EngineCheck{"negative_count", [](ProgramWriter& w) { w.header_override[9] = -1; },
                    "PR_LoadProgs: functions has a negative count (-1)"},
        EngineCheck{"statements_outside",
                    [](ProgramWriter& w) { w.header_override[3] = 100000; },
                    "PR_LoadProgs: statements lie outside the file (offset 76, 800000 bytes)"},
        EngineCheck{"globals_outside", [](ProgramWriter& w) { w.header_override[12] = -4; },
                    "PR_LoadProgs: globals lie outside the file (offset -4, 256 bytes)"},
        EngineCheck{"strings_outside", [](ProgramWriter& w) { w.header_override[10] = 1 << 20; },
                    "PR_LoadProgs: the string block lies outside the file (offset 1048576)"},
        EngineCheck{"few_globals", [](ProgramWriter& w) { w.globals.resize(41); },
                    "PR_LoadProgs: the global store has 41 words, fewer than the 42 system words"},
        EngineCheck{"field_words", [](ProgramWriter& w) { w.entity_field_words = -1; },
                    "PR_LoadProgs: entity_field_words -1 is out of range"},
        EngineCheck{"field_words_huge", [](ProgramWriter& w) { w.entity_field_words = 1 << 22; },
                    "PR_LoadProgs: entity_field_words 4194304 is out of range"},
        EngineCheck{"globals_over_statements",
                    [](ProgramWriter& w) { w.header_override[12] = 60 + 1; },
                    "PR_LoadProgs: the global store overlaps the statements"},
        EngineCheck{"functions_over_header", [](ProgramWriter& w) { w.header_override[8] = 0; },
                    "PR_LoadProgs: the functions overlap the header"},
        EngineCheck{"entry_outside",
                    [](ProgramWriter& w) { w.functions[1].entry_statement = 2; },
                    "PR_LoadProgs: function 1 starts outside the statement table (statement 2)"},
        EngineCheck{"frame_outside",
                    [](ProgramWriter& w) {
                        // Words 60 to 64: one more than the store has.
                        w.functions[1].frame_start = 60;
                        w.functions[1].frame_words = 5;
                    },
                    "PR_LoadProgs: function 1 has its frame outside the global store"},
        EngineCheck{"too_many_params", [](ProgramWriter& w) { w.functions[1].param_count = 9; },
                    "PR_LoadProgs: function 1 has 9 parameters, more than 8"},
        EngineCheck{"params_outside_frame",
                    [](ProgramWriter& w) {
                        // The frame is words 50 and 51. A parameter of three words would still fit
                        // the store, up to word 52, so only the check against the frame can refuse
                        // it.
                        w.functions[1].frame_start = 50;
                        w.functions[1].frame_words = 2;
                        w.functions[1].param_count = 1;
                        w.functions[1].param_words[0] = 3;
                    },
                    "PR_LoadProgs: function 1 has parameters outside its frame"},
        // Parameter 1 (words 7 on) past word 63, and one that ends at it:
        // that one is inside the store, and only its frame refuses it.
        EngineCheck{"param_outside_store",
                    [](ProgramWriter& w) {
                        w.functions[1].frame_start = 50;
                        w.functions[1].frame_words = 2;
                        w.functions[1].param_count = 2;
                        w.functions[1].param_words[0] = 1;
                        // Parameter 1 is passed from word 7 on, so 250 words would end at 257, far
                        // behind the 64 words of the store. This is reported before the frame,
                        // which is too small as well.
                        w.functions[1].param_words[1] = 250;
                    },
                    "PR_LoadProgs: function 1 has parameter 1 outside the global store"},
        EngineCheck{"param_at_the_store_end",
                    [](ProgramWriter& w) {
                        w.functions[1].frame_start = 50;
                        w.functions[1].frame_words = 2;
                        w.functions[1].param_count = 2;
                        w.functions[1].param_words[0] = 1;
                        // 7 + 57 is 64, exactly the store's end, so the check of the case above
                        // passes. The two parameters then need 1 + 57 = 58 words in a frame of 2.
                        w.functions[1].param_words[1] = 57;
                    },
                    "PR_LoadProgs: function 1 has parameters outside its frame"},
        EngineCheck{"function_name", [](ProgramWriter& w) { w.functions[1].name = 1 << 20; },
                    "PR_LoadProgs: function 1 names a text outside the string block"},
        EngineCheck{"global_name", [](ProgramWriter& w) { w.globaldefs[0].name = -1; },
                    "PR_LoadProgs: global definition 0 names a text outside the string block"},
        EngineCheck{"global_outside", [](ProgramWriter& w) { w.GlobalDef(TYPE_VECTOR, 62, "v"); },
                    "PR_LoadProgs: global definition 1 lies outside the global store"},
        EngineCheck{"field_outside",
                    [](ProgramWriter& w) {
                        // A vector at offset 1 takes words 1 to 3, and a record of three words
                        // ends at word 2. With four words the same field is accepted in
                        // CompilerShapes.
                        w.entity_field_words = 3;
                        w.FieldDef(TYPE_VECTOR, 1, "origin");
                    },
                    "PR_LoadProgs: field definition 0 lies outside the entity record"}), CaseName());

// What compilers write is never refused.
TEST(LoaderAccepts, CompilerShapes) {
    ProgramWriter w = SmallProgram();
    w.Builtin("print", 8);
    w.Builtin("nosuch", 99);  // refused only when called
    // This changes the last function added, the builtin nosuch: a negative parameter count must
    // load, while 9 is refused.
    w.functions.back().param_count = -1;
    w.entity_field_words = 4;
    w.FieldDef(TYPE_VECTOR, 1, "origin");
    // As vectors, these operands would reach words 64 and 65, the two spare words behind the
    // store. In the layout that Build makes, no table begins there, so the file loads.
    w.Op(OP_STORE_V, 62, 63);  // a one-word copy by the vector store at the very end
    std::string got = LoadMessage(w, "compiler_shapes");
    EXPECT_EQ(got.find("PR_LoadProgs"), std::string::npos) << got;
}

// The two spare words behind the global store may not be another table's
// first bytes when a vector operand reaches them; a one-word operand on the
// last word, or a vector that ends on it, reaches none of them.
TEST(LoaderBoundary, SpareWordsBeforeATable) {
    // A vector operand covers three words: at 61 it ends on word 63, at 62 it touches the first
    // spare word, and at 63 both.
    const struct {
        const char* name;
        uint16_t op;
        uint16_t b;  // the operand on the store's last words (64 of them)
        bool reaches;
    } cases[] = {
        {"spare_free", OP_STORE_V, 61, false},
        {"spare_word_free", OP_STORE_F, 63, false},
        {"spare_one", OP_STORE_V, 62, true},
        {"spare_reach", OP_STORE_V, 63, true},
    };
    for (const auto& c : cases) {
        ProgramWriter w = SmallProgram();
        // Operand 10 lies well inside the store even as a vector, so only the second operand
        // decides the verdict.
        w.Op(c.op, 10, c.b);
        std::vector<uint8_t> bytes = w.Build();
        ProgsHeader h;
        // The header is copied out, changed and copied back rather than edited in place, since its
        // offsets are needed as numbers while the file is still plain bytes.
        memcpy(&h, bytes.data(), sizeof h);
        // Move the statement table directly behind the globals, at the file's end.
        int32_t moved = static_cast<int32_t>(bytes.size());
        bytes.insert(bytes.end(), bytes.begin() + h.statements_offset,
                     bytes.begin() + h.statements_offset + 8 * h.statement_count);
        // Changed only after the old offset has served to find the table. The old table's bytes
        // stay in the file, but the header no longer points to them.
        h.statements_offset = moved;
        memcpy(bytes.data(), &h, sizeof h);
        std::string path = TempPath(std::string(c.name) + ".dat");
        // Written by hand because the writer's own Write would not know of the bytes changed after
        // Build.
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        std::string got = RunProgsvm(path).output;
        if (c.reaches)
            EXPECT_EQ(got, "Error:PR_LoadProgs: the global store overlaps the statements\n") << c.name;
        else
            EXPECT_EQ(got.find("PR_LoadProgs"), std::string::npos) << c.name << ": " << got;
    }
}

// A string block may start at the file's end (its one text is the empty
// one, the zero byte behind the file); one byte further it lies outside.
TEST(LoaderBoundary, StringBlockAtTheFileEnd) {
    for (int32_t past : {0, 1}) {
        // A program with nothing added is enough: the test is about where the string block starts,
        // and the loader's verdict is all that is looked at.
        std::vector<uint8_t> bytes = ProgramWriter().Build();
        ProgsHeader h;
        memcpy(&h, bytes.data(), sizeof h);
        // With past 0 the block starts at the first byte behind the file, with 1 a byte later. The
        // refusal names that same offset, so the expected text is built from the header.
        h.strings_offset = static_cast<int32_t>(bytes.size()) + past;
        memcpy(bytes.data(), &h, sizeof h);
        std::string path = TempPath("strings_at_end" + std::to_string(past) + ".dat");
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        std::string got = RunProgsvm(path).output;
        if (past)
            EXPECT_EQ(got, "Error:PR_LoadProgs: the string block lies outside the file (offset " +
                               std::to_string(h.strings_offset) + ")\n");
        else
            EXPECT_EQ(got.find("PR_LoadProgs"), std::string::npos) << got;
    }
}

TEST(LoaderAccepts, EmptyStatementTable) {
    // No statements and no main. How the run ends after loading is left open; only a loader
    // message would fail the test.
    ProgramWriter w;
    std::string got = LoadMessage(w, "empty_statements");
    EXPECT_EQ(got.find("PR_LoadProgs"), std::string::npos) << got;
}

TEST(StartUp, UnreadableFiles) {
    std::string empty = TempPath("empty.dat");
    // Opening for writing and closing at once leaves a file of no bytes, which is refused with the
    // same message as one that cannot be read.
    fclose(fopen(empty.c_str(), "wb"));
    EXPECT_EQ(RunProgsvm(empty).output, "Error:PR_LoadProgs: couldn't load " + empty + "\n");
    EXPECT_EQ(RunProgsvm(TempPath("missing.dat")).status, 1);
    // With no arguments the interpreter reads progs.dat in the current folder.
    ProcessResult r = RunCommand("cd " + TempPath("") + " && " + PROGSVM_BIN);
    // Holds only as long as no test leaves a progs.dat in the test folder. The message gives the
    // name as the interpreter uses it, without a folder.
    EXPECT_EQ(r.output, "Error:PR_LoadProgs: couldn't load progs.dat\n");
    EXPECT_EQ(r.status, 1);
}

TEST(StartUp, ShortFile) {
    std::string path = TempPath("short.dat");
    FILE* f = fopen(path.c_str(), "wb");
    // A right version and a right checksum (the crc case refuses 41331, one more), so the length
    // of 8 bytes is the only thing left to refuse.
    const int32_t words[2] = {6, 41330};
    fwrite(words, 4, 2, f);
    fclose(f);
    EXPECT_EQ(RunProgsvm(path).output, "Error:PR_LoadProgs: file is shorter than its header (8 bytes)\n");
}

}  // namespace
