// progstool debug and run's new options on the command line: usage errors
// end with status 2, a missing commands file is a failure, and a debugger
// session over a program file written by the test writer works without a
// line table, by statement.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "progs/pr_lines.h"
#include "support/process.h"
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
              "$1 = 0\n"
              "(progs) stepi\n"
              "@2\tADD_F      x, x, x\n"
              "(progs) stepi\n"
              "@3\tRETURN\n"
              "(progs) print x\n"
              "$2 = 5\n"
              "(progs) continue\n"
              "Program exited normally.\n"
              "(progs) print x\n"
              "$3 = 5\n"
              "(progs) bt\n"
              "No stack.\n");
}

// A file as a compiler writes it, with its line table and its source
// beside it: a breakpoint by FILE:LINE, stepping by line into a call,
// finish with the value, and the source lines shown at each stop.
TEST(DebugTool, SessionOnACompilersFileWithItsLineTable) {
    ProgramWriter w;
    w.Op(OP_DONE);
    w.GlobalDef(TYPE_FLOAT, 50, "x");
    w.GlobalDef(TYPE_FLOAT, 51, "y");
    w.SetFloat(52, 4.0f);
    w.GlobalDef(TYPE_FLOAT, 52, "IMMEDIATE");
    w.SetFloat(53, 1.0f);
    w.GlobalDef(TYPE_FLOAT, 53, "IMMEDIATE");
    int32_t twice = w.Function("twice", 50, 1, {1});
    w.Op(OP_ADD_F, 50, 50, 1);
    w.Op(OP_RETURN, 1);
    w.SetInt(54, twice);
    w.GlobalDef(TYPE_FUNCTION, 54, "twice");
    int32_t main = w.Function("main");
    w.Op(OP_STORE_F, 52, 4);
    w.Op(OP_CALL1, 54);
    w.Op(OP_STORE_F, 1, 51);
    w.Op(OP_ADD_F, 51, 53, 51);
    w.Op(OP_DONE);
    w.Main(main);
    std::string program = TempPath("debug-compiled.dat");
    w.Write(program);
    std::vector<uint8_t> image = w.Build();
    LineCounts counts;
    ASSERT_TRUE(PR_LineCountsOfImage(image.data(), image.size(), &counts));
    std::vector<uint8_t> table = PR_BuildLines(counts, {0, 3, 3, 6, 6, 6, 7, 8});
    ASSERT_TRUE(std::ofstream(PR_LinesPathFor(program), std::ios::binary)
                    .write(reinterpret_cast<const char*>(table.data()), static_cast<std::streamsize>(table.size()))
                    .good());
    std::ofstream(TempPath("test.pr")) << "// test.pr\nfloat(float x) twice = {\n    return x + x;\n};\n"
                                          "void() main = {\n    y = twice(4);\n    y = y + 1;\n};\n";
    std::string commands = TempPath("debug-compiled.commands");
    std::ofstream(commands) << "break test.pr:6\nrun\nstep\nbt\nfinish\nnext\nprint y\nnext\nprint y\nc\n";
    ProcessResult r = RunCommand(Tool("debug --commands " + commands + " " + program));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output,
              "(progs) break test.pr:6\n"
              "Breakpoint 1 at test.pr:6, statement 3\n"
              "(progs) run\n"
              "\n"
              "Breakpoint 1, main () at test.pr:6\n"
              "6\t    y = twice(4);\n"
              "(progs) step\n"
              "twice (x = 4) at test.pr:3\n"
              "3\t    return x + x;\n"
              "(progs) bt\n"
              "#0  twice (x = 4) at test.pr:3, statement 1\n"
              "#1  main () at test.pr:6, statement 4\n"
              "(progs) finish\n"
              "Run till exit from #0  twice (x = 4) at test.pr:3\n"
              "main () at test.pr:6\n"
              "6\t    y = twice(4);\n"
              "Value returned is $1 = 8\n"
              "(progs) next\n"
              "7\t    y = y + 1;\n"
              "(progs) print y\n"
              "$2 = 8\n"
              "(progs) next\n"
              "8\t};\n"
              "(progs) print y\n"
              "$3 = 9\n"
              "(progs) c\n"
              "Program exited normally.\n");
}

// A source file that is a FIFO without a writer is not waited for: list
// shows the statements instead, as when no source is found.
TEST(DebugTool, SourceThatIsAFifoIsNotWaitedFor) {
    std::string source = TempPath("debug-fifo.pasm"), program = TempPath("debug-fifo.dat");
    std::ofstream(source) << ".function main\n    DONE\n.end\n";
    ASSERT_EQ(RunCommand(Tool("asm " + source + " -o " + program)).status, 0);
    ASSERT_EQ(unlink(source.c_str()), 0);
    ASSERT_EQ(mkfifo(source.c_str(), 0600), 0);
    std::string commands = TempPath("debug-fifo.commands");
    std::ofstream(commands) << "break main\nrun\nlist\n";
    ProcessResult r = RunCommand("timeout 20 " + Tool("debug --commands " + commands + " " + program));
    unlink(source.c_str());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("(progs) list\n@0\tDONE\n@1\tDONE\n"), std::string::npos) << r.output;
}

// The debugger's value texts come from the shared text forms: a text quoted
// with the same escapes as the text form but its bytes from 0x80 up as they
// are, NaNs and infinities by name, and the system words by their names, the
// start function's word and current_entity among them.
TEST(DebugTool, ValuesShowInTheSharedTextForms) {
    ProgramWriter w;
    w.Op(OP_DONE);
    w.SetInt(50, w.String("a\r\x01\x7f\xc3\xa9\"\\"));
    w.GlobalDef(TYPE_STRING, 50, "s");
    w.SetInt(51, 0x7fc00000);
    w.GlobalDef(TYPE_FLOAT, 51, "n");
    w.SetInt(52, static_cast<int32_t>(0xff800000u));
    w.GlobalDef(TYPE_FLOAT, 52, "i");
    int32_t main = w.Function("main");
    w.Op(OP_DONE);
    w.Main(main);
    std::string program = TempPath("debug-texts.dat");
    w.Write(program);
    std::string commands = TempPath("debug-texts.commands");
    std::ofstream(commands) << "break main\nrun\nprint s\nprint n\nprint i\nprint main_function\nprint current_entity\n";
    ProcessResult r = RunCommand(Tool("debug --commands " + commands + " " + program));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("(progs) print s\n$1 = \"a\\r\\x01\\x7f\xc3\xa9\\\"\\\\\"\n"
                            "(progs) print n\n$2 = nan\n"
                            "(progs) print i\n$3 = -inf\n"
                            "(progs) print main_function\n$4 = main()\n"
                            "(progs) print current_entity\n$5 = entity 0\n"),
              std::string::npos)
        << r.output;
}

}  // namespace
