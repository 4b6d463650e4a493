// progstool asm: what it refuses before it could hang or miscompile (stray
// bytes, program files), where its automatic layout puts words beside
// explicit ones, edited dis text, and its warnings.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "progs/progdefs.h"
#include "support/case_names.h"
#include "test_asm_fixture.h"

namespace {

// Runs progstool asm with [args] in the temporary folder; stderr in [errors].
int AsmHere(const std::string& args, std::string* errors) {
    // TempPath("x") ends in the one letter "x", so dropping the last character leaves the folder
    // itself. With cd into it, [args] and the messages can use bare file names such as p.dat.
    std::string folder = TempPath("x");
    folder = folder.substr(0, folder.size() - 1);
    return RunForErrors("cd " + folder + " && " + PROGSTOOL_BIN + " asm " + args, errors);
}

// Standard output of progsvm running the file at [path].
std::string RunOutput(const std::string& path) { return RunProgsvm(path).output; }

// The length 6 is passed because a string built from the literal alone would end at the NUL, and
// the byte under test would never reach the file.
TEST(AsmStrayBytes, NulByteIsAnErrorWithItsColumn) {
    // The tokenizer once took the NUL for a separator and never moved on.
    AsmResult r = Assemble(std::string("DONE\0\n", 6), "n.pasm");
    EXPECT_EQ(r.status, 1);
    // Columns count from 1: DONE fills 1 to 4, so the NUL stands in column 5.
    EXPECT_EQ(r.errors, "n.pasm:1:5: unexpected byte 0x00\n");
    EXPECT_FALSE(r.written);
}

TEST(AsmStrayBytes, ProgramFileIsNamedAsSuch) {
    AsmResult ok = Assemble(".function main\n    DONE\n.end\n", "p.pasm");
    ASSERT_EQ(ok.status, 0) << ok.errors;
    WriteBytes(TempPath("p.dat"), ok.bytes);
    std::string errors;
    EXPECT_EQ(AsmHere("p.dat -o p2.dat", &errors), 1);
    EXPECT_EQ(errors, "p.dat: this is a program file; progstool dis prints it as text\n");
    WriteBytes(TempPath("v.dat"), {6, 0, 0, 0});  // the version word alone is enough to tell
    EXPECT_EQ(AsmHere("v.dat -o v2.dat", &errors), 1);
    EXPECT_EQ(errors, "v.dat: this is a program file; progstool dis prints it as text\n");
}

// `.global float limit #43` once shared word 43 with the function global
// laid out after word 42: the run then called "function 1092616192".
TEST(AsmLayout, AutomaticWordsPassExplicitOnes) {
    // Only words 44 and 45 lie between the explicit #43 and #46, too few for the frame of show. It
    // therefore has to start behind #46, although `later` is declared after show: explicit places
    // must be known before automatic words are handed out.
    AsmResult r = Assemble(
        ".builtin print 8\n"
        ".builtin ftos 9\n"
        ".global float limit #43 = 10\n"
        ".function show(vector v, float f)\n"  // a frame of four words, laid out around #43 and #46
        "    .local float t\n"
        "    STORE_F f, PARM0\n"
        "    CALL1 ftos\n"
        "    STORE_S RETURN, PARM0\n"
        "    CALL1 print\n"
        "    RETURN\n"
        ".end\n"
        ".global float later #46 = 7\n"
        ".function main\n"
        "    STORE_F limit, PARM1\n"
        "    CALL2 show\n"
        "    STORE_F later, PARM1\n"
        "    CALL2 show\n"
        "    DONE\n"
        ".end\n",
        "limit.pasm");
    ASSERT_EQ(r.status, 0) << r.errors;
    // 0x41200000 is 10.0f, and read as an integer it is 1092616192, the function number in the
    // message quoted above. The word must still hold the float once the functions have their own
    // words.
    EXPECT_EQ(GlobalWord(r.bytes, 43), 0x41200000u);  // 10.0f
    // Record 0 is the null function, and the two builtins take 1 and 2, so show is record 3.
    FunctionRecord show = FunctionAt(r.bytes, 3);
    EXPECT_EQ(show.frame_start, 47) << "the frame is one run of free words";
    // Three words for v, one for f and one for t, which makes the frame #47 to #51.
    EXPECT_EQ(show.frame_words, 5);
    // show prints its second argument without a separator: "10" from limit, then "7" from later.
    // The program run is the one Assemble left beside its source.
    EXPECT_EQ(RunOutput(TempPath("limit.pasm.dat")), "107");
}

// The way people use text forms: dis, edit, asm. A new constant goes on a
// word the dis text leaves free, behind its .globals.
TEST(AsmLayout, EditedDisTextAssemblesAndRuns) {
    AsmResult r = Assemble(
        ".builtin print 8\n"
        ".builtin ftos 9\n"
        ".global float limit = 10\n"
        ".function main\n"
        "    .local float t\n"
        "    STORE_F limit, PARM0\n"
        "    CALL1 ftos\n"
        "    STORE_S RETURN, PARM0\n"
        "    CALL1 print\n"
        "    DONE\n"
        ".end\n",
        "edit.pasm");
    ASSERT_EQ(r.status, 0) << r.errors;
    std::string text = Disassemble(TempPath("edit.pasm.dat"));
    // This must match the dis text to the space, padding after the mnemonic included. A change to
    // the operand column in dis breaks the search, not the layout rule tested here.
    std::string first = "    STORE_F    #44(limit), #4(PARM0)";
    size_t at = text.find(first);
    // This has to stop the test: insert at npos would throw.
    ASSERT_NE(at, std::string::npos) << text;
    // The new line goes before the load of limit, so limit becomes 10 + 5 = 15 before it is
    // converted and printed. The 5 is written as a plain constant without a word number, which is
    // what makes asm find a word for it.
    text.insert(at, "    ADD_F #44(limit), 5, #44(limit)  ; an added line with a new constant\n");
    AsmResult edited = Assemble(text, "edited.pasm");
    ASSERT_EQ(edited.status, 0) << edited.errors;
    EXPECT_EQ(RunOutput(TempPath("edited.pasm.dat")), "15");
    // Header word 13 counts the globals. One added float constant must raise it by exactly one; a
    // larger step would mean a gap, an equal count would mean that 5 shares a word already in use.
    int32_t old_words = HeaderWord(r.bytes, 13);
    EXPECT_EQ(HeaderWord(edited.bytes, 13), old_words + 1) << "the constant lies behind the old block";
}

struct WarningCase {
    const char* name;
    const char* source;
    // An empty text means that the source must assemble silently; the test then skips its --werror
    // half.
    const char* warnings;  // the whole standard error
};

// GoogleTest finds this by argument-dependent lookup and shows the case name in failure messages,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

class AsmWarningTest : public ::testing::TestWithParam<WarningCase> {};

// A warning leaves status 0 and the file written; --werror makes it an error.
TEST_P(AsmWarningTest, WarnsThenWritesUnlessWerror) {
    const WarningCase& c = GetParam();
    // This also leaves w.pasm in the temporary folder, where the --werror run below reads it
    // again.
    AsmResult r = Assemble(c.source, "w.pasm");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, c.warnings);
    EXPECT_TRUE(r.written);
    if (!*c.warnings) return;
    // Assemble writes w.pasm.dat, so w.dat can only be left from an earlier --werror run; it must
    // go, or the last check would see the old file.
    remove(TempPath("w.dat").c_str());
    std::string errors;
    EXPECT_EQ(AsmHere("--werror w.pasm -o w.dat", &errors), 1);
    // Only the beginning is compared, because --werror adds its own message after the warnings. A
    // shorter text gives a shorter substr and fails the comparison.
    EXPECT_EQ(errors.substr(0, strlen(c.warnings)), c.warnings);
    EXPECT_NE(errors.find("--werror"), std::string::npos) << errors;
    EXPECT_FALSE(std::ifstream(TempPath("w.dat")).good());
}

INSTANTIATE_TEST_SUITE_P(
    Warnings, AsmWarningTest,
    ::testing::Values(
        WarningCase{"none", ".function main\n    DONE\n.end\n", ""},
        WarningCase{"ends_in_goto", ".function main\nup:\n    GOTO up\n.end\n", ""},
        WarningCase{"falls_through",
                    ".function f\n    STORE_F 1, PARM0\n.end\n.function main\n    DONE\n.end\n",
                    "w.pasm:2: warning: function 'f' can run on past its last statement into the statements behind "
                    "it; end it with RETURN, DONE or GOTO\n"},
        WarningCase{"empty_function", ".function f\n.end\n.function main\n    DONE\n.end\n",
                    "w.pasm:2: warning: function 'f' can run on past its last statement into the statements behind "
                    "it; end it with RETURN, DONE or GOTO\n"},
        WarningCase{"conditional_end", ".function main\n    IF PARM0, +1\n.end\n",
                    "w.pasm:2: warning: function 'main' can run on past its last statement into the statements "
                    "behind it; end it with RETURN, DONE or GOTO\n"},
        WarningCase{"no_start", ".global float x\n",
                    "w.pasm: warning: no start function: word 41 stays 0 (write a function main, or name one with "
                    ".start)\n"},
        WarningCase{"start_by_value", ".value #41 int:0\n", ""},
        WarningCase{"builtin_last_of_table", ".builtin last 43\n.function main\n    DONE\n.end\n", ""},
        WarningCase{"builtin_past_table", ".builtin later 44\n.function main\n    DONE\n.end\n",
                    "w.pasm:1: warning: builtin number 44 is outside 1 to 43: calling 'later' fails\n"},
        WarningCase{"writes_constant", ".function main\n    ADD_F 1, 2, 3\n    STORE_F 4, 5\n    DONE\n.end\n",
                    "w.pasm:2: warning: ADD_F writes into #45, a constant (IMMEDIATE): every use of that constant "
                    "changes\n"
                    "w.pasm:3: warning: STORE_F writes into #47, a constant (IMMEDIATE): every use of that constant "
                    "changes\n"},
        WarningCase{"run_on_before_constant", ".function f\n    ADD_F 1, 2, 3\n.end\n.function main\n    DONE\n.end\n",
                    "w.pasm:2: warning: function 'f' can run on past its last statement into the statements behind "
                    "it; end it with RETURN, DONE or GOTO\n"
                    "w.pasm:2: warning: ADD_F writes into #46, a constant (IMMEDIATE): every use of that constant "
                    "changes\n"},
        WarningCase{"field_at_the_last_word", ".field float f #65535\n.function main\n    DONE\n.end\n", ""},
        WarningCase{"vector_constant", ".function main\n    ADD_V PARM0, PARM1, '1 2 3'\n    DONE\n.end\n",
                    "w.pasm:2: warning: ADD_V writes into #43, a constant (IMMEDIATE): every use of that constant "
                    "changes\n"},
        WarningCase{"vector_over_a_constant",
                    ".globaldef float #51 \"IMMEDIATE\" = 1\n"
                    ".function main\n    ADD_V PARM0, PARM1, #50\n    DONE\n.end\n",
                    "w.pasm:3: warning: ADD_V writes into #51, a constant (IMMEDIATE): every use of that constant "
                    "changes\n"},
        WarningCase{"several_in_line_order",
                    ".builtin a 50\n.function f\n.end\n.builtin b 0x7fffffff\n",
                    "w.pasm:1: warning: builtin number 50 is outside 1 to 43: calling 'a' fails\n"
                    "w.pasm:3: warning: function 'f' can run on past its last statement into the statements behind "
                    "it; end it with RETURN, DONE or GOTO\n"
                    "w.pasm:4: warning: builtin number 2147483647 is outside 1 to 43: calling 'b' fails\n"
                    "w.pasm: warning: no start function: word 41 stays 0 (write a function main, or name one with "
                    ".start)\n"}), CaseName());

// Forms that write exactly what they say.
TEST(AsmExplicitPlaces, ValueStringAndGlobalAtWordZero) {
    AsmResult r = Assemble(
        ".global float zero #0 = 2\n"
        ".value #50 string \"hello\"\n"
        ".function main\n    DONE\n.end\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    // 0x40000000 is 2.0f. Word 0 is asked for explicitly, and the definition below must carry
    // offset 0 as an ordinary place, not as "no place given".
    EXPECT_EQ(GlobalWord(r.bytes, 0), 0x40000000u);
    Definition d = GlobalDefAt(r.bytes, 0);
    EXPECT_EQ(d.offset, 0);
    EXPECT_EQ(TextAt(r.bytes, d.name), "zero");
    // The word holds an offset into the string block, not the text, so it takes two lookups: word
    // 50 first, then the string at that offset.
    EXPECT_EQ(TextAt(r.bytes, static_cast<int32_t>(GlobalWord(r.bytes, 50))), "hello");
}

// Inputs asm cannot read are named with the reason, status 1 and no output;
// none is waited for (a FIFO without a writer) or read without end (/dev/zero).
TEST(AsmInput, UnreadableInputsAreNamed) {
    std::string folder = TempPath("asm-in-folder"), fifo = TempPath("asm-in-fifo"), big = TempPath("asm-in-big.pasm");
    // The results of mkdir and mkfifo go unchecked, so a folder or FIFO left by an earlier run
    // simply serves again.
    mkdir(folder.c_str(), 0700);
    mkfifo(fifo.c_str(), 0600);
    FILE* f = fopen(big.c_str(), "wb");
    ASSERT_TRUE(f);
    fclose(f);
    // One byte above the limit: 256 * 1048576 + 1 = 268435457. Extending an empty file this way
    // takes up almost no disk space.
    ASSERT_EQ(truncate(big.c_str(), (int64_t{256} << 20) + 1), 0);  // sparse
    const struct {
        std::string words, errors;
    } cases[] = {
        {folder, "progstool asm: " + folder + " is a directory\n"},
        {fifo, "progstool asm: " + fifo + " is not a regular file\n"},
        {"/dev/zero", "progstool asm: /dev/zero is not a regular file\n"},
        {TempPath("asm-in-none.pasm"), "progstool asm: cannot read " + TempPath("asm-in-none.pasm") +
                                           ": No such file or directory\n"},
        {big, "progstool asm: " + big + " is larger than 268435456 bytes\n"},
        {"- <&-", "progstool asm: cannot read standard input: Bad file descriptor\n"},
    };
    std::string out = TempPath("asm-in.dat");
    for (const auto& c : cases) {
        // Removed before each run, so that a file found afterwards can only come from that run.
        remove(out.c_str());
        // The words of the case stand last because one of them is a shell redirection: "<&-"
        // closes standard input. If asm waited or read on without end, timeout would stop it with
        // status 124 and the check for 1 would fail.
        ProcessResult r = RunKeepingErrors("timeout 20 " + std::string(PROGSTOOL_BIN) + " asm -o " + out + " " + c.words);
        EXPECT_EQ(r.status, 1) << c.words;
        EXPECT_EQ(r.errors, c.errors) << c.words;
        EXPECT_FALSE(std::ifstream(out).good()) << c.words;
    }
    remove(big.c_str());
}

// Standard input has no size to check first: a pipe that brings more than
// the 256 MiB a text may hold is refused once one byte more has come.
TEST(AsmInput, StandardInputPastTheLimitIsRefused) {
    std::string out = TempPath("asm-in-pipe.dat");
    // The shell reports the status of the last command in the pipe, here timeout, which passes on
    // that of asm. head sends 268435456 + 1 bytes, the smallest amount that must be refused.
    ProcessResult r = RunKeepingErrors("head -c 268435457 /dev/zero | timeout 60 " + std::string(PROGSTOOL_BIN) +
                                       " asm - -o " + out);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errors, "progstool asm: standard input is larger than 268435456 bytes\n");
    EXPECT_FALSE(std::ifstream(out).good());
}

// A text piped in is held about twice while it is assembled, never at the
// size of the limit: 9 MB of comments assemble within 100 MB of address
// space (about 40 MB are used).
TEST(AsmInput, StandardInputIsHeldAtItsOwnSize) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reserves more address space than the limit";
#endif
    std::string text = TempPath("asm-in-9mb.pasm"), out = TempPath("asm-in-9mb.dat");
    {
        std::ofstream f(text, std::ios::binary);
        const std::string line = "; " + std::string(97, 'x') + "\n";
        for (int i = 0; i < 90000; i++) f << line;
        f << ".function main\n    DONE\n.end\n";
    }
    ProcessResult r = RunKeepingErrors("ulimit -v 100000 && cat " + text + " | timeout 60 " +
                                       std::string(PROGSTOOL_BIN) + " asm - -o " + out);
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    EXPECT_TRUE(std::ifstream(out).good());
    remove(text.c_str());
}

// A layout whose file would not fit in the memory at hand (2 GB under a
// limit of 100 MB) is refused with the reason, and nothing is written; a
// file that ends at the largest file's last byte is only refused so, one
// that ends a byte later for its size.
TEST(AsmInput, LayoutBeyondTheMemoryIsRefused) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reserves more address space than the limit";
#endif
    const char* const memory = "asm-huge.pasm: not enough memory for a file of this layout\n";
    const std::pair<const char*, const char*> cases[] = {
        {".place globals 2000000000\n.globals 1\n", memory},
        {".explicit\n.place globals 60\n.place strings 2147483646\n", memory},
        {".explicit\n.place globals 60\n.place strings 2147483647\n",
         "asm-huge.pasm:3: the strings would end at byte 2147483648, beyond the largest program file (2147483647 "
         "bytes)\n"},
    };
    std::string text = TempPath("asm-huge.pasm"), out = TempPath("asm-huge.dat");
    for (auto [source, message] : cases) {
        WriteText(text, source);
        remove(out.c_str());
        ProcessResult r = RunKeepingErrors("cd " + TempPath("") + " && ulimit -v 100000 && timeout 60 " +
                                           std::string(PROGSTOOL_BIN) + " asm asm-huge.pasm -o " + out);
        EXPECT_EQ(r.status, 1) << source;
        EXPECT_EQ(r.errors, message) << source;
        EXPECT_FALSE(std::ifstream(out).good()) << source;
    }
}

// An empty standard input that is set not to wait (a pipe whose writer stays
// open) is refused at once with the reason, not read again and again.
TEST(AsmInput, EmptyNonBlockingStandardInputIsRefusedAtOnce) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    ASSERT_EQ(fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK), 0);
    std::string out = TempPath("asm-in-nonblocking.dat");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(20);  // a tool that kept reading ends by the alarm: a failure, not a hang
        dup2(ends[0], 0);
        dup2(errors[1], 2);
        execl(PROGSTOOL_BIN, PROGSTOOL_BIN, "asm", "-", "-o", out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(errors[1]);
    std::string said;
    char chunk[512];
    ssize_t n;
    while ((n = read(errors[0], chunk, sizeof chunk)) > 0) said.append(chunk, static_cast<size_t>(n));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(ends[0]);
    close(ends[1]);
    close(errors[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    EXPECT_EQ(said, "progstool asm: cannot read standard input: " + std::string(strerror(EAGAIN)) + "\n");
    EXPECT_FALSE(std::ifstream(out).good());
}

TEST(AsmInput, UsageErrorsNameTheWord) {
    const struct {
        const char* words;
        const char* first_line;
    } cases[] = {
        {"asm", "progstool asm: missing SOURCE\n"},
        {"asm -x a.pasm", "progstool asm: unknown option '-x'\n"},
        {"asm a.pasm b.pasm", "progstool asm: unexpected argument 'b.pasm'\n"},
        {"asm a.pasm -o", "progstool asm: -o needs a value: -o FILE\n"},
    };
    for (const auto& c : cases) {
        ProcessResult r = RunKeepingErrors(std::string(PROGSTOOL_BIN) + " " + c.words);
        EXPECT_EQ(r.status, 2) << c.words;
        EXPECT_EQ(r.errors, std::string(c.first_line) + "Try 'progstool asm --help' for more information.\n")
            << c.words;
    }
}

}  // namespace
