// progstool run: the same run as progsvm, the profile report only on request,
// and its usage.
#include <gtest/gtest.h>

#include "progs/progdefs.h"
#include "support/progwriter.h"
#include "support/process.h"

namespace {

// main prints the argument text, then loops through a call so that it is charged.
std::string ArgumentProgram() {
    ProgramWriter w;
    w.Op(OP_DONE);
    int32_t print = w.Builtin("print", 8);
    w.GlobalDef(TYPE_FUNCTION, 50, "print");
    w.SetInt(50, print);
    int32_t main = w.Function("main");
    w.Op(OP_STORE_S, GLOBAL_ARGUMENT_TEXT, GLOBAL_PARM(0));
    w.Op(OP_CALL1, 50);
    w.Op(OP_RETURN, 0);
    w.Main(main);
    std::string path = TempPath("tool-run.dat");
    w.Write(path);
    return path;
}

TEST(ToolRun, RunsAsProgsvmDoes) {
    std::string path = ArgumentProgram();
    ProcessResult direct = RunProgsvm(path + " one --profile two");
    ProcessResult tool = RunCommand(std::string(PROGSTOOL_BIN) + " run " + path + " one --profile two");
    EXPECT_EQ(direct.output, "one --profile two ");
    EXPECT_EQ(tool.output, direct.output);
    EXPECT_EQ(tool.status, 0);
}

TEST(ToolRun, ProfileFollowsTheRun) {
    std::string path = ArgumentProgram();
    ProcessResult r = RunCommand(std::string(PROGSTOOL_BIN) + " run --profile " + path + " x");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "x       2 main\n");
}

TEST(ToolRun, FailureEndsAsInProgsvm) {
    ProcessResult r = RunCommand(std::string(PROGSTOOL_BIN) + " run --profile " + TempPath("missing.dat"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "Error:PR_LoadProgs: couldn't load " + TempPath("missing.dat") + "\n");
}

TEST(ToolRun, Usage) {
    ProcessResult help = RunCommand(std::string(PROGSTOOL_BIN) + " run --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind("usage: progstool run [--profile] PROGRAM [ARGS...]\n", 0), 0u) << help.output;
    for (const char* words : {"", "--profile", "--bogus x.dat"}) {
        ProcessResult r = RunCommand(std::string(PROGSTOOL_BIN) + " run " + words);
        EXPECT_EQ(r.status, 2) << words;
        EXPECT_EQ(r.output, help.output) << words;
    }
}

}  // namespace
