// Debug builds re-check at every statement what the loader checked once: a
// statement the loader would have refused, put in place after loading,
// stops the run at that statement with the first operand at fault.
#include <csignal>

#include "exec/pr_check.h"
#include "host/host_assert.h"

#include "test_engine_fixture.h"

namespace {

enum : uint16_t {
    K_TEXT = 60,   // string: "before\n"
    K_PRINT = 61,  // function: the print builtin
};

// main prints "before\n", then runs statement 3, an ADD_F on valid words
// until a case changes it.
ProgramWriter CheckedProgram() {
    ProgramWriter w;
    w.Op(OP_DONE);
    w.SetInt(K_TEXT, w.String("before\n"));
    w.SetInt(K_PRINT, w.Builtin("print", 8));
    int32_t main = w.Function("main");
    w.Op(OP_STORE_S, K_TEXT, GLOBAL_PARM(0));
    w.Op(OP_CALL1, K_PRINT);
    w.Op(OP_ADD_F, 50, 51, 52);
    w.Op(OP_RETURN, 0);
    w.Main(main);
    return w;
}

TEST(EngineDebugChecks, RunStopsAtTheFirstOperandTheLoaderWouldHaveRefused) {
#ifdef NDEBUG
    GTEST_SKIP() << "builds with NDEBUG trust the loader's checks";
#endif
    const struct {
        const char* name;
        Statement statement;  // replaces statement 3 after loading
        const char* fault;
    } cases[] = {
        {"word", {OP_ADD_F, 50, 51, 64}, "statement 3 (ADD_F): operand c (64) lies outside the 64 global words"},
        {"first of two", {OP_ADD_F, 70, 51, 80}, "statement 3 (ADD_F): operand a (70) lies outside the 64 global words"},
        {"vector", {OP_STORE_V, 64, 50, 0}, "statement 3 (STORE_V): operand a (64) lies outside the 64 global words"},
        {"goto before", {OP_GOTO, static_cast<uint16_t>(-4), 0, 0},
         "statement 3 (GOTO): branch a to -1 lies outside the 5 statements"},
        {"if past", {OP_IF, 50, 2, 0}, "statement 3 (IF): branch b to 5 lies outside the 5 statements"},
    };
    for (const auto& c : cases) {
        LoadEngineProgram(CheckedProgram());
        progs.statements[3] = c.statement;
        ChildResult r = RunInChild([] { PR_ExecuteProgram(progs.globals[GLOBAL_MAIN_FUNCTION].i); });
        EXPECT_EQ(r.status, 128 + SIGABRT) << c.name;
        const std::string head = "before\nError:internal check failed at ";
        EXPECT_EQ(r.output.substr(0, head.size()), head) << c.name << ": " << r.output;
        EXPECT_NE(r.output.find(std::string(": ") + c.fault + " ("), std::string::npos) << c.name << ": " << r.output;
    }
}

// A function whose entry is put outside the statement table after loading
// stops at its first statement, with the message that says so.
TEST(EngineDebugChecks, AnEntryOutsideTheStatementsStopsWithItsMessage) {
#ifdef NDEBUG
    GTEST_SKIP() << "builds with NDEBUG trust the loader's checks";
#endif
    for (int32_t entry : {5, 6}) {
        LoadEngineProgram(CheckedProgram());
        const int32_t main = progs.globals[GLOBAL_MAIN_FUNCTION].i;
        progs.functions[main].entry_statement = entry;
        ChildResult r = RunInChild([main] { PR_ExecuteProgram(main); });
        EXPECT_EQ(r.status, 128 + SIGABRT) << entry;
        const std::string head = "Error:internal check failed at ";
        EXPECT_EQ(r.output.substr(0, head.size()), head) << entry << ": " << r.output;
        const std::string fault = ": statement " + std::to_string(entry) + " lies outside the 5 statements (";
        EXPECT_NE(r.output.find(fault), std::string::npos) << entry << ": " << r.output;
    }
}

// The re-check itself, called directly in every build: the first fault by
// its operand's role, in the order a, b, c; nothing for a statement the
// loader passes, the last word and the last statement included, and nothing
// for an op outside the table, which the loop reports.
TEST(EngineDebugChecks, StatementFaultNamesTheFirstOperandOutsideItsTable) {
    const struct {
        const char* name;
        int32_t at;           // the statement checked
        Statement statement;  // replaces statement 3 after loading
        const char* fault;    // null: none
    } cases[] = {
        {"valid", 3, {OP_ADD_F, 50, 51, 52}, nullptr},
        {"last word", 3, {OP_ADD_F, 63, 63, 63}, nullptr},
        {"vector at the last word", 3, {OP_STORE_V, 63, 50, 0}, nullptr},
        {"unknown op", 3, {OP_COUNT, 900, 900, 900}, nullptr},
        {"unused operand", 3, {OP_NOT_F, 50, 900, 51}, nullptr},
        {"word c", 3, {OP_ADD_F, 50, 51, 64}, "statement 3 (ADD_F): operand c (64) lies outside the 64 global words"},
        {"word b", 3, {OP_ADD_F, 50, 64, 52}, "statement 3 (ADD_F): operand b (64) lies outside the 64 global words"},
        {"first of two", 3, {OP_ADD_F, 70, 51, 80}, "statement 3 (ADD_F): operand a (70) lies outside the 64 global words"},
        {"vector", 3, {OP_STORE_V, 64, 50, 0}, "statement 3 (STORE_V): operand a (64) lies outside the 64 global words"},
        {"goto to the first", 3, {OP_GOTO, static_cast<uint16_t>(-3), 0, 0}, nullptr},
        {"goto before", 3, {OP_GOTO, static_cast<uint16_t>(-4), 0, 0},
         "statement 3 (GOTO): branch a to -1 lies outside the 5 statements"},
        {"if to the last", 3, {OP_IF, 50, 1, 0}, nullptr},
        {"if past", 3, {OP_IF, 50, 2, 0}, "statement 3 (IF): branch b to 5 lies outside the 5 statements"},
        {"statement -1", -1, {OP_ADD_F, 50, 51, 52}, "statement -1 lies outside the 5 statements"},
        {"statement 5", 5, {OP_ADD_F, 50, 51, 52}, "statement 5 lies outside the 5 statements"},
        {"statement 4", 4, {OP_ADD_F, 50, 51, 52}, nullptr},
    };
    for (const auto& c : cases) {
        LoadEngineProgram(CheckedProgram());
        progs.statements[3] = c.statement;
        const char* fault = PR_StatementFault(c.at);
        if (!c.fault)
            EXPECT_EQ(fault, nullptr) << c.name << ": " << fault;
        else
            EXPECT_STREQ(fault, c.fault) << c.name;
    }
}

// A failed internal check, in any build: what was printed before it, then
// its one line, and an abort rather than the status of a refused program.
TEST(EngineDebugChecks, AFailedCheckPrintsItsLineAndAborts) {
    ChildResult r = RunInChild([] {
        printf("before\n");
        HOST_AssertFailed("exec/some.cpp", 12, "n > 0", "a count went below zero");
    });
    EXPECT_EQ(r, (ChildResult{128 + SIGABRT,
                              "before\nError:internal check failed at exec/some.cpp:12: a count went below zero (n > 0)\n"}));
}

}  // namespace
