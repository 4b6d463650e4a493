// The line tables progstool asm writes and progstool dis reads: one line of
// the source per statement, never over an input, left out with --no-lines
// and for standard output; dis shows FILE:LINE only from a matching table.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "progs/pr_lines.h"
#include "test_asm_fixture.h"

namespace {

const char* const kSource =
    ".builtin print 8\n"            // 1
    "\n"                            // 2
    ".function main\n"              // 3
    "    STORE_S \"hi\", PARM0\n"  // 4
    "again:\n"                      // 5
    "    CALL1 print ; a comment\n" // 6
    "    DONE\n"                    // 7
    ".end\n";

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The table beside [program], read against the program's own header.
std::vector<int32_t> TableOf(const std::string& program, std::string* why) {
    std::vector<uint8_t> image = ReadBytes(program), table = ReadBytes(PR_LinesPathFor(program));
    LineCounts counts;
    std::vector<int32_t> lines;
    if (!PR_LineCountsOfImage(image.data(), image.size(), &counts)) return lines;
    PR_ParseLines(table.data(), table.size(), counts, &lines, why);
    return lines;
}

TEST(AsmLines, EachStatementGetsTheLineItCameFrom) {
    AsmResult r = Assemble(kSource, "lines.pasm");
    ASSERT_EQ(r.status, 0) << r.errors;
    std::string why;
    EXPECT_EQ(TableOf(TempPath("lines.pasm.dat"), &why), (std::vector<int32_t>{0, 4, 6, 7})) << why;
    std::string text = Disassemble(TempPath("lines.pasm.dat"));
    EXPECT_NE(text.find("; 1  lines.pasm:4  #"), std::string::npos) << text;
    EXPECT_NE(text.find("; 2  lines.pasm:6  calls print\n"), std::string::npos) << text;
    EXPECT_NE(text.find("; 3  lines.pasm:7\n"), std::string::npos) << text;
}

// Line 1 is a line like any other: a table that gives it to a statement
// shows it in that statement's comment.
TEST(AsmLines, LineOneIsShown) {
    AsmResult r = Assemble(kSource, "line-one.pasm");
    ASSERT_EQ(r.status, 0) << r.errors;
    const std::string program = TempPath("line-one.pasm.dat");
    LineCounts counts;
    ASSERT_TRUE(PR_LineCountsOfImage(r.bytes.data(), r.bytes.size(), &counts));
    WriteBytes(PR_LinesPathFor(program), PR_BuildLines(counts, {0, 1, 6, 7}));
    std::string text = Disassemble(program);
    EXPECT_NE(text.find("; 1  line-one.pasm:1  #"), std::string::npos) << text;
}

TEST(AsmLines, NoLinesAndStandardOutputWriteNoTable) {
    std::string folder = TempPath("");
    WriteText(TempPath("nolines.pasm"), kSource);
    remove(TempPath("nolines.lno").c_str());
    std::string errors;
    EXPECT_EQ(RunForErrors("cd " + folder + " && " + PROGSTOOL_BIN + " asm --no-lines nolines.pasm -o nolines.dat", &errors), 0)
        << errors;
    EXPECT_TRUE(Exists(TempPath("nolines.dat")));
    EXPECT_FALSE(Exists(TempPath("nolines.lno")));
    EXPECT_EQ(RunForErrors("cd " + folder + " && " + PROGSTOOL_BIN + " asm nolines.pasm -o - > /dev/null", &errors), 0)
        << errors;
    EXPECT_FALSE(Exists(TempPath("-.lno")));
    // Without a table dis shows no places at all.
    EXPECT_EQ(Disassemble(TempPath("nolines.dat")).find("nolines.pasm:"), std::string::npos);
}

// A source whose name is the table's: the program is written, the source
// is not replaced, and the refusal is a failure.
TEST(AsmLines, TableNeverReplacesTheSource) {
    WriteText(TempPath("clash.lno"), kSource);
    std::string errors;
    EXPECT_EQ(RunForErrors("cd " + TempPath("") + " && " + PROGSTOOL_BIN + " asm clash.lno -o clash.dat", &errors), 1);
    EXPECT_NE(errors.find("clash.lno"), std::string::npos) << errors;
    std::vector<uint8_t> kept = ReadBytes(TempPath("clash.lno"));
    EXPECT_EQ(std::string(kept.begin(), kept.end()), kSource);
}

// A table left from another program: dis warns once and shows no places.
TEST(AsmLines, StaleTableIsIgnoredWithOneWarning) {
    AsmResult first = Assemble(kSource, "stale.pasm");
    ASSERT_EQ(first.status, 0) << first.errors;
    std::string folder = TempPath("");
    WriteText(TempPath("other.pasm"), ".function main\n    DONE\n.end\n");
    std::string errors;
    ASSERT_EQ(RunForErrors("cd " + folder + " && " + PROGSTOOL_BIN + " asm --no-lines other.pasm -o stale.pasm.dat", &errors), 0);
    ProcessResult r = RunKeepingErrors("cd " + folder + " && " + PROGSTOOL_BIN + " dis stale.pasm.dat");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output.find("stale.pasm:"), std::string::npos) << r.output;
    EXPECT_EQ(r.errors,
              "progstool: warning: the line table stale.pasm.lno does not match stale.pasm.dat (its global "
              "definition count is 3, the program's 1); no lines shown\n");
}

// A line table that is a FIFO without a writer is not waited for: dis shows
// no lines and says once that it cannot read the table.
TEST(AsmLines, TableThatIsAFifoIsNotWaitedFor) {
    AsmResult first = Assemble(kSource, "fifo.pasm");
    ASSERT_EQ(first.status, 0) << first.errors;
    std::string program = TempPath("fifo.pasm.dat"), table = PR_LinesPathFor(program);
    ASSERT_EQ(unlink(table.c_str()), 0);
    ASSERT_EQ(mkfifo(table.c_str(), 0600), 0);
    ProcessResult r = RunKeepingErrors("timeout 20 " + std::string(PROGSTOOL_BIN) + " dis " + program);
    unlink(table.c_str());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output.find("fifo.pasm:"), std::string::npos) << r.output;
    EXPECT_EQ(r.errors, "progstool: warning: cannot read the line table " + table + "; no lines shown\n");
}

// A FIFO (or a link to a device) where asm would put the table is never
// opened: the user did not name it, and the open of a FIFO without a
// reader waits. asm writes the program, leaves the FIFO as it is and says so.
TEST(AsmLines, TableInTheWayThatIsNoRegularFileIsLeftAloneWithAWarning) {
    const std::string folder = TempPath("");
    WriteText(TempPath("h.pasm"), kSource);
    const std::string table = TempPath("h.lno");
    for (bool fifo : {true, false}) {
        remove(table.c_str());
        remove(TempPath("h.dat").c_str());
        ASSERT_EQ(fifo ? mkfifo(table.c_str(), 0600) : symlink("/dev/null", table.c_str()), 0);
        std::string errors;
        EXPECT_EQ(RunForErrors("cd " + folder + " && timeout 20 " + PROGSTOOL_BIN + " asm h.pasm -o h.dat", &errors), 0)
            << errors;
        EXPECT_EQ(errors, "progstool asm: warning: not writing the line table h.lno: it is not a regular file\n");
        EXPECT_TRUE(Exists(TempPath("h.dat")));
        struct stat st;
        ASSERT_EQ(lstat(table.c_str(), &st), 0);
        EXPECT_TRUE(fifo ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode)) << "the table's place stays as it was";
    }
    remove(table.c_str());
}

// A table one byte longer than the program's is read far enough to see
// it: dis says how long it is and shows no lines.
TEST(AsmLines, TableOneByteTooLongIsSeenAsSuch) {
    AsmResult r = Assemble(kSource, "long-table.pasm");
    ASSERT_EQ(r.status, 0) << r.errors;
    const std::string program = TempPath("long-table.pasm.dat"), table = PR_LinesPathFor(program);
    std::vector<uint8_t> bytes = ReadBytes(table);
    ASSERT_EQ(bytes.size(), 40u);
    bytes.push_back(0);
    WriteBytes(table, bytes);
    ProcessResult d = RunKeepingErrors(std::string(PROGSTOOL_BIN) + " dis " + program);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.output.find("long-table.pasm:"), std::string::npos) << d.output;
    EXPECT_EQ(d.errors, "progstool: warning: the line table " + table + " does not match " + program +
                            " (it holds 41 bytes, not the 40 its statement count gives); no lines shown\n");
}

}  // namespace
