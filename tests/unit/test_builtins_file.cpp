// The file, input and system builtins called directly, on files in a
// temporary folder: open modes and permissions, lines read byte by byte with
// the CR, empty-line and 127-character rules, writes, close, words from
// standard input, environment values and commands.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "support/case_names.h"
#include "support/process.h"
#include "test_builtins_fixture.h"

namespace {

// Binary mode keeps CR and LF as they are on disk. A file that cannot be opened gives the empty
// text, the same as an empty file.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The helpers fill the parameter words themselves because CallFloats and CallRefs take arguments
// of one kind, while opening and writing mix numbers with text references. They also call the
// builtin straight, not through RunBuiltin, which may run a direct entry first. Heap texts made
// for the arguments stay registered until TearDown resets them.
class Files : public Builtins {
  protected:
    // Opens [path] in [mode]; returns the descriptor word 1 holds.
    float Open(const std::string& path, float mode) {
        SetParmInt(0, HeapText(path));
        SetParmFloat(1, mode);
        builtin_argc = 2;
        PF_FileOpen();
        return PF_Return()->f;
    }
    void Close(float fd) {
        SetParmFloat(0, fd);
        builtin_argc = 1;
        PF_FileClose();
    }
    // The next line of [fd]: its text, or "<0>" for the null reference.
    std::string ReadLine(float fd) {
        SetParmFloat(0, fd);
        builtin_argc = 1;
        PF_FileReadLine();
        int32_t ref = PF_Return()->i;
        // Reference 0 stands for the end of the file or a descriptor that cannot be read. An empty
        // line comes as REF_TEMP_TEXT holding "", so the two stay distinct. TextOf copies the
        // text, which lets a result outlive the next call that fills the shared buffer.
        if (ref == 0) return "<0>";
        EXPECT_EQ(ref, REF_TEMP_TEXT);
        return TextOf(ref);
    }
    void Write(float fd, const std::vector<std::string>& texts) {
        SetParmFloat(0, fd);
        // The descriptor takes parameter 0, so text i goes into parameter i + 1 and the count is
        // one more than the number of texts. With no texts the builtin is called with a count of
        // 1.
        for (size_t i = 0; i < texts.size(); i++) SetParmInt(static_cast<int>(i) + 1, HeapText(texts[i]));
        builtin_argc = static_cast<int32_t>(texts.size()) + 1;
        PF_FileWrite();
    }
    // Calls a builtin that joins [texts] from parameter 0.
    void CallTexts(PF_Builtin b, const std::vector<std::string>& texts) {
        // An empty list sets no parameter and passes a count of 0, so words from an earlier call
        // remain in place and the builtin has to go by builtin_argc.
        for (size_t i = 0; i < texts.size(); i++) SetParmInt(static_cast<int>(i), HeapText(texts[i]));
        builtin_argc = static_cast<int32_t>(texts.size());
        b();
    }
};

// --- reading lines ---

struct LineCase {
    const char* name;
    // A std::string rather than a C string, since one case holds a NUL byte and needs its length
    // given explicitly.
    std::string bytes;
    std::vector<std::string> reads;  // results of successive calls; "<0>" the null reference
};

// GoogleTest finds this overload through the namespace of LineCase, so it must stay beside the
// type. A failing case is then reported by its name.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// Files already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class LineReads : public Files, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineReads, Results) {
    const LineCase& c = GetParam();
    std::string path = TempPath(std::string("line_") + c.name);
    WriteFile(path, c.bytes);
    float fd = Open(path, 0);
    // Descriptors 0 to 2 are the standard streams, so a file opened here is expected at 3 or
    // above; a failed open gives -1 and stops the case.
    ASSERT_GE(fd, 3.0f);
    for (size_t i = 0; i < c.reads.size(); i++) EXPECT_EQ(ReadLine(fd), c.reads[i]) << "read " << i;
    Close(fd);
}

const std::string k127(127, 'a');
const std::string k128(128, 'b');

// The expected results spell out the rules. A CR is dropped when it has a byte before it on the
// line and one after it; in "a\r\r\nb" the first CR goes and the second stays, giving "a\r". A
// line end straight after a full piece belongs to that piece: 254 bytes and an LF read as 127 and
// 127, with no empty line before "y". Without an LF, 300 bytes read as 127 + 127 + 46.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineReads,
    ::testing::Values(
        LineCase{"last_line_without_lf", "abc\nde", {"abc", "de", "<0>", "<0>"}},
        LineCase{"empty_line_reads_as_empty_text", "abc\n\nde\n", {"abc", "", "de", "<0>"}},
        LineCase{"empty_lines_then_last_without_lf", "one\n\ntwo\n\n\nlast",
                 {"one", "", "two", "", "", "last", "<0>", "<0>"}},
        LineCase{"only_a_line_end", "\n", {"", "<0>"}},
        LineCase{"nul_byte_line_was_read", std::string("\0\nx", 3), {"", "x", "<0>"}},
        LineCase{"empty_file", "", {"<0>", "<0>"}},
        LineCase{"lone_cr_inside_is_dropped", "ab\rcd\n", {"abcd", "<0>"}},
        LineCase{"cr_lf_end", "ab\r\nx\r\n", {"ab", "x", "<0>"}},
        LineCase{"first_byte_cr_stays", "\r\nq\n", {"\r", "q", "<0>"}},
        LineCase{"second_cr_in_a_row_stays", "a\r\r\nb", {"a\r", "b", "<0>"}},
        LineCase{"cr_at_end_of_file_stays", "ab\r", {"ab\r", "<0>"}},
        LineCase{"exactly_127_is_one_line", k127 + "\nx\n", {k127, "x", "<0>"}},
        LineCase{"exactly_127_with_cr_lf", k127 + "\r\nz", {k127, "z", "<0>"}},
        LineCase{"exactly_127_at_end_of_file", k127, {k127, "<0>"}},
        LineCase{"128_comes_in_two_pieces", k128 + "\nc\n", {std::string(127, 'b'), "b", "c", "<0>"}},
        LineCase{"254_two_full_pieces", std::string(254, 'd') + "\ny",
                 {std::string(127, 'd'), std::string(127, 'd'), "y", "<0>"}},
        LineCase{"piece_then_cr_rule", k127 + "\rqr\n", {k127, "qr", "<0>"}},
        LineCase{"300_without_lf", std::string(300, 'e'),
                 {std::string(127, 'e'), std::string(127, 'e'), std::string(46, 'e'), "<0>"}}), CaseName());

TEST_F(Files, ReadLineOnADescriptorThatIsNotOpenGivesNull) {
    // A value other than 0 is put in word 1 first, so that "<0>" can come only from the builtin
    // writing it.
    PF_Return()->i = 12345;
    EXPECT_EQ(ReadLine(987), "<0>");
    EXPECT_EQ(ReadLine(-1), "<0>");
}

TEST_F(Files, ReadLineAfterALongerResultLeavesOnlyTheNewLine) {
    std::string path = TempPath("line_after_long");
    WriteFile(path, "ab\n");
    // "entity 200" is longer than the "ab" read next. If the line were stored without its own
    // terminator, the rest would show through as "abtity 200".
    CallRefs(PF_EntityToText, {ED_NumberToRef(200)});  // fills temp_text_buffer
    float fd = Open(path, 0);
    EXPECT_EQ(ReadLine(fd), "ab");
    Close(fd);
}

TEST_F(Files, ReopenedDescriptorForgetsAHeldByte) {
    std::string a = TempPath("held_a"), b = TempPath("held_b");
    WriteFile(a, k128 + "\n");
    WriteFile(b, "fresh\n");
    float fd = Open(a, 0);
    // The line has 128 bytes, so after the 127 returned here one "b" is still to come. If it
    // survived the close, the next file would read as "bfresh".
    EXPECT_EQ(ReadLine(fd), std::string(127, 'b'));
    Close(fd);
    float again = Open(b, 0);
    // The system hands out the lowest free descriptor number, and nothing else is opened between
    // the close and this open. The test depends on getting the same number, since a different one
    // could not show a leftover byte.
    EXPECT_EQ(again, fd) << "the descriptor number is reused";
    EXPECT_EQ(ReadLine(again), "fresh");
    Close(again);
}

// A read of a descriptor that a signal interrupts calls the hook of a tool
// watching the run (the debugger serves its requests there), then reads on.
// The timer interrupts the read every 20 ms; the hook's first call sends the
// line. Without the hook the line comes late, from the handler, after 2 s.
int interrupted_reads;
// The hook and the signal handler have no argument to carry the descriptor, so it is shared here.
// The test must set it before either can run.
int fifo_writer = -1;
volatile sig_atomic_t ticks;

void SendLineOnce() {
    // The count rises on every call but the line is sent on the first one, so a second
    // interruption would show in the count and not as extra input.
    if (interrupted_reads++ == 0 && write(fifo_writer, "sent\n", 5) != 5) ADD_FAILURE() << "the write failed";
}

void OnTick(int) {
    ticks = ticks + 1;
    // At 20 ms a tick, tick 100 comes after 2 s and frees a read that would otherwise wait for
    // good. The handler keeps to write and _exit, which are allowed in a signal handler, where the
    // GoogleTest macros are not.
    if (ticks == 100 && write(fifo_writer, "late\n", 5) != 5) _exit(3);
}

TEST_F(Files, InterruptedReadCallsTheToolsHookThenReadsOn) {
    std::string path = TempPath("interrupted.fifo");
    // A FIFO left by an earlier run would make mkfifo fail.
    unlink(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // This has to come before Open: opening a FIFO for reading waits until it has a writer, and
    // reading one without a writer reports the end instead of waiting.
    fifo_writer = open(path.c_str(), O_RDWR);  // a writer that has not written yet: the read waits
    ASSERT_GE(fifo_writer, 0);
    float fd = Open(path, 0);
    ASSERT_GE(fd, 0.0f);
    interrupted_reads = 0;
    ticks = 0;
    pr_hooks.read_interrupted = SendLineOnce;
    struct sigaction tick {}, before {};
    tick.sa_handler = OnTick;  // no SA_RESTART: the read ends with EINTR
    sigaction(SIGALRM, &tick, &before);
    struct itimerval every = {{0, 20000}, {0, 20000}}, off = {};
    setitimer(ITIMER_REAL, &every, nullptr);
    std::string line = ReadLine(fd);
    // The timer stops before the old handler returns, because a late SIGALRM under the default
    // action would end the test process. The hook is cleared last, once no tick can interrupt a
    // read.
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &before, nullptr);
    pr_hooks.read_interrupted = nullptr;
    EXPECT_EQ(line, "sent");
    EXPECT_EQ(interrupted_reads, 1);
    Close(fd);
    close(fifo_writer);
}

// --- open modes, permissions, writes ---

TEST_F(Files, ModeZeroReadsAndNeverCreates) {
    std::string path = TempPath("missing");
    EXPECT_EQ(Open(path, 0), -1.0f);
    EXPECT_FALSE(Exists(path));
    // Mode 1 creates a missing file but not a missing folder, so this open fails as well.
    EXPECT_EQ(Open(TempPath("no_such_dir/x"), 1), -1.0f);
    EXPECT_EQ(Open("", 0), -1.0f);
}

TEST_F(Files, ModeOneAppendsAndOtherModesEmptyFirst) {
    std::string path = TempPath("append");
    // The first round creates the file and the second finds it there, which covers both sides of
    // the append mode.
    for (int i = 0; i < 2; i++) {
        float fd = Open(path, 1);
        ASSERT_GE(fd, 3.0f);
        Write(fd, {i == 0 ? "first\n" : "second\n"});
        Close(fd);
    }
    EXPECT_EQ(ReadFile(path), "first\nsecond\n");
    float fd = Open(path, 2);
    Write(fd, {"new"});
    Close(fd);
    EXPECT_EQ(ReadFile(path), "new");
}

// 0.7 and -0.5 both become 0, the read mode, where the write fails without a report and "old"
// stays. 1.9 becomes 1 and appends. -1 and the out-of-range 1e10 count as other modes and empty
// the file, while NAN behaves as 0.
TEST_F(Files, ModeIsTruncatedTowardZero) {
    struct {
        float mode;
        const char* after;  // file content after a write of "W" to "old"
    } cases[] = {{0.7f, "old"}, {-0.5f, "old"}, {1.9f, "oldW"}, {1.0f, "oldW"},
                 {2.0f, "W"},   {-1.0f, "W"},   {1e10f, "W"},    {NAN, "old"}};
    for (auto& c : cases) {
        std::string path = TempPath("mode");
        // The rounds share one path, so the content is put back before each open.
        WriteFile(path, "old");
        float fd = Open(path, c.mode);
        ASSERT_GE(fd, 3.0f) << c.mode;
        Write(fd, {"W"});
        Close(fd);
        EXPECT_EQ(ReadFile(path), c.after) << "mode " << c.mode;
    }
}

// The mask 0 still gives 0600, which shows that the builtin itself asks for no group or other
// access. The mask 0277 takes away the owner's write bit: 0600 without 0277 leaves 0400.
TEST_F(Files, NewFilesAreReadAndWriteForTheOwnerUnderTheUmask) {
    struct {
        mode_t umask_bits;
        mode_t expected;
    } cases[] = {{022, 0600}, {0, 0600}, {0277, 0400}};
    for (auto& c : cases) {
        for (float mode : {1.0f, 2.0f}) {
            // Permission bits apply when a file is created, not when an existing one is opened, so
            // each mask and mode pair gets its own name.
            std::string path = TempPath("perm_" + std::to_string(c.umask_bits) + "_" + std::to_string(int(mode)));
            mode_t old = umask(c.umask_bits);
            float fd = Open(path, mode);
            // The umask belongs to the whole process, so it is restored before the assertion below
            // can leave the test.
            umask(old);
            ASSERT_GE(fd, 3.0f);
            Close(fd);
            struct stat st;
            ASSERT_EQ(stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, c.expected) << path;
        }
    }
}

TEST_F(Files, WriteJoinsItsTextsAndAddsNothing) {
    std::string path = TempPath("write");
    float fd = Open(path, 2);
    // Set after Open, which puts the descriptor in word 1.
    PF_Return()->f = 42.0f;
    Write(fd, {"x", "y"});
    Write(fd, {});
    Write(fd, {"%s%d", "\n"});
    Write(fd, {std::string(255, 'w')});
    EXPECT_EQ(PF_Return()->f, 42.0f) << "write and close leave word 1";
    Close(fd);
    EXPECT_EQ(PF_Return()->f, 42.0f);
    EXPECT_EQ(ReadFile(path), "xy%s%d\n" + std::string(255, 'w'));
    // Writing to a closed descriptor is not reported.
    Write(fd, {"lost"});
    EXPECT_EQ(ReadFile(path), "xy%s%d\n" + std::string(255, 'w'));
}

TEST_F(Files, WriteRefusesATextLongerThanTheJoinBuffer) {
    std::string path = TempPath("write_long");
    float fd = Open(path, 2);
    // 200 + 56 = 256, one more than the limit. Either text alone would fit, so it is the joined
    // length that is refused; the test above writes exactly 255.
    EXPECT_PROGRAM_ERROR(Write(fd, {std::string(200, 'a'), std::string(56, 'b')}),
                         "PF_FileWrite: the text to write exceeds 255 characters");
    Close(fd);
    EXPECT_EQ(ReadFile(path), "") << "nothing of a refused text is written";
}

TEST_F(Files, WrittenFileReadsBackLineByLine) {
    std::string path = TempPath("roundtrip");
    float fd = Open(path, 2);
    Write(fd, {"one\n", "two\n"});
    Close(fd);
    fd = Open(path, 0);
    EXPECT_EQ(ReadLine(fd), "one");
    EXPECT_EQ(ReadLine(fd), "two");
    EXPECT_EQ(ReadLine(fd), "<0>");
    Close(fd);
    EXPECT_EQ(ReadLine(fd), "<0>") << "a closed descriptor reads as the end";
}

// --- standard input ---

class StandardInput : public Files {
  protected:
    void Feed(const std::string& bytes) {
        std::string path = TempPath("stdin");
        WriteFile(path, bytes);
        // freopen also clears the end-of-file and error marks of stdin, so a test can follow one
        // that read to the end. Standard input is not put back afterwards, so each test has to
        // feed its own before reading.
        ASSERT_NE(freopen(path.c_str(), "r", stdin), nullptr);
    }
    std::string Next() {
        builtin_argc = 0;
        PF_ReadWord();
        // The end of input gives this same reference with an empty text, unlike ReadLine, where
        // the end is reference 0.
        EXPECT_EQ(PF_Return()->i, REF_INPUT_WORD);
        return TextOf(PF_Return()->i);
    }
};

TEST_F(StandardInput, WordsThenTheEmptyTextAtTheEnd) {
    Feed("two words\n");
    EXPECT_EQ(Next(), "two");
    EXPECT_EQ(Next(), "words");
    EXPECT_EQ(Next(), "");
    EXPECT_EQ(Next(), "") << "the end of input stays the empty text";
}

TEST_F(StandardInput, WhiteSpaceOfEveryKindSeparates) {
    Feed("\t\n  alpha\tbeta\r\ngamma  \n\n");
    EXPECT_EQ(Next(), "alpha");
    EXPECT_EQ(Next(), "beta");
    EXPECT_EQ(Next(), "gamma");
    EXPECT_EQ(Next(), "");
}

TEST_F(StandardInput, ALongerWordComesInPieces) {
    // One byte of the buffer is kept for the terminator. The piece ends without white space, and
    // the following read goes on at "tail" with no byte lost.
    std::string word(INPUT_WORD_SIZE - 1, 'x');
    Feed(word + "tail next");
    EXPECT_EQ(Next(), word);
    EXPECT_EQ(Next(), "tail");
    EXPECT_EQ(Next(), "next");
    EXPECT_EQ(Next(), "") << "a last word without white space behind it is whole";
}

TEST_F(StandardInput, AReadErrorGivesTheEmptyText) {
    Feed("word");
    EXPECT_EQ(Next(), "word");
    ASSERT_NE(freopen("/", "r", stdin), nullptr);  // a folder: every read fails
    EXPECT_EQ(Next(), "");
}

// --- environment and commands ---

TEST_F(Files, GetEnvGivesTheValueInPlaceOrNull) {
    setenv("PROGSVM_TEST_VAR", "some value", 1);
    unsetenv("PROGSVM_TEST_UNSET");
    CallTexts(PF_GetEnv, {"PROGSVM_", "TEST_VAR"});
    int32_t ref = PF_Return()->i;
    EXPECT_EQ(TextOf(ref), "some value");
    // The reference designates the value inside the environment rather than a heap copy, which is
    // also why asking again yields the same reference.
    EXPECT_EQ(PR_StringKind(ref), TEXT_ENVIRONMENT);
    CallTexts(PF_GetEnv, {"PROGSVM_TEST_VAR"});
    EXPECT_EQ(PF_Return()->i, ref) << "the same value keeps its reference";
    CallTexts(PF_GetEnv, {"PROGSVM_TEST_UNSET"});
    EXPECT_EQ(PF_Return()->i, 0);
    CallTexts(PF_GetEnv, {});
    EXPECT_EQ(PF_Return()->i, 0) << "the empty name is never set";
    setenv("PROGSVM_TEST_EMPTY", "", 1);
    CallTexts(PF_GetEnv, {"PROGSVM_TEST_EMPTY"});
    // A variable set to the empty text has a reference, so a program can tell it from an unset
    // one, which gives 0.
    EXPECT_NE(PF_Return()->i, 0);
    EXPECT_EQ(TextOf(PF_Return()->i), "");
}

TEST_F(Files, GetEnvRefusesANameLongerThanTheJoinBuffer) {
    EXPECT_PROGRAM_ERROR(CallTexts(PF_GetEnv, {std::string(250, 'N'), "123456"}),
                         "PF_GetEnv: the variable name exceeds 255 characters");
}

TEST_F(Files, SystemRunsTheJoinedCommandAndWaits) {
    std::string path = TempPath("system_made");
    PF_Return()->f = 5.0f;
    CallTexts(PF_System, {"echo made >", path});
    EXPECT_EQ(ReadFile(path), "made\n") << "the command has ended when the builtin returns";
    // Neither the exit status 3 nor the shell's failure to find a command reaches the program:
    // word 1 still holds the 5 stored above.
    CallTexts(PF_System, {"exit 3"});
    CallTexts(PF_System, {"no-such-command-here 2>/dev/null"});
    EXPECT_EQ(PF_Return()->f, 5.0f) << "word 1 keeps its content";
}

TEST_F(Files, SystemRefusesACommandLongerThanTheJoinBuffer) {
    std::string path = TempPath("system_refused");
    // The filler sits behind "#", a shell comment, so a command cut to 255 characters could still
    // run touch. The missing file therefore shows a refusal, not a shortened run.
    std::string command = "touch " + path + " #" + std::string(255, 'x');
    EXPECT_PROGRAM_ERROR(CallTexts(PF_System, {command}), "PF_System: the command exceeds 255 characters");
    EXPECT_FALSE(Exists(path)) << "a refused command never runs";
}

}  // namespace

// --- a prompt shows before the program waits for input ---

namespace {

// Reads from [fd] until [want] has arrived or nothing comes for [seconds].
std::string ReadUntil(int fd, const std::string& want, int seconds) {
    std::string got;
    // The search covers all that has arrived, so a text split over several reads is found. The
    // time limit starts again for each chunk. On a timeout, an error or the end of the stream the
    // partial text is returned, and the caller's comparison shows it.
    while (got.find(want) == std::string::npos) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, seconds * 1000) <= 0) break;
        char chunk[256];
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) break;
        got.append(chunk, static_cast<size_t>(n));
    }
    return got;
}

// A program that prints a prompt, reads from standard input with [reader]
// (builtin 30, or builtin 42 on descriptor 0) and prints what it read.
std::string PromptProgram(const std::string& name, bool read_line) {
    ProgramWriter w;
    w.Op(OP_DONE);
    int32_t main = w.Function("main");
    w.SetInt(42, w.Builtin("Print", 8));
    // Global 43 holds the chosen reader, so the two programs differ just here and in the argument
    // count of the call.
    w.SetInt(43, read_line ? w.Builtin("FileReadLine", 42) : w.Builtin("ReadWord", 30));
    w.SetInt(44, w.String("word? "));
    w.SetInt(45, w.String("\n"));
    w.SetFloat(46, 0);  // descriptor 0
    w.Op(OP_STORE_S, 44, GLOBAL_PARM(0));
    w.Op(OP_CALL1, 42);
    w.Op(OP_STORE_F, 46, GLOBAL_PARM(0));
    w.Op(read_line ? OP_CALL1 : OP_CALL0, 43);
    // The result is moved out of RETURN before the next call can overwrite it. The program adds
    // its own line end, since both readers leave it out.
    w.Op(OP_STORE_S, GLOBAL_RETURN, GLOBAL_PARM(0));
    w.Op(OP_STORE_S, 45, GLOBAL_PARM(1));
    w.Op(OP_CALL2, 42);
    w.Op(OP_RETURN, 0);
    w.Main(main);
    std::string path = TempPath(name);
    w.Write(path);
    return path;
}

// The parameter is true for the line reader and false for the word reader.
class Prompt : public ::testing::TestWithParam<bool> {};

TEST_P(Prompt, ShowsBeforeTheReadWaits) {
    std::string path = PromptProgram(GetParam() ? "prompt-line.dat" : "prompt-word.dat", GetParam());
    int to_child[2], from_child[2];
    ASSERT_EQ(pipe(to_child), 0);
    ASSERT_EQ(pipe(from_child), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(to_child[0], 0);
        dup2(from_child[1], 1);
        close(to_child[1]);
        close(from_child[0]);
        execl(PROGSVM_BIN, PROGSVM_BIN, path.c_str(), static_cast<char*>(nullptr));
        // Reached if execl fails. _exit skips the exit handlers and output buffers copied from the
        // test process, and 127 fails the status check at the end.
        _exit(127);
    }
    close(to_child[0]);
    // While the parent held this write end, its reads would not see the end of the child's output.
    close(from_child[1]);
    // The input is sent only once the prompt has arrived: without the flush
    // before the read, the prompt would wait in the output buffer.
    std::string prompt = ReadUntil(from_child[0], "word? ", 20);
    EXPECT_EQ(prompt, "word? ");
    ASSERT_EQ(write(to_child[1], "hello\n", 6), 6);
    close(to_child[1]);
    // The program does not print this byte, so the call returns when the child closes its output.
    std::string rest = ReadUntil(from_child[0], "\x01", 20);  // up to the end of the output
    close(from_child[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(rest, "hello\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

INSTANTIATE_TEST_SUITE_P(ReadWordAndReadLine, Prompt, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ReadLineOnDescriptor0" : "ReadWord");
                         });

// --- words from a pipe, read until the empty word ---

// A program that reads words until the empty text comes and prints each in
// brackets, then "end".
std::string WordLoopProgram() {
    ProgramWriter w;
    w.Op(OP_DONE);
    int32_t main = w.Function("main");
    w.SetInt(42, w.Builtin("Print", 8));
    w.SetInt(43, w.Builtin("ReadWord", 30));
    w.SetInt(44, w.String("["));
    w.SetInt(45, w.String("]\n"));
    w.SetInt(46, w.String("end\n"));
    w.Op(OP_CALL0, 43);                        // 1
    // Global 47, free behind the constants in 42 to 46, becomes true when the word is empty.
    // RETURN itself is untouched, so the word can still be printed below.
    w.Op(OP_NOT_S, GLOBAL_RETURN, 0, 47);      // 2
    w.Op(OP_IF, 47, 6);                        // 3: to 9
    w.Op(OP_STORE_S, 44, GLOBAL_PARM(0));      // 4
    w.Op(OP_STORE_S, GLOBAL_RETURN, GLOBAL_PARM(1));
    w.Op(OP_STORE_S, 45, GLOBAL_PARM(2));
    w.Op(OP_CALL3, 42);
    // Jumps are relative to their own statement: 8 - 7 = 1, and 3 + 6 = 9 for the one above. The
    // cast stores -7 as 65529 in the 16-bit operand.
    w.Op(OP_GOTO, static_cast<uint16_t>(-7));  // 8: to 1
    w.Op(OP_STORE_S, 46, GLOBAL_PARM(0));      // 9
    w.Op(OP_CALL1, 42);
    w.Op(OP_RETURN, 0);
    w.Main(main);
    std::string path = TempPath("word-loop.dat");
    w.Write(path);
    return path;
}

TEST(ReadWordFromAPipe, ALoopUntilTheEmptyWordEnds) {
    const std::string path = WordLoopProgram();
    const struct {
        // The text is placed between single quotes and used as the format, so it must hold neither
        // a single quote nor a bare percent sign.
        std::string input;  // a format of printf(1): \n and \t stand for their bytes
        std::string output;
    } cases[] = {
        {"alpha\\n", "[alpha]\nend\n"},
        {"  alpha beta\\n\\tgamma", "[alpha]\n[beta]\n[gamma]\nend\n"},
        {"", "end\n"},
        {" \\n\\t\\n", "end\n"},
    };
    // With empty or blank input the first word is already empty, so the program goes from
    // statement 3 straight to 9 and prints "end" alone. "gamma" has no white space behind it and
    // must still arrive whole before the empty word.
    for (const auto& c : cases) {
        // The pipe lies inside the parentheses, so it, not /dev/null, is progsvm's input.
        ProcessResult r = RunCommand("(printf '" + c.input + "' | " + PROGSVM_BIN + " " + path + ")");
        EXPECT_EQ(r.status, 0) << c.input;
        EXPECT_EQ(r.output, c.output) << c.input;
    }
}

}  // namespace
