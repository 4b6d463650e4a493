// progstool stamp, the unknown opcodes a compiler writes behind guards, and
// the hint lines of the limits: a compiler's output from the file to a run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <fstream>
#include <iterator>

#include "progs/pr_lines.h"
#include "progs/progdefs.h"
#include "support/case_names.h"
#include "support/process.h"
#include "support/progwriter.h"

namespace {

constexpr int32_t kOtherCheck = 63378;  // what a compiler's own declarations give
constexpr uint16_t kUnknownOp = 123;

std::string Tool(const std::string& words) { return std::string(PROGSTOOL_BIN) + " " + words; }

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// A program as a compiler writes it: self, argument_text and main_function
// declared at their words, a print of "hi", and the check value of its own
// declarations.
ProgramWriter CompilerProgram() {
    ProgramWriter w;
    w.header_override[1] = kOtherCheck;
    w.Op(OP_DONE);
    w.GlobalDef(TYPE_ENTITY, GLOBAL_CURRENT_ENTITY, "self");
    w.GlobalDef(TYPE_STRING, GLOBAL_ARGUMENT_TEXT, "argument_text");
    w.GlobalDef(TYPE_FUNCTION, GLOBAL_MAIN_FUNCTION, "main_function");
    int32_t print = w.Builtin("print", 8);
    w.GlobalDef(TYPE_FUNCTION, 50, "print");
    w.SetInt(50, print);
    w.GlobalDef(TYPE_STRING, 51, "IMMEDIATE");
    w.SetInt(51, w.String("hi\n"));
    int32_t main = w.Function("main");
    w.Op(OP_STORE_S, 51, GLOBAL_PARM(0));
    w.Op(OP_CALL1, 50);
    w.Op(OP_RETURN, 0);
    w.Main(main);
    return w;
}

TEST(ToolStamp, AdoptsASoundFileThatThenRunsInProgsvm) {
    std::string in = TempPath("stamp-in.dat"), out = TempPath("stamp-out.dat");
    CompilerProgram().Write(in);
    // progsvm keeps refusing another check value; info says what adopts it.
    ProcessResult refused = RunProgsvm(in);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output, "Error:progs.dat system vars have been modified, progdefs is out of date\n");
    ProcessResult info = RunCommand(Tool("info " + in));
    EXPECT_EQ(info.status, 1);
    EXPECT_NE(info.output.find("vars_check          63378 (41330 expected)\n"), std::string::npos);
    EXPECT_TRUE(info.output.ends_with(refused.output +
                                      "only the check value differs: progstool stamp adopts the file when its fixed "
                                      "words check out\n"))
        << info.output;

    ProcessResult r = RunKeepingErrors(Tool("stamp " + in + " -o " + out));
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.output, "vars_check 63378 -> 41330\n");
    EXPECT_EQ(r.errors, "");
    // Word 1 alone changes.
    std::vector<uint8_t> before = ReadBytes(in), after = ReadBytes(out);
    ASSERT_EQ(before.size(), after.size());
    int32_t check;
    memcpy(&check, after.data() + 4, 4);
    EXPECT_EQ(check, SYSTEM_VARS_CRC);
    memcpy(after.data() + 4, before.data() + 4, 4);
    EXPECT_EQ(before, after);
    EXPECT_EQ(RunProgsvm(out).output, "hi\n");
    EXPECT_EQ(RunCommand(Tool("run " + out)).output, "hi\n");
    EXPECT_EQ(RunCommand(Tool("info " + out)).status, 0);

    // A stamped file is left as it is, in place or not.
    r = RunKeepingErrors(Tool("stamp --in-place " + out));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "vars_check 41330 already: " + out + " is left as it is\n");
    // --in-place replaces the file through a rename.
    struct stat old_file, new_file;
    ASSERT_EQ(stat(in.c_str(), &old_file), 0);
    r = RunKeepingErrors(Tool("stamp --in-place " + in));
    EXPECT_EQ(r.output, "vars_check 63378 -> 41330\n");
    ASSERT_EQ(stat(in.c_str(), &new_file), 0);
    EXPECT_NE(old_file.st_ino, new_file.st_ino);
    EXPECT_EQ(RunProgsvm(in).output, "hi\n");
}

struct Refusal {
    const char* name;
    std::function<void(ProgramWriter&)> change;
    const char* message;
};

class ToolStampRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(ToolStampRefuses, NamesTheDefinitionAndWritesNothing) {
    ProgramWriter w = CompilerProgram();
    GetParam().change(w);
    std::string in = TempPath(std::string("stamp-refused-") + GetParam().name + ".dat");
    std::string out = in + ".out";
    w.Write(in);
    const std::vector<uint8_t> original = ReadBytes(in);
    ProcessResult r = RunKeepingErrors(Tool("stamp " + in + " -o " + out));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errors, std::string("progstool stamp: ") + GetParam().message + "\n");
    EXPECT_FALSE(Exists(out));
    r = RunKeepingErrors(Tool("stamp --in-place " + in));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadBytes(in), original);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ToolStampRefuses,
    ::testing::Values(
        Refusal{"self_float", [](ProgramWriter& w) { w.globaldefs[0].type = TYPE_FLOAT; },
                "global 'self' at word 28 has type float; the system reads word 28 as an entity"},
        Refusal{"argument_text_entity", [](ProgramWriter& w) { w.globaldefs[1].type = TYPE_ENTITY | DEF_SAVEGLOBAL; },
                "global 'argument_text' at word 40 has type entity; the system reads word 40 as a string"},
        Refusal{"main_function_string", [](ProgramWriter& w) { w.globaldefs[2].type = TYPE_STRING; },
                "global 'main_function' at word 41 has type string; the system reads word 41 as a function"},
        Refusal{"vector_over_40",
                [](ProgramWriter& w) { w.GlobalDef(TYPE_VECTOR, 38, "origin"); },
                "global 'origin' at word 38, of type vector, covers word 40, which the system reads as a string"},
        Refusal{"no_start", [](ProgramWriter& w) { w.Main(0); },
                "word 41 holds 0, not a function of the table (1 to 2): no start function"},
        Refusal{"start_past_table", [](ProgramWriter& w) { w.Main(3); },
                "word 41 holds 3, not a function of the table (1 to 2): no start function"}),
    CaseName());

TEST(ToolStamp, AnOutputItCannotWriteFailsAndLeavesTheInput) {
    std::string in = TempPath("stamp-output.dat");
    CompilerProgram().Write(in);
    const std::vector<uint8_t> original = ReadBytes(in);
    for (const std::string& out : {in, TempPath("no-such-folder") + "/out.dat", TempPath("")}) {
        ProcessResult r = RunKeepingErrors(Tool("stamp " + in + " -o " + out));
        EXPECT_EQ(r.status, 1) << out;
        EXPECT_EQ(r.output, "") << out;
        EXPECT_NE(r.errors.find("progstool stamp"), std::string::npos) << out << ": " << r.errors;
        EXPECT_EQ(ReadBytes(in), original) << out;
    }
    ProcessResult r = RunKeepingErrors(Tool("stamp " + in + " -o x --in-place"));
    EXPECT_EQ(r.status, 2);
    r = RunKeepingErrors(Tool("stamp --in-place - < " + in));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errors.rfind("progstool stamp: --in-place needs a named PROGRAM, not standard input\n", 0), 0u)
        << r.errors;
}

TEST(ToolStamp, WarnsOfAFieldZeroThatIsNoText) {
    ProgramWriter w = CompilerProgram();
    w.entity_field_words = 1;
    w.FieldDef(TYPE_FLOAT, 0, "health");
    std::string in = TempPath("stamp-field0.dat"), out = in + ".out";
    w.Write(in);
    ProcessResult r = RunKeepingErrors(Tool("stamp " + in + " -o " + out));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors,
              "progstool stamp: warning: field 'health' at word 0 has type float; entity texts read the class name "
              "there\n");
    EXPECT_EQ(RunProgsvm(out).output, "hi\n");
}

TEST(ToolStamp, InPlaceInAReadOnlyFolderLeavesTheOriginal) {
    std::string folder = TempPath("stamp-readonly");
    mkdir(folder.c_str(), 0755);
    std::string in = folder + "/progs.dat";
    CompilerProgram().Write(in);
    const std::vector<uint8_t> original = ReadBytes(in);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    // Root writes anywhere: the command then runs as nobody.
    std::string as_user = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    chmod(in.c_str(), 0644);
    ProcessResult r = RunKeepingErrors(as_user + Tool("stamp --in-place " + in));
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "");
    EXPECT_NE(r.errors.find("progstool stamp"), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find("Permission denied"), std::string::npos) << r.errors;
    EXPECT_EQ(ReadBytes(in), original);
}

// A file too large for the room left (here a file-size limit, its signal
// ignored) fails with the write's reason; the original stays and no
// temporary file is left beside it.
TEST(ToolStamp, InPlaceWithoutRoomLeavesTheOriginalAndNoTemporaryFile) {
    std::string folder = TempPath("stamp-full");
    mkdir(folder.c_str(), 0755);
    std::string in = folder + "/progs.dat";
    ProgramWriter w = CompilerProgram();
    w.globals.resize(8192);  // 32 KiB, more than the stream's buffer
    w.Write(in);
    const std::vector<uint8_t> original = ReadBytes(in);
    ProcessResult r = RunKeepingErrors("sh -c 'trap \"\" XFSZ; ulimit -f 16; exec \"$0\" \"$@\"' " +
                                       Tool("stamp --in-place " + in));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errors, "progstool stamp: cannot write " + in + ": File too large\n");
    EXPECT_EQ(ReadBytes(in), original);
    ProcessResult listing = RunCommand("ls -A " + folder);
    EXPECT_EQ(listing.output, "progs.dat\n");
}

// A compiler's array function: its fast path, behind a guard word that
// holds 0, uses an opcode outside the set. With [reach], main calls it
// with the guard set.
std::string GuardedProgram(const std::string& name, bool reach, bool stamped = true, uint16_t op = kUnknownOp) {
    ProgramWriter w = CompilerProgram();
    if (stamped) w.header_override.erase(1);
    w.GlobalDef(TYPE_FLOAT, 52, "guard");
    if (reach) w.SetFloat(52, 1);  // the guard that the compiler's code would set
    w.GlobalDef(TYPE_FUNCTION, 53, "array_get");
    w.statements.pop_back();  // main's RETURN: main goes on below
    if (reach) w.Op(OP_CALL0, 53);
    w.Op(OP_RETURN, 0);
    int32_t get = w.Function("array_get");
    w.SetInt(53, get);
    w.Op(OP_IFNOT, 52, 2);
    w.Op(op, 0, 0, 0);
    w.Op(OP_RETURN, 0);
    std::string path = TempPath(name + ".dat");
    w.Write(path);
    return path;
}

// Writes the line table of [path] with the line [line] for every statement.
void WriteLines(const std::string& path, int32_t line) {
    std::vector<uint8_t> bytes = ReadBytes(path);
    LineCounts counts;
    ASSERT_TRUE(PR_LineCountsOfImage(bytes.data(), bytes.size(), &counts));
    std::vector<uint8_t> table =
        PR_BuildLines(counts, std::vector<int32_t>(static_cast<size_t>(counts.statement_count), line));
    std::ofstream(PR_LinesPathFor(path), std::ios::binary).write(reinterpret_cast<const char*>(table.data()),
                                                                 static_cast<std::streamsize>(table.size()));
}

TEST(ToolUnknownOpcodes, RefusalNamesTheFunctionAndLine) {
    std::string path = GuardedProgram("guarded-refused", false);
    ProcessResult plain = RunProgsvm(path);
    EXPECT_EQ(plain.output, "Error:PR_LoadProgs: unknown opcode 123 at statement 5\n\n");
    ProcessResult r = RunKeepingErrors(Tool("run " + path));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "Error:PR_LoadProgs: unknown opcode 123 at statement 5 in function array_get\n\n");
    EXPECT_EQ(r.errors, "progstool run: --unknown-opcodes=at-run loads it; the run fails only if it is reached\n");
    WriteLines(path, 9);
    const std::string no_commands = TempPath("guarded.commands");
    std::ofstream(no_commands).put('\n');
    const std::vector<std::string> commands = {"run", "info", "profile", "debug --commands " + no_commands};
    for (const std::string& command : commands) {
        r = RunKeepingErrors(Tool(command + " " + path));
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_TRUE(r.output.ends_with(
            "Error:PR_LoadProgs: unknown opcode 123 at statement 5 in function array_get at test.pr:9\n\n"))
            << command << ": " << r.output;
    }
    // dis reads the file and says so in its header.
    r = RunKeepingErrors(Tool("dis " + path));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("\n; refused: unknown opcode 123 at statement 5 in function array_get at test.pr:9; "
                            "progstool runs it with --unknown-opcodes=at-run\n.explicit\n"),
              std::string::npos)
        << r.output;
    // The first of several is named, and how many more there are.
    ProgramWriter w = CompilerProgram();
    w.Function("twice");
    w.Op(kUnknownOp, 0, 0, 0);
    w.Op(kUnknownOp, 0, 0, 0);
    w.Op(OP_RETURN, 0);
    const std::string twice = TempPath("guarded-twice.dat");
    w.Write(twice);
    r = RunKeepingErrors(Tool("dis " + twice));
    EXPECT_NE(r.output.find("\n; refused: unknown opcode 123 at statement 4 in function twice (and 1 more); "),
              std::string::npos)
        << r.output;
    // stamp keeps the statement and says what runs it.
    std::string unstamped = GuardedProgram("guarded-unstamped", false, false);
    r = RunKeepingErrors(Tool("stamp --in-place " + unstamped));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "vars_check 63378 -> 41330\n");
    EXPECT_EQ(r.errors,
              "progstool stamp: warning: unknown opcode 123 at statement 5 in function array_get\n"
              "progstool stamp: progsvm refuses a file with unknown opcodes; progstool runs it with "
              "--unknown-opcodes=at-run\n");
}

TEST(ToolUnknownOpcodes, AtRunLoadsAndFailsOnlyWhenReached) {
    std::string idle = GuardedProgram("guarded-idle", false);
    for (const char* command : {"run", "profile"}) {
        ProcessResult r = RunKeepingErrors(Tool(std::string(command) + " --unknown-opcodes=at-run " + idle));
        EXPECT_EQ(r.status, 0) << command << r.errors;
        EXPECT_TRUE(r.output.starts_with("hi\n")) << command;
    }
    std::string reached = GuardedProgram("guarded-reached", true);
    WriteLines(reached, 9);
    ProcessResult r = RunKeepingErrors(Tool("run --unknown-opcodes=at-run " + reached));
    EXPECT_EQ(r.status, 1);
    // The document's report: the statement (an unknown one traces as an
    // empty line), the stack trace, the message.
    EXPECT_EQ(r.output, "hi\n\n     test.pr : array_get\n     test.pr : main\n<NO FUNCTION>\nBad opcode 123\n"
                        "Error:Program error\n");
    r = RunKeepingErrors(Tool("run --lines --unknown-opcodes=at-run " + reached));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("array_get"), std::string::npos);
    EXPECT_NE(r.output.find("test.pr:9"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Bad opcode 123\n"), std::string::npos);
    // The statement listing of coverage shows an unknown statement by its
    // number, also the first number past the known ones.
    std::string first_unknown = GuardedProgram("guarded-first-unknown", false, true, OP_COUNT);
    r = RunKeepingErrors(Tool("run --unknown-opcodes=at-run --coverage=" + first_unknown + ".info " + first_unknown));
    EXPECT_EQ(r.status, 0) << r.errors;
    std::ifstream listing(first_unknown + ".dis");
    std::string text((std::istreambuf_iterator<char>(listing)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\n@5\top:66\n"), std::string::npos) << text;
    r = RunKeepingErrors(Tool("stamp " + first_unknown));
    EXPECT_EQ(r.errors.rfind("progstool stamp: warning: unknown opcode 66 at statement 5 in function array_get\n", 0),
              0u)
        << r.errors;
    r = RunKeepingErrors(Tool("run --unknown-opcodes=later " + reached));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.errors.find("--unknown-opcodes: expected at-run, found 'later'"), std::string::npos);
}

}  // namespace
