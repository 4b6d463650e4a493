// Standard output that cannot be written, and standard descriptors closed at
// start-up, for both binaries as processes: status 1 and the one line on
// standard error at a failed flush or at exit; a closed descriptor never
// taken by a file the program opens.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "progs/progdefs.h"
#include "support/process.h"
#include "support/progwriter.h"

namespace {

// Global words of the programs below.
enum : uint16_t {
    G_PRINT = 42,
    G_READ_WORD,
    G_OPEN,
    G_CLOSE,
    G_WRITE,
    G_TEXT,       // string: the line printed
    G_AFTER,      // string: "after.txt"
    G_IN_NAME,    // string: "in.txt"
    G_OUT_NAME,   // string: "out.txt"
    G_DATA,       // string: "data\n"
    G_OPEN_OUT,   // string: "["
    G_CLOSE_OUT,  // string: "]\n"
    G_ZERO,       // float 0
    G_ONE,        // float 1
    G_TWO,        // float 2
    G_COUNT,      // float: loop counter
    G_IN_FD,      // float: descriptor
    G_OUT_FD,     // float: descriptor
};

// How a program of OutputProgram sends its text to standard output.
enum class Send { Print, PrintThenReadWord, PrintPastTheBuffer, WriteDescriptor1 };

// A program with the builtins and texts of this file; main is not yet written.
ProgramWriter Base(int32_t* main) {
    ProgramWriter w;
    w.Op(OP_DONE);
    *main = w.Function("main");
    w.SetInt(G_PRINT, w.Builtin("Print", 8));
    w.SetInt(G_READ_WORD, w.Builtin("ReadWord", 30));
    w.SetInt(G_OPEN, w.Builtin("FileOpen", 40));
    w.SetInt(G_CLOSE, w.Builtin("FileClose", 41));
    w.SetInt(G_WRITE, w.Builtin("FileWrite", 43));
    w.SetInt(G_TEXT, w.String(std::string(63, 'o') + "\n"));
    w.SetInt(G_AFTER, w.String("after.txt"));
    w.SetInt(G_IN_NAME, w.String("in.txt"));
    w.SetInt(G_OUT_NAME, w.String("out.txt"));
    w.SetInt(G_DATA, w.String("data\n"));
    w.SetInt(G_OPEN_OUT, w.String("["));
    w.SetInt(G_CLOSE_OUT, w.String("]\n"));
    w.SetFloat(G_ZERO, 0);
    w.SetFloat(G_ONE, 1);
    w.SetFloat(G_TWO, 2);
    w.SetFloat(G_COUNT, 2000);  // 2000 lines of 64 bytes: twice the output buffer
    return w;
}

// A program that sends a line to standard output as [send] says, then
// creates the file after.txt: a run that ends at the failed output never
// creates it.
std::string OutputProgram(Send send) {
    int32_t main;
    ProgramWriter w = Base(&main);
    switch (send) {
    case Send::Print:
        w.Op(OP_STORE_S, G_TEXT, GLOBAL_PARM(0));
        w.Op(OP_CALL1, G_PRINT);
        break;
    case Send::PrintThenReadWord:  // the read flushes the line first
        w.Op(OP_STORE_S, G_TEXT, GLOBAL_PARM(0));
        w.Op(OP_CALL1, G_PRINT);
        w.Op(OP_CALL0, G_READ_WORD);
        break;
    case Send::PrintPastTheBuffer: {  // the stream flushes by itself when its buffer is full
        int loop = w.Op(OP_STORE_S, G_TEXT, GLOBAL_PARM(0));
        w.Op(OP_CALL1, G_PRINT);
        w.Op(OP_SUB_F, G_COUNT, G_ONE, G_COUNT);
        int branch = w.Op(OP_IF, G_COUNT);
        w.statements[branch].b = static_cast<uint16_t>(loop - branch);
        break;
    }
    case Send::WriteDescriptor1:
        w.Op(OP_STORE_F, G_ONE, GLOBAL_PARM(0));
        w.Op(OP_STORE_S, G_TEXT, GLOBAL_PARM(1));
        w.Op(OP_CALL2, G_WRITE);
        break;
    }
    w.Op(OP_STORE_S, G_AFTER, GLOBAL_PARM(0));
    w.Op(OP_STORE_F, G_TWO, GLOBAL_PARM(1));
    w.Op(OP_CALL2, G_OPEN);
    w.Op(OP_RETURN, 0);
    w.Main(main);
    std::string path = TempPath("output-" + std::to_string(static_cast<int>(send)) + ".dat");
    w.Write(path);
    return path;
}

// A program that opens out.txt for writing and in.txt for reading (in.txt
// first when [input_first]), writes "data\n" to out.txt, then prints the
// next word of standard input in brackets and closes both files.
std::string FileProgram(bool input_first) {
    int32_t main;
    ProgramWriter w = Base(&main);
    auto open = [&](uint16_t name, uint16_t mode, uint16_t fd) {
        w.Op(OP_STORE_S, name, GLOBAL_PARM(0));
        w.Op(OP_STORE_F, mode, GLOBAL_PARM(1));
        w.Op(OP_CALL2, G_OPEN);
        w.Op(OP_STORE_F, GLOBAL_RETURN, fd);
    };
    if (input_first) open(G_IN_NAME, G_ZERO, G_IN_FD);
    open(G_OUT_NAME, G_TWO, G_OUT_FD);
    if (!input_first) open(G_IN_NAME, G_ZERO, G_IN_FD);
    w.Op(OP_STORE_F, G_OUT_FD, GLOBAL_PARM(0));
    w.Op(OP_STORE_S, G_DATA, GLOBAL_PARM(1));
    w.Op(OP_CALL2, G_WRITE);
    w.Op(OP_CALL0, G_READ_WORD);
    w.Op(OP_STORE_S, G_OPEN_OUT, GLOBAL_PARM(0));
    w.Op(OP_STORE_S, GLOBAL_RETURN, GLOBAL_PARM(1));
    w.Op(OP_STORE_S, G_CLOSE_OUT, GLOBAL_PARM(2));
    w.Op(OP_CALL3, G_PRINT);
    w.Op(OP_STORE_F, G_OUT_FD, GLOBAL_PARM(0));
    w.Op(OP_CALL1, G_CLOSE);
    w.Op(OP_STORE_F, G_IN_FD, GLOBAL_PARM(0));
    w.Op(OP_CALL1, G_CLOSE);
    w.Op(OP_RETURN, 0);
    w.Main(main);
    std::string path = TempPath(input_first ? "files-input-first.dat" : "files-output-first.dat");
    w.Write(path);
    return path;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Runs [command] in the test folder through sh with the redirections
// [redirect] behind it; standard error is what comes back, standard output
// goes where [redirect] sends it.
ProcessResult RunRedirected(const std::string& command, const std::string& redirect) {
    return RunCommand("sh -c 'cd " + TempPath("") + " && " + command + " 2>&1 " + redirect + "'");
}

const struct {
    const char* redirect;
    const char* cause;
} unwritable[] = {
    {">/dev/full", "No space left on device"},
    {">&-", "Bad file descriptor"},
};

TEST(StandardOutput, ThatCannotBeWrittenEndsTheRunWithOneLineOnStandardError) {
    std::string hello = OutputProgram(Send::Print);
    std::string ents = TempPath("world.ent");
    std::ofstream(ents) << "{\n\"classname\" \"worldspawn\"\n}\n";
    const std::string vm = PROGSVM_BIN, tool = PROGSTOOL_BIN;
    const struct {
        std::string command, name;
        bool stops_at_the_flush;  // the output fails before after.txt is made; else at exit
    } commands[] = {
        {vm + " " + hello, "progsvm", false},
        {vm + " " + OutputProgram(Send::PrintThenReadWord), "progsvm", true},
        {vm + " " + OutputProgram(Send::PrintPastTheBuffer), "progsvm", true},
        {vm + " " + OutputProgram(Send::WriteDescriptor1), "progsvm", true},
        {vm + " " + TempPath("missing.dat"), "progsvm", true},  // the Error: line is what is lost
        {tool + " run " + hello, "progstool", false},
        {tool + " info " + hello, "progstool", false},
        {tool + " dis " + hello, "progstool", false},
        {tool + " spawn " + hello + " " + ents, "progstool", false},
        {tool + " --help", "progstool", false},
    };
    const std::string after = TempPath("after.txt");
    for (const auto& c : commands) {
        // With standard output to a pipe, nothing comes on standard error.
        remove(after.c_str());
        ProcessResult fine = RunRedirected(c.command, ">/dev/null");
        EXPECT_EQ(fine.output, "") << c.command;
        for (const auto& u : unwritable) {
            remove(after.c_str());
            ProcessResult r = RunRedirected(c.command, u.redirect);
            EXPECT_EQ(r.status, 1) << c.command << " " << u.redirect;
            EXPECT_EQ(r.output, c.name + ": standard output: " + u.cause + "\n") << c.command << " " << u.redirect;
            if (c.stops_at_the_flush) {
                EXPECT_FALSE(Exists(after)) << c.command << " " << u.redirect << ": the run went on after the failure";
            }
        }
    }
}

// A program that prints "a", writes "b" to descriptor 2 with the file
// builtin, then prints "c".
std::string InterleavedProgram() {
    int32_t main;
    ProgramWriter w = Base(&main);
    const uint16_t g_a = G_OUT_FD + 1, g_b = G_OUT_FD + 2, g_c = G_OUT_FD + 3;
    w.SetInt(g_a, w.String("a"));
    w.SetInt(g_b, w.String("b"));
    w.SetInt(g_c, w.String("c"));
    w.Op(OP_STORE_S, g_a, GLOBAL_PARM(0));
    w.Op(OP_CALL1, G_PRINT);
    w.Op(OP_STORE_F, G_TWO, GLOBAL_PARM(0));
    w.Op(OP_STORE_S, g_b, GLOBAL_PARM(1));
    w.Op(OP_CALL2, G_WRITE);
    w.Op(OP_STORE_S, g_c, GLOBAL_PARM(0));
    w.Op(OP_CALL1, G_PRINT);
    w.Op(OP_RETURN, 0);
    w.Main(main);
    std::string path = TempPath("interleaved.dat");
    w.Write(path);
    return path;
}

// With standard output and standard error on one pipe, what the program
// printed comes before what goes to standard error after it: a write to
// descriptor 2, and a tool's refusal to write its report at the end.
TEST(StandardOutput, IsFlushedBeforeAnythingGoesToStandardError) {
    const std::string program = InterleavedProgram();
    const std::string missing = TempPath("no-such-folder") + "/report";
    const std::string tool = PROGSTOOL_BIN;
    const struct {
        std::string command, output;
    } cases[] = {
        {std::string(PROGSVM_BIN) + " " + program, "abc"},
        {tool + " run " + program, "abc"},
        {tool + " run --profile=" + missing + " " + program,
         "abcprogstool run: cannot write " + missing + ": No such file or directory\n"},
    };
    for (const auto& c : cases) {
        ProcessResult r = RunRedirected(c.command, "");
        EXPECT_EQ(r.output, c.output) << c.command;
    }
}

TEST(StandardOutput, ClosedAtStartWithNothingPrintedIsNoFailure) {
    ProcessResult r = RunRedirected(
        std::string(PROGSTOOL_BIN) + " asm " + TESTS_SOURCE_DIR + "/cases/builtins/hello.pasm -o " + TempPath("quiet.dat"),
        ">&-");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "");
}

// A file the program opens never takes a closed standard descriptor: the
// printed text does not land in out.txt, standard input does not read in.txt.
TEST(StandardDescriptors, ClosedAtStartAreNeverTakenByTheProgramsFiles) {
    const struct {
        bool input_first;
        const char* redirect;
        int status;
        std::string output;  // standard output and standard error
    } cases[] = {
        {false, ">&-", 1, "progsvm: standard output: Bad file descriptor\n"},
        {true, "<&-", 0, "[]\n"},
        {false, "<&-", 0, "[]\n"},
        {false, ">/dev/full 2>&-", 1, ""},
        {false, "2>&-", 0, "[]\n"},
    };
    const std::string in = TempPath("in.txt"), out = TempPath("out.txt");
    for (const auto& c : cases) {
        std::ofstream(in) << "secret words\n";
        remove(out.c_str());
        ProcessResult r = RunRedirected(std::string(PROGSVM_BIN) + " " + FileProgram(c.input_first), c.redirect);
        EXPECT_EQ(r.status, c.status) << c.redirect;
        EXPECT_EQ(r.output, c.output) << c.redirect;
        EXPECT_EQ(ReadFile(out), "data\n") << c.redirect << ": out.txt holds only what the program wrote";
        EXPECT_EQ(ReadFile(in), "secret words\n") << c.redirect;
    }
}

// With descriptor 2 closed at start-up, the first file the program opens
// gets descriptor 3 (the lowest free one above 2), and what the program writes to descriptor 2 does not
// land in it; with descriptor 1 closed, even a one-character output fails.
TEST(StandardDescriptors, ClosedAtStartKeepTheirNumbers) {
    int32_t main;
    ProgramWriter w = Base(&main);
    const uint16_t g_ftos = G_OUT_FD + 1, g_report = G_OUT_FD + 2, g_x = G_OUT_FD + 3;
    w.SetInt(g_ftos, w.Builtin("FloatToText", 9));
    w.SetInt(g_report, w.String("report\n"));
    w.SetInt(g_x, w.String("x"));
    w.Op(OP_STORE_S, G_OUT_NAME, GLOBAL_PARM(0));
    w.Op(OP_STORE_F, G_TWO, GLOBAL_PARM(1));
    w.Op(OP_CALL2, G_OPEN);
    w.Op(OP_STORE_F, GLOBAL_RETURN, G_OUT_FD);
    w.Op(OP_STORE_F, G_TWO, GLOBAL_PARM(0));
    w.Op(OP_STORE_S, g_report, GLOBAL_PARM(1));
    w.Op(OP_CALL2, G_WRITE);
    w.Op(OP_STORE_F, G_OUT_FD, GLOBAL_PARM(0));
    w.Op(OP_STORE_S, G_DATA, GLOBAL_PARM(1));
    w.Op(OP_CALL2, G_WRITE);
    w.Op(OP_STORE_F, G_OUT_FD, GLOBAL_PARM(0));
    w.Op(OP_CALL1, g_ftos);
    w.Op(OP_STORE_S, GLOBAL_RETURN, GLOBAL_PARM(0));
    w.Op(OP_CALL1, G_PRINT);
    w.Op(OP_RETURN, 0);
    w.Main(main);
    const std::string program = TempPath("descriptor-numbers.dat"), out = TempPath("out.txt");
    w.Write(program);
    remove(out.c_str());
    // The runner may have left descriptors of its own open: the number with
    // descriptor 2 open is the one to get (3 from a shell).
    ProcessResult open_run = RunRedirected(std::string(PROGSVM_BIN) + " " + program, "2>/dev/null");
    ASSERT_EQ(open_run.status, 0);
    EXPECT_GE(std::stoi(open_run.output), 3);
    remove(out.c_str());
    ProcessResult r = RunRedirected(std::string(PROGSVM_BIN) + " " + program, "2>&-");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, open_run.output);
    EXPECT_EQ(ReadFile(out), "data\n") << "out.txt holds only what the program wrote to it";

    ProgramWriter one = Base(&main);
    one.SetInt(g_x, one.String("x"));
    one.Op(OP_STORE_S, g_x, GLOBAL_PARM(0));
    one.Op(OP_CALL1, G_PRINT);
    one.Op(OP_RETURN, 0);
    one.Main(main);
    const std::string one_char = TempPath("one-character.dat");
    one.Write(one_char);
    r = RunRedirected(std::string(PROGSVM_BIN) + " " + one_char, ">&-");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "progsvm: standard output: Bad file descriptor\n");
}

}  // namespace
