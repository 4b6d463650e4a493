// progstool debug and run's new options on the command line: usage errors
// end with status 2, a missing commands file is a failure, and a debugger
// session over a program file written by the test writer works without a
// line table, by statement.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <sstream>

#include "progs/pr_lines.h"
#include "progs/progdefs.h"
#include "support/process.h"
#include "support/progwriter.h"

namespace {

std::string Tool(const std::string& words) { return std::string(PROGSTOOL_BIN) + " " + words; }

TEST(DebugTool, UsageErrors) {
    for (const char* words : {"debug", "debug --bogus x.dat", "debug --commands", "debug --source-dir", "debug --commands - x.dat"}) {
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

// --record-limit=SIZE: bytes, or K, M or G in either case, up to 2^40
// bytes; info record shows the limit read. No size, 0, another unit or
// more than 2^40 bytes is a usage error.
TEST(DebugTool, RecordLimitSizes) {
    ProgramWriter w;
    w.Op(OP_DONE);
    int32_t main = w.Function("main");
    w.Op(OP_DONE);
    w.Main(main);
    std::string program = TempPath("debug-record-limit.dat");
    w.Write(program);
    std::string commands = TempPath("debug-record-limit.commands");
    std::ofstream(commands) << "break main\nrun\ninfo record\n";
    const struct {
        const char* size;
        const char* limit;  // in info record's last line; nullptr: refused
    } cases[] = {
        {"5000", "of 5000 (--record-limit)"},   {"400K", "of 409600 (--record-limit)"},
        {"3m", "of 3145728 (--record-limit)"},  {"1G", "of 1073741824 (--record-limit)"},
        {"1024G", "of 1099511627776 (--record-limit)"}, {"1025G", nullptr}, {"1099511627777", nullptr},
        {"0", nullptr}, {"0K", nullptr}, {"", nullptr}, {"K", nullptr}, {"5T", nullptr}, {"5KB", nullptr},
    };
    for (const auto& c : cases) {
        ProcessResult r = RunCommand(Tool(std::string("debug --record --record-limit=") + c.size + " --commands " + commands +
                                          " " + program));
        if (!c.limit) {
            EXPECT_EQ(r.status, 2) << c.size;
            EXPECT_EQ(r.output, "") << c.size;
            continue;
        }
        EXPECT_EQ(r.status, 0) << c.size;
        EXPECT_NE(r.output.find(c.limit), std::string::npos) << c.size << ": " << r.output;
    }
}

// A compiler's file without a line table: breakpoints by function and
// statement, stepping by statement, the value of a global, a normal end;
// info globals names a one-letter global and leaves out a nameless one.
TEST(DebugTool, SessionByStatementWithoutLines) {
    ProgramWriter w;
    w.Op(OP_DONE);
    w.GlobalDef(TYPE_FLOAT, 50, "x");
    w.SetFloat(51, 2.5f);
    w.GlobalDef(TYPE_FLOAT, 51, "IMMEDIATE");
    w.GlobalDef(TYPE_FLOAT, 52, "");
    int32_t main = w.Function("main");
    w.Op(OP_STORE_F, 51, 50);
    w.Op(OP_ADD_F, 50, 50, 50);
    w.Op(OP_RETURN, 0);
    w.Main(main);
    std::string program = TempPath("debug-nolines.dat");
    w.Write(program);
    std::string commands = TempPath("debug-nolines.commands");
    std::ofstream(commands) << "break main\nrun\nprint x\nstepi\nstepi\nprint x\ncontinue\nprint x\nbt\ninfo globals\n";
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
              "No stack.\n"
              "(progs) info globals\n"
              "x = 5\n");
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
    w.GlobalDef(9, 53, "odd");  // a type the format does not define
    w.SetInt(54, 5);            // not the start of a record
    w.GlobalDef(TYPE_ENTITY, 54, "e");
    w.SetInt(55, 2);            // below the first field of the first record
    w.GlobalDef(TYPE_POINTER, 55, "ptr");
    w.GlobalDef(TYPE_VOID, 56, "nothing");
    w.SetInt(57, 999999);       // past the end of the texts
    w.GlobalDef(TYPE_STRING, 57, "lost");
    // The one field is at word 1; word 0 has no named definition. Behind the
    // field definitions come the globals, whose words 0 and 1 would read as
    // a definition of word 0 named "bogus": the lookup stays inside the table.
    w.entity_field_words = 2;
    w.FieldDef(TYPE_FLOAT, 1, "health");
    w.SetInt(1, w.String("bogus"));
    w.GlobalDef(TYPE_FIELD, 58, "f0");
    int32_t main = w.Function("main");
    w.Op(OP_DONE);
    w.Main(main);
    std::string program = TempPath("debug-texts.dat");
    w.Write(program);
    std::string commands = TempPath("debug-texts.commands");
    std::ofstream(commands) << "break main\nrun\nprint s\nprint n\nprint i\nprint main_function\nprint current_entity\n"
                               "print odd\nprint e\nprint ptr\nprint nothing\nprint lost\nprint f0\n";
    ProcessResult r = RunCommand(Tool("debug --commands " + commands + " " + program));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("(progs) print s\n$1 = \"a\\r\\x01\\x7f\xc3\xa9\\\"\\\\\"\n"
                            "(progs) print n\n$2 = nan\n"
                            "(progs) print i\n$3 = -inf\n"
                            "(progs) print main_function\n$4 = main()\n"
                            "(progs) print current_entity\n$5 = entity 0\n"
                            "(progs) print odd\n$6 = bad type 9\n"
                            "(progs) print e\n$7 = <bad entity 5>\n"
                            "(progs) print ptr\n$8 = pointer 2\n"
                            "(progs) print nothing\n$9 = void\n"
                            "(progs) print lost\n$10 = <bad string 999999>\n"
                            "(progs) print f0\n$11 = <bad field 0>\n"),
              std::string::npos)
        << r.output;
}

// Writes the line table [lines] beside [program], built by [w].
void WriteLines(const ProgramWriter& w, const std::string& program, const std::vector<int32_t>& lines) {
    std::vector<uint8_t> image = w.Build();
    LineCounts counts;
    ASSERT_TRUE(PR_LineCountsOfImage(image.data(), image.size(), &counts));
    std::vector<uint8_t> table = PR_BuildLines(counts, lines);
    ASSERT_TRUE(std::ofstream(PR_LinesPathFor(program), std::ios::binary)
                    .write(reinterpret_cast<const char*>(table.data()), static_cast<std::streamsize>(table.size()))
                    .good());
}

// Runs the debugger on [program] with [commands]; the output.
ProcessResult Session(const std::string& name, const std::string& program, const std::string& commands,
                      const std::string& options = "") {
    std::string path = TempPath(name + ".commands");
    std::ofstream(path) << commands;
    return RunCommand("timeout 60 " + Tool("debug --commands " + path + " " + options + program));
}

// Hostile files and sessions: a line table whose every line is the
// largest, a builtin record whose entry is the most negative number, frame
// and list numbers past 32 bits and counts at the 64-bit limits. Each once
// overflowed (undefined behaviour) or cut a number to 32 bits. The line
// of two statements apart is a breakpoint on both, and listed so.
TEST(DebugTool, HostileNumbersNeitherOverflowNorWrap) {
    ProgramWriter w;
    w.entity_field_words = 1;
    w.FieldDef(TYPE_VOID, 0, "");  // the unnamed null field definition compilers write first
    w.FieldDef(TYPE_STRING, 0, "classname");
    w.Op(OP_DONE);
    int32_t hostile = w.Builtin("hostile", 1);
    w.functions[static_cast<size_t>(hostile)].entry_statement = INT32_MIN;
    w.SetInt(50, 0);
    w.GlobalDef(TYPE_FIELD, 50, "f");
    w.SetInt(51, 4);
    w.GlobalDef(TYPE_POINTER, 51, "ptr");
    w.SetInt(52, 99);
    w.GlobalDef(TYPE_FUNCTION, 52, "fn");
    int32_t inner = w.Function("inner");
    w.Op(OP_STORE_F, 53, static_cast<uint16_t>(GLOBAL_PARM(4)));
    w.Op(OP_DONE);
    w.SetInt(54, inner);
    w.GlobalDef(TYPE_FUNCTION, 54, "inner");
    int32_t main = w.Function("main");
    w.Op(OP_CALL0, 54);
    w.Op(OP_DONE);
    w.Main(main);
    std::string program = TempPath("debug-hostile.dat");
    w.Write(program);
    WriteLines(w, program, std::vector<int32_t>(w.statements.size(), INT32_MAX));
    std::ofstream(TempPath("test.pr")) << "// test.pr\nvoid() main = {\n};\n";
    ProcessResult r = Session("debug-hostile", program,
                              "break hostile\ninfo functions\nbreak inner\nrun\nlist\nlist\nlist 2147483647\n"
                              "list 9223372036854775807\nlist -9223372036854775808\nlist test.pr:2147483647\n"
                              "frame 4294967297\nup 9223372036854775807\nup 9223372036854775807\ndown 9223372036854775807\n"
                              "down 9223372036854775807\nup -9223372036854775808\ndown -9223372036854775808\nprint f\nprint ptr\nprint fn\n"
                              "print self\nprint argument_text\nbt -9223372036854775808\nstepi\n"
                              "break test.pr:2147483647\nbreak test.pr:2147483648\ninfo breakpoints\n");
    EXPECT_EQ(r.status, 0);
    for (const char* expected : {
             "(progs) break hostile\nhostile is builtin 2147483648: it runs no statements to stop at.\n",
             "   1  hostile  builtin 2147483648\n",
             "   3  main  at test.pr:2147483647, statement 3\n",
             "Breakpoint 1, inner () at test.pr:2147483647\n@1\tSTORE_F    #53, PARM4\n",
             "(progs) list\nLine 2147483647 is past the end of test.pr (3 lines).\n",
             "(progs) list 9223372036854775807\nLine 9223372036854775807 is past the end of test.pr (3 lines).\n",
             "(progs) list -9223372036854775808\nLines are numbered from 1.\n",
             "(progs) frame 4294967297\nNo frame at level 4294967297.\n",
             "(progs) up 9223372036854775807\n#1  main () at test.pr:2147483647, statement 3\n@3\tCALL0      inner\n"
             "(progs) up 9223372036854775807\nInitial frame selected; you cannot go up.\n",
             "(progs) down 9223372036854775807\n#0  inner () at test.pr:2147483647, statement 1\n",
             "(progs) down 9223372036854775807\nBottom (innermost) frame selected; you cannot go down.\n",
             "(progs) up -9223372036854775808\nBottom (innermost) frame selected; you cannot go down.\n",
             "(progs) down -9223372036854775808\n#1  main () at test.pr:2147483647, statement 3\n",
             "(progs) print f\n$1 = .classname\n",
             "(progs) print ptr\n$2 = pointer to entity 0 .classname\n",
             "(progs) print fn\n$3 = <bad function 99>\n",
             "(progs) print self\n$4 = entity 0\n",
             "(progs) print argument_text\n$5 = \"\"\n",
             "(progs) bt -9223372036854775808\n#0  inner () at test.pr:2147483647, statement 1\n#1  main ()",
             "(progs) break test.pr:2147483647\nBreakpoint 2 at test.pr:2147483647, statements 1, 3\n"
             "(progs) break test.pr:2147483648\nNo function, FILE:LINE or @STATEMENT 'test.pr:2147483648'.\n",
             "2    breakpoint  keep  y    0     test.pr:2147483647 (statements 1, 3)\n",
         })
        EXPECT_NE(r.output.find(expected), std::string::npos) << expected << "\n---\n" << r.output;
}

// A source recorded with a folder (src/x.pr) is found by its base name
// beside the program, and as DIR/src/x.pr under --source-dir DIR; a
// source found nowhere is named once, with --source-dir.
TEST(DebugTool, SourcesRecordedWithAFolder) {
    ProgramWriter w;
    w.Op(OP_DONE);
    int32_t main = w.Function("main");
    w.functions[static_cast<size_t>(main)].source_file = w.String("src/x.pr");
    w.Op(OP_DONE);
    w.Main(main);
    std::string beside = TempPath("debug-folder-beside");
    std::string tree = TempPath("debug-folder-tree");
    std::string program_dir = TempPath("debug-folder-program");
    for (const std::string& d : {beside, tree, tree + "/src", program_dir}) mkdir(d.c_str(), 0700);
    w.Write(beside + "/x.dat");
    WriteLines(w, beside + "/x.dat", {0, 2});
    std::ofstream(beside + "/x.pr") << "// x.pr beside\nvoid() main = {};\n";
    ProcessResult r = Session("debug-folder-1", beside + "/x.dat", "break main\nrun\n");
    EXPECT_NE(r.output.find("2\tvoid() main = {};\n"), std::string::npos) << r.output;

    w.Write(program_dir + "/x.dat");
    WriteLines(w, program_dir + "/x.dat", {0, 2});
    std::ofstream(tree + "/src/x.pr") << "// src/x.pr in the tree\nvoid() main = { /* tree */ };\n";
    r = Session("debug-folder-2", program_dir + "/x.dat", "break main\nrun\n", "--source-dir " + tree + " ");
    EXPECT_NE(r.output.find("2\tvoid() main = { /* tree */ };\n"), std::string::npos) << r.output;

    r = Session("debug-folder-3", program_dir + "/x.dat", "break main\nrun\nstepi\nlist\n");
    EXPECT_EQ(r.output,
              "(progs) break main\nBreakpoint 1 at src/x.pr:2, statement 1\n(progs) run\n\n"
              "Breakpoint 1, main () at src/x.pr:2\n"
              "The source file src/x.pr is not beside the program; give its folder with --source-dir DIR.\n"
              "@1\tDONE\n(progs) stepi\nProgram exited normally.\n(progs) list\n@0\tDONE\n@1\tDONE\n");
}

// FILE:LINE stops in that file alone, where two sources have code on the
// same line number; a folder in the recorded name is matched by its last part.
TEST(DebugTool, FileAndLineNameOneSourceOfTwo) {
    ProgramWriter w;
    w.globals.assign(64, PR_Word{});
    w.Op(OP_DONE);
    int32_t f = w.Function("f");
    w.functions[static_cast<size_t>(f)].source_file = w.String("lib/a.pr");
    w.Op(OP_RETURN, 0);
    w.SetInt(60, f);
    int32_t main = w.Function("main");
    w.functions[static_cast<size_t>(main)].source_file = w.String("b.pr");
    w.Op(OP_CALL0, 60);
    w.Op(OP_DONE);
    w.Main(main);
    std::string program = TempPath("debug-two-files.dat");
    w.Write(program);
    WriteLines(w, program, {0, 2, 2, 3});
    ProcessResult r = Session("debug-two-files", program, "break b.pr:2\nbreak a.pr:2\nbreak lib/a.pr:2\n");
    EXPECT_NE(r.output.find("(progs) break b.pr:2\nBreakpoint 1 at b.pr:2, statement 2\n"
                            "(progs) break a.pr:2\nBreakpoint 2 at lib/a.pr:2, statement 1\n"
                            "(progs) break lib/a.pr:2\nBreakpoint 3 at lib/a.pr:2, statement 1\n"),
              std::string::npos)
        << r.output;
}

// run ARGS and set args: words that fill the argument text to its last
// character run; one character more is refused before the run starts.
TEST(DebugTool, RunArgumentsAtTheirLimit) {
    ProgramWriter w;
    w.Op(OP_DONE);
    int32_t main = w.Function("main");
    w.Op(OP_DONE);
    w.Main(main);
    std::string program = TempPath("debug-arguments.dat");
    w.Write(program);
    const std::string fits(1022, 'a'), over(1023, 'b');  // each word and its blank
    ProcessResult r = Session("debug-arguments", program,
                              "run " + fits + "\nprint argument_text\nrun " + over + "\nset args x " + fits +
                                  "\nrun\nprint argument_text\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("Program exited normally.\n(progs) print argument_text\n$1 = \"" + fits + " \"\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("(progs) run " + over + "\nThe arguments do not fit in 1023 characters.\n"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("(progs) run\nThe arguments do not fit in 1023 characters.\n(progs) print argument_text\n$2 = \"" +
                            fits + " \"\n"),
              std::string::npos)
        << r.output;
}

// Source lines end at a line feed, a carriage return before it dropped; a
// last line without one is a line too.
TEST(DebugTool, SourceLinesEndWithOrWithoutACarriageReturn) {
    ProgramWriter w;
    w.Op(OP_DONE);
    int32_t main = w.Function("main");
    w.functions[static_cast<size_t>(main)].source_file = w.String("crlf.pr");
    w.Op(OP_DONE);
    w.Main(main);
    std::string program = TempPath("debug-crlf.dat");
    w.Write(program);
    WriteLines(w, program, {0, 2});
    std::ofstream(TempPath("crlf.pr")) << "// crlf.pr\r\nvoid() main = {\n};";
    ProcessResult r = Session("debug-crlf", program, "list main\n");
    EXPECT_EQ(r.output, "(progs) list main\n1\t// crlf.pr\n2\tvoid() main = {\n3\t};\n");
}

// list before a run lists around the start function; when the start word
// names no function or a builtin there is nothing to list.
TEST(DebugTool, ListWithoutAStartFunction) {
    for (bool builtin : {false, true}) {
        ProgramWriter w;
        w.Op(OP_DONE);
        int32_t print = w.Builtin("print", 8);
        w.Function("main");
        w.Op(OP_DONE);
        if (builtin) w.Main(print);
        std::string program = TempPath(builtin ? "debug-start-builtin.dat" : "debug-start-none.dat");
        w.Write(program);
        ProcessResult r = Session(builtin ? "debug-start-builtin" : "debug-start-none", program, "list\n");
        EXPECT_EQ(r.output, "(progs) list\nNothing to list.\n") << builtin;
    }
}

// until from a function's last line stops in the caller where the call
// returns, in the middle of its line; next goes on to the caller's next
// line, over the call of g later in the line it came back to.
TEST(DebugTool, UntilStopsWhereTheCallReturns) {
    ProgramWriter w;
    w.globals.assign(64, PR_Word{});
    w.GlobalDef(TYPE_FLOAT, 50, "x");
    w.Op(OP_DONE);
    int32_t f = w.Function("f");
    w.Op(OP_RETURN, 0);
    w.SetInt(60, f);
    int32_t g = w.Function("g");
    w.Op(OP_RETURN, 0);
    w.SetInt(61, g);
    int32_t main = w.Function("main");
    w.Op(OP_CALL0, 60);
    w.Op(OP_CALL0, 61);
    w.Op(OP_ADD_F, 50, 50, 50);
    w.Op(OP_DONE);
    w.Main(main);
    std::string program = TempPath("debug-until.dat");
    w.Write(program);
    WriteLines(w, program, {0, 4, 5, 2, 2, 2, 3});
    std::ofstream(TempPath("test.pr")) << "// test.pr\nf(); g(); x = x + x;\n};\nvoid() f = {};\nvoid() g = {};\n";
    for (const char* command : {"until", "next"}) {
        ProcessResult r = Session(std::string("debug-until-") + command, program, std::string("break f\nrun\n") + command + "\n");
        const std::string stop = std::string(command) == "until" ? "main () at test.pr:2\n2\tf(); g(); x = x + x;\n"
                                                                 : "main () at test.pr:3\n3\t};\n";
        EXPECT_NE(r.output.find("(progs) " + std::string(command) + "\n" + stop), std::string::npos) << r.output;
    }
}

// A start function that is a builtin is refused when the run enters it:
// the stop names no frame and no statement, as none runs, and the debugger
// ends with the program's status.
TEST(DebugTool, RunTimeErrorWithoutAFrame) {
    ProgramWriter w;
    w.Op(OP_DONE);
    w.Main(w.Builtin("error", 3));
    std::string program = TempPath("debug-fatal-builtin.dat");
    w.Write(program);
    ProcessResult r = Session("debug-fatal-builtin", program, "run\nbt\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("PR_ExecuteProgram: function 1 (error) is a builtin, not compiled code\n\n"
                            "Program stopped by the run-time error above.\n(progs) bt\nNo stack.\n"
                            "The program ends with status 1.\n"),
              std::string::npos)
        << r.output;
}

// stepi and nexti that stop inside a line show the statement as well as
// the line; next and step go by lines.
TEST(DebugTool, StepiInsideALineShowsTheStatement) {
    ProgramWriter w;
    w.Op(OP_DONE);
    w.GlobalDef(TYPE_FLOAT, 50, "x");
    int32_t main = w.Function("main");
    w.Op(OP_ADD_F, 50, 50, 50);
    w.Op(OP_ADD_F, 50, 50, 50);
    w.Op(OP_DONE);
    w.Main(main);
    std::string program = TempPath("debug-stepi.dat");
    w.Write(program);
    WriteLines(w, program, {0, 2, 2, 3});
    std::ofstream(TempPath("test.pr")) << "// test.pr\nx = x + x; x = x + x;\n};\n";
    ProcessResult r = Session("debug-stepi", program, "break main\nrun\nstepi\nstepi\n");
    EXPECT_NE(r.output.find("(progs) stepi\n2\tx = x + x; x = x + x;\n@2\tADD_F      x, x, x\n(progs) stepi\n3\t};\n"),
              std::string::npos)
        << r.output;
}

// The command table: every command help lists has its usage and a
// sentence, "help NAME" shows that row, and nothing else is listed.
TEST(DebugTool, HelpListsEveryCommandRow) {
    ProgramWriter w;
    w.Op(OP_DONE);
    int32_t main = w.Function("main");
    w.Op(OP_DONE);
    w.Main(main);
    std::string program = TempPath("debug-help.dat");
    w.Write(program);
    ProcessResult r = Session("debug-help", program, "help\n");
    std::vector<std::string> names;
    std::istringstream lines(r.output);
    std::string line;
    std::getline(lines, line);  // the echo
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
        if (line.rfind("  ", 0) != 0 || line.rfind("      ", 0) == 0) continue;
        std::string name = line.substr(2, line.find_first_of(" [", 2) - 2);
        names.push_back(name);
        std::string sentence;
        ASSERT_TRUE(std::getline(lines, sentence));
        EXPECT_EQ(sentence.rfind("      ", 0), 0u) << name;
        EXPECT_GT(sentence.size(), 12u) << name << " has no help";
    }
    ASSERT_GE(names.size(), 30u) << r.output;
    std::string each;
    for (const std::string& name : names) each += "help " + name + "\n";
    r = Session("debug-help-each", program, each);
    for (const std::string& name : names)
        EXPECT_NE(r.output.find("(progs) help " + name + "\n" + name), std::string::npos) << name << "\n" << r.output;
    EXPECT_EQ(r.output.find("Undefined command"), std::string::npos) << r.output;
    for (const char* listed : {"advance", "condition", "ignore", "enable", "disable", "commands", "start", "kill",
                               "source", "echo", "tbreak"})
        EXPECT_NE(std::find(names.begin(), names.end(), listed), names.end()) << listed;
}

// source reads commands from a file, each echoed, a breakpoint's
// commands included; a file that sources itself stops at the nesting
// limit with a message; echo prints its text with escapes and no line end.
TEST(DebugTool, SourceAndEcho) {
    ProgramWriter w;
    w.Op(OP_DONE);
    w.GlobalDef(TYPE_FLOAT, 50, "x");
    int32_t main = w.Function("main");
    w.Op(OP_ADD_F, 50, 50, 50);
    w.Op(OP_DONE);
    w.Main(main);
    std::string program = TempPath("debug-source.dat");
    w.Write(program);
    std::string sourced = TempPath("debug-source.inc"), self = TempPath("debug-source-self.inc");
    std::ofstream(sourced) << "break main\ncommands\nprint x + 1\nend\n# a comment\necho sourced\\tfile\\n\n";
    std::ofstream(self) << "echo deeper\\n\nsource " + self + "\n";
    ProcessResult r = Session("debug-source", program,
                              "source " + sourced + "\nrun\necho a\\\\b \\\"c\\\"\\n\nsource " + self +
                                  "\nsource " + TempPath("no-such.inc") + "\nsource\necho   two  \\a\\e\\n\necho end\\\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("(progs) source " + sourced + "\n(progs) break main\nBreakpoint 1 at statement 1\n"
                            "(progs) commands\n> print x + 1\n> end\n(progs) echo sourced\\tfile\\n\nsourced\tfile\n"
                            "(progs) run\n\nBreakpoint 1, main () at statement 1\n@1\tADD_F      x, x, x\n$1 = 1\n"
                            "(progs) echo a\\\\b \\\"c\\\"\\n\na\\b \"c\"\n"),
              std::string::npos)
        << r.output;
    size_t deeper = 0;
    for (size_t at = r.output.find("\ndeeper\n"); at != std::string::npos; at = r.output.find("\ndeeper\n", at + 1)) deeper++;
    EXPECT_EQ(deeper, 16u) << r.output;
    EXPECT_NE(r.output.find("source files nest deeper than 16; " + self + " is not read.\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("no-such.inc"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("(progs) source\nsource takes a file of commands.\n"), std::string::npos) << r.output;
    // Blanks after the first one are the text's own; a backslash at the end stands for nothing.
    EXPECT_NE(r.output.find("\n  two  \a\033\n(progs) echo end\\\nend"), std::string::npos) << r.output;
}

// A sourced file whose commands block has no end: the block ends with the
// file, saying so, and the file that sourced it goes on (read through
// --commands=FILE, the form with '=').
TEST(DebugTool, SourcedCommandsBlockEndsWithItsFile) {
    ProgramWriter w;
    w.Op(OP_DONE);
    w.GlobalDef(TYPE_FLOAT, 50, "x");
    int32_t main = w.Function("main");
    w.Op(OP_ADD_F, 50, 50, 50);
    w.Op(OP_DONE);
    w.Main(main);
    std::string program = TempPath("debug-open-block.dat");
    w.Write(program);
    std::string open = TempPath("debug-open-block.inc"), commands = TempPath("debug-open-block.commands");
    std::ofstream(open) << "break main\ncommands\nprint x + 1\n";
    std::ofstream(commands) << "source " + open + "\necho after\\n\nrun\n";
    ProcessResult r = RunCommand("timeout 60 " + Tool("debug --commands=" + commands + " " + program));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("(progs) commands\n> print x + 1\nThe commands of breakpoint 1 end without \"end\".\n"
                            "(progs) echo after\\n\nafter\n(progs) run\n\nBreakpoint 1, main () at statement 1\n"
                            "@1\tADD_F      x, x, x\n$1 = 1\n"),
              std::string::npos)
        << r.output;
    // A block for no breakpoint names none.
    std::ofstream(open) << "commands 7\nprint x + 1\n";
    r = RunCommand("timeout 60 " + Tool("debug --commands=" + commands + " " + program));
    EXPECT_NE(r.output.find("(progs) commands 7\nNo breakpoint number 7.\n> print x + 1\n"
                            "The commands end without \"end\".\n(progs) echo after"),
              std::string::npos)
        << r.output;
}

// Every system word is named in statement texts, whether or not the
// program's definitions name it.
TEST(DebugTool, StatementTextsNameEverySystemWord) {
    ProgramWriter w;
    w.Op(OP_DONE);
    int32_t main = w.Function("main");
    const struct {
        int32_t word;
        const char* name;
    } words[] = {{GLOBAL_RETURN, "RETURN"}, {GLOBAL_PARM(0), "PARM0"}, {GLOBAL_PARM(1), "PARM1"},
                 {GLOBAL_PARM(2), "PARM2"}, {GLOBAL_PARM(3), "PARM3"}, {GLOBAL_PARM(4), "PARM4"},
                 {GLOBAL_PARM(5), "PARM5"}, {GLOBAL_PARM(6), "PARM6"}, {GLOBAL_PARM(7), "PARM7"},
                 {GLOBAL_CURRENT_ENTITY, "self"}, {GLOBAL_ARGUMENT_TEXT, "argument_text"}};
    for (const auto& word : words) w.Op(OP_STORE_F, static_cast<uint16_t>(word.word), 50);
    w.Op(OP_DONE);
    w.Main(main);
    std::string program = TempPath("debug-system-words.dat");
    w.Write(program);
    ProcessResult r = Session("debug-system-words", program, "list @1\nlist\n");
    for (size_t k = 0; k < sizeof words / sizeof words[0]; k++) {
        std::string line = "@" + std::to_string(k + 1) + "\tSTORE_F    " + words[k].name + ", #50\n";
        EXPECT_NE(r.output.find(line), std::string::npos) << line << r.output;
    }
}

// A name as long as the column it is padded to, or longer, keeps one blank
// before its first operand.
TEST(DebugTool, StatementTextsKeepABlankBehindLongNames) {
    ProgramWriter w;
    w.Op(OP_DONE);
    int32_t main = w.Function("main");
    const struct {
        uint16_t op;
        const char* text;
    } rows[] = {{OP_INDIRECT_ENT, "INDIRECT_ENT #50, #51, #52"},
                {OP_INDIRECT_FLD, "INDIRECT_FLD #50, #51, #52"},
                {OP_INDIRECT_FNC, "INDIRECT_FNC #50, #51, #52"},
                {OP_INDIRECT_S, "INDIRECT_S #50, #51, #52"}};
    for (const auto& row : rows) w.Op(row.op, 50, 51, 52);
    w.Op(OP_DONE);
    w.Main(main);
    w.globals.resize(60);
    std::string program = TempPath("debug-long-names.dat");
    w.Write(program);
    ProcessResult r = Session("debug-long-names", program, "list @1\n");
    for (size_t k = 0; k < sizeof rows / sizeof rows[0]; k++) {
        std::string line = "@" + std::to_string(k + 1) + "\t" + rows[k].text + "\n";
        EXPECT_NE(r.output.find(line), std::string::npos) << line << r.output;
    }
}

// A frame title shows each parameter by the width the function record
// gives it, whatever width the definition on its word has: a vector
// parameter under a float definition, a float one under a vector definition,
// and one whose frame ends at the last word of the globals.
TEST(DebugTool, FrameTitlesShowParametersByTheirWidth) {
    ProgramWriter w;
    w.globals.assign(68, PR_Word{});  // g's frame ends at the last word
    w.GlobalDef(TYPE_FLOAT, 50, "v");
    w.GlobalDef(TYPE_VECTOR, 53, "n");
    w.SetFloat(56, 1);
    w.SetFloat(57, 2);
    w.SetFloat(58, 3);
    w.SetFloat(59, 7);
    w.Op(OP_DONE);
    int32_t f = w.Function("f", 50, 4, {3, 1});
    w.Op(OP_RETURN, 0);
    w.SetInt(60, f);
    int32_t g = w.Function("g", 65, 3, {3});
    w.Op(OP_RETURN, 0);
    w.SetInt(64, g);
    int32_t main = w.Function("main");
    w.Op(OP_STORE_V, 56, GLOBAL_PARM(0));
    w.Op(OP_STORE_F, 59, GLOBAL_PARM(1));
    w.Op(OP_CALL2, 60);
    w.Op(OP_STORE_V, 56, GLOBAL_PARM(0));
    w.Op(OP_CALL1, 64);
    w.Op(OP_DONE);
    w.Main(main);
    std::string program = TempPath("debug-widths.dat");
    w.Write(program);
    ProcessResult r = Session("debug-widths", program, "break f\nbreak g\nrun\nbacktrace\ncontinue\n");
    EXPECT_NE(r.output.find("Breakpoint 1, f (v = '1 2 3', n = 7) at statement 1\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("#0  f (v = '1 2 3', n = 7)"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Breakpoint 2, g (#65 = '1 2 3') at statement 2\n"), std::string::npos) << r.output;
}

}  // namespace
