// progstool run: the same run as progsvm, the profile report only on request,
// and its usage.
#include <gtest/gtest.h>

#include "progs/progdefs.h"
#include "support/progwriter.h"
#include "support/process.h"

namespace {

// Writes small program files and runs them in separate processes through progstool run, comparing
// status, standard output and standard error with fixed texts or with what progsvm gives for the
// same file. ArgumentProgram returns the path that most tests put into their command lines. Word
// order matters there: options before the path belong to the tool, and everything after it goes to
// the program.
const char* const kProfileHeader =
    "profile: statements charged to each function; each CALL charges the function that makes it with every "
    "statement run since the previous CALL, the CALL included\n";

// main prints the argument text, then loops through a call so that it is charged.
std::string ArgumentProgram() {
    ProgramWriter w;
    w.Op(OP_DONE);
    int32_t print = w.Builtin("print", 8);
    w.GlobalDef(TYPE_FUNCTION, 50, "print");
    w.SetInt(50, print);
    int32_t main = w.Function("main");
    // The CALL1 charges main with 2 statements, this store and itself. The RETURN runs after the
    // last CALL and is charged to nobody, which gives the "2 main" line in the reports.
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
    // The --profile after the path reaches the program as plain text and turns on no report. The
    // argument text has a blank after each word, the last included.
    EXPECT_EQ(direct.output, "one --profile two ");
    EXPECT_EQ(tool.output, direct.output);
    EXPECT_EQ(tool.status, 0);
}

TEST(ToolRun, ProfileFollowsTheRun) {
    std::string path = ArgumentProgram();
    ProcessResult r = RunCommand(std::string(PROGSTOOL_BIN) + " run --profile " + path + " x");
    EXPECT_EQ(r.status, 0);
    // The program prints no newline, so the report's header follows "x " on the same line.
    EXPECT_EQ(r.output, "x " + std::string(kProfileHeader) + "      2 main\n");
}

TEST(ToolRun, FailureEndsAsInProgsvm) {
    // A file that cannot be read is named with the reason on standard error.
    ProcessResult r = RunKeepingErrors(std::string(PROGSTOOL_BIN) + " run --profile " + TempPath("missing.dat"));
    EXPECT_EQ(r.status, 1);
    // Even with --profile given, a run that never started prints no report header.
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errors, "progstool run: cannot read " + TempPath("missing.dat") + ": No such file or directory\n");
    // The loader's refusal is its Error: line, as in progsvm.
    ProgramWriter w;
    w.header_override[0] = 7;
    std::string bad = TempPath("tool-run-v7.dat");
    w.Write(bad);
    r = RunCommand(std::string(PROGSTOOL_BIN) + " run " + bad);
    EXPECT_EQ(r.status, 1);
    // The refusal goes to standard output, so comparing the two outputs covers its whole text.
    EXPECT_EQ(r.output, RunProgsvm(bad).output);
}

TEST(ToolRun, ProfileToAFile) {
    std::string path = ArgumentProgram();
    std::string report = TempPath("tool-run.profile");
    ProcessResult r = RunCommand(std::string(PROGSTOOL_BIN) + " run --profile=" + report + " " + path + " x");
    EXPECT_EQ(r.status, 0);
    // With a file named, standard output carries the program's own text and nothing of the report.
    EXPECT_EQ(r.output, "x ");
    FILE* f = fopen(report.c_str(), "rb");
    ASSERT_TRUE(f);
    char buffer[4096];
    size_t n = fread(buffer, 1, sizeof buffer, f);
    fclose(f);
    EXPECT_EQ(std::string(buffer, n), std::string(kProfileHeader) + "      2 main\n");
    // The report never replaces the program it runs.
    r = RunKeepingErrors(std::string(PROGSTOOL_BIN) + " run --profile=" + path + " " + path);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find(path), std::string::npos) << r.errors;
    // Running the program once more shows that the refused report left its file intact.
    EXPECT_EQ(RunProgsvm(path + " y").output, "y ");
}

TEST(ToolRun, Usage) {
    ProcessResult help = RunCommand(std::string(PROGSTOOL_BIN) + " run --help");
    EXPECT_EQ(help.status, 0);
    // Searching backwards from position 0 can match only at the start, so the usage line must come
    // first.
    EXPECT_EQ(help.output.rfind("usage: progstool run [--profile[=FILE]] PROGRAM [ARGS...]\n", 0), 0u)
        << help.output;
    EXPECT_NE(help.output.find("each CALL charges the function that makes it"), std::string::npos) << help.output;
    const struct {
        const char* words;
        const char* message;
    } cases[] = {{"", "missing PROGRAM"}, {"--profile", "missing PROGRAM"}, {"--bogus x.dat", "unknown option '--bogus'"},
                 {"-p x.dat", "unknown option '-p'"}};
    // Usage errors exit with 2, where a failed load exits with 1. The option is rejected before
    // x.dat is opened, or the message would say that it cannot be read.
    for (const auto& c : cases) {
        ProcessResult r = RunKeepingErrors(std::string(PROGSTOOL_BIN) + " run " + c.words);
        EXPECT_EQ(r.status, 2) << c.words;
        EXPECT_EQ(r.output, "") << c.words;
        EXPECT_EQ(r.errors, std::string("progstool run: ") + c.message +
                                "\nTry 'progstool run --help' for more information.\n");
    }
}

}  // namespace
