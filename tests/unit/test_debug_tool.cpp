// progstool debug and run's new options on the command line: usage errors
// end with status 2, a missing commands file is a failure, and a debugger
// session over a program file written by the test writer works without a
// line table, by statement.
#include <gtest/gtest.h>

#include <fstream>

#include "support/progwriter.h"

namespace {

std::string Tool(const std::string& words) { return std::string(PROGSTOOL_BIN) + " " + words; }

TEST(DebugTool, UsageErrors) {
    for (const char* words : {"debug", "debug --bogus x.dat", "debug --commands", "debug --source-dir"}) {
        ProcessResult r = RunCommand(Tool(words));
        EXPECT_EQ(r.status, 2) << words;
        EXPECT_EQ(r.output, "") << words;  // usage errors go to standard error
    }
}

TEST(DebugTool, MissingCommandsFileFails) {
    ProcessResult r = RunCommand(Tool("debug --commands " + TempPath("no-such-commands") + " x.dat"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "");
}

// A compiler's file without a line table: breakpoints by function and
// statement, stepping by statement, the value of a global, a normal end.
TEST(DebugTool, SessionByStatementWithoutLines) {
    ProgramWriter w;
    w.Op(OP_DONE);
    w.GlobalDef(TYPE_FLOAT, 50, "x");
    w.SetFloat(51, 2.5f);
    w.GlobalDef(TYPE_FLOAT, 51, "IMMEDIATE");
    int32_t main = w.Function("main");
    w.Op(OP_STORE_F, 51, 50);
    w.Op(OP_ADD_F, 50, 50, 50);
    w.Op(OP_RETURN, 0);
    w.Main(main);
    std::string program = TempPath("debug-nolines.dat");
    w.Write(program);
    std::string commands = TempPath("debug-nolines.commands");
    std::ofstream(commands) << "break main\nrun\nprint x\nstepi\nstepi\nprint x\ncontinue\nprint x\nbt\n";
    ProcessResult r = RunCommand(Tool("debug --commands " + commands + " " + program));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output,
              "(progs) break main\n"
              "Breakpoint 1 at statement 1\n"
              "(progs) run\n"
              "\n"
              "Breakpoint 1, main () at statement 1\n"
              "@1\tSTORE_F    2.5, x\n"
              "(progs) print x\n"
              "x = 0\n"
              "(progs) stepi\n"
              "@2\tADD_F      x, x, x\n"
              "(progs) stepi\n"
              "@3\tRETURN\n"
              "(progs) print x\n"
              "x = 5\n"
              "(progs) continue\n"
              "Program exited normally.\n"
              "(progs) print x\n"
              "x = 5\n"
              "(progs) bt\n"
              "No stack.\n");
}

}  // namespace
