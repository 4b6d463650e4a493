// Line tables: the reader's refusals and their reasons, robustness to cut
// and changed bytes, the writer's round trip and the table's path.
#include <gtest/gtest.h>

#include <functional>

#include "progs/pr_format.h"
#include "progs/pr_lines.h"
#include "support/case_names.h"
#include "support/inprocess.h"

namespace {

const LineCounts kCounts = {7, 64, 2, 3};
const std::vector<int32_t> kLines = {0, 12, 13};

struct ParseCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> edit;
    const char* reason;  // "" for a table that is used
};

void PutWord(std::vector<uint8_t>& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

const ParseCase kParseCases[] = {
    {"matching", [](std::vector<uint8_t>&) {}, ""},
    {"bad_magic", [](std::vector<uint8_t>& b) { b[3] = 'X'; }, "it does not begin with LNOF"},
    {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, "it does not begin with LNOF"},
    {"header_cut", [](std::vector<uint8_t>& b) { b.resize(23); }, "it is shorter than its header"},
    {"magic_only", [](std::vector<uint8_t>& b) { b.resize(4); }, "it is shorter than its header"},
    {"magic_cut", [](std::vector<uint8_t>& b) { b.resize(3); }, "it does not begin with LNOF"},
    {"version", [](std::vector<uint8_t>& b) { PutWord(b, 4, 2); }, "its version is 2, not 1"},
    {"globaldef_count", [](std::vector<uint8_t>& b) { PutWord(b, 8, 8); },
     "its global definition count is 8, the program's 7"},
    {"global_count", [](std::vector<uint8_t>& b) { PutWord(b, 12, 63); },
     "its global word count is 63, the program's 64"},
    {"fielddef_count", [](std::vector<uint8_t>& b) { PutWord(b, 16, -2); },
     "its field definition count is -2, the program's 2"},
    {"statement_count", [](std::vector<uint8_t>& b) { PutWord(b, 20, 4); },
     "its statement count is 4, the program's 3"},
    {"lines_cut", [](std::vector<uint8_t>& b) { b.pop_back(); },
     "it holds 35 bytes, not the 36 its statement count gives"},
    {"trailing_byte", [](std::vector<uint8_t>& b) { b.push_back(0); },
     "it holds 37 bytes, not the 36 its statement count gives"},
};

class LineTableParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(LineTableParse, UsesOnlyATableThatMatches) {
    std::vector<uint8_t> bytes = PR_BuildLines(kCounts, kLines);
    GetParam().edit(bytes);
    std::vector<int32_t> lines = {99};
    std::string why;
    bool used = PR_ParseLines(bytes.data(), bytes.size(), kCounts, &lines, &why);
    if (GetParam().reason[0] == '\0') {
        EXPECT_TRUE(used) << why;
        EXPECT_EQ(lines, kLines);
    } else {
        EXPECT_FALSE(used);
        EXPECT_EQ(why, GetParam().reason);
        EXPECT_TRUE(lines.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LineTableParse, ::testing::ValuesIn(kParseCases), CaseName());

// Every cut of a good table is refused, and a changed byte is used only when
// it falls in the lines themselves; nothing is read past the bytes given
// (the sanitizer build checks each cut in a buffer of exactly its size).
TEST(LineTable, CutsAndChangedBytesNeverReachPastTheTable) {
    const std::vector<uint8_t> good = PR_BuildLines(kCounts, kLines);
    for (size_t n = 0; n < good.size(); n++) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + n);
        std::vector<int32_t> lines;
        std::string why;
        EXPECT_FALSE(PR_ParseLines(cut.data(), cut.size(), kCounts, &lines, &why)) << n;
    }
    for (size_t at = 0; at < good.size(); at++) {
        std::vector<uint8_t> changed = good;
        changed[at] ^= 0x41;
        std::vector<int32_t> lines;
        std::string why;
        EXPECT_EQ(PR_ParseLines(changed.data(), changed.size(), kCounts, &lines, &why), at >= 24) << at;
    }
}

TEST(LineTable, ImageIsLittleEndianWordsBehindTheMagic) {
    std::vector<uint8_t> bytes = PR_BuildLines({1, 2, 3, 2}, {0, 300});
    const std::vector<uint8_t> expected = {'L', 'N', 'O', 'F', 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0,
                                           3,   0,   0,   0,   2, 0, 0, 0, 0, 0, 0, 0, 44, 1, 0, 0};
    EXPECT_EQ(bytes, expected);
}

TEST(LineTable, PathReplacesTheExtension) {
    EXPECT_EQ(PR_LinesPathFor("progs.dat"), "progs.lno");
    EXPECT_EQ(PR_LinesPathFor("dir.v2/prog"), "dir.v2/prog.lno");
    EXPECT_EQ(PR_LinesPathFor("a/b.c.dat"), "a/b.c.lno");
    EXPECT_EQ(PR_LinesPathFor(".hidden"), ".hidden.lno");
    EXPECT_EQ(PR_LinesPathFor("x/.hidden"), "x/.hidden.lno");
}

// Each statement belongs to the function with the greatest entry at or
// before it, whatever the order of the function records: here function 1
// enters at statement 10 and function 2 at statement 1; function 3 shares
// function 2's entry (the lower number wins), function 4 is a builtin and
// function 5 enters past the end. Statement 0 belongs to no function, and
// nor does any statement to the null function 0.
TEST(LineTable, StatementsMapToTheirFunctionWhateverTheRecordOrder) {
    FunctionRecord functions[6] = {};
    const int32_t entries[6] = {12, 10, 1, 1, -4, 15};  // function 0 holds no code, whatever its entry says
    for (int i = 0; i < 6; i++) functions[i].entry_statement = entries[i];
    std::vector<int32_t> expected(15, 2);
    expected[0] = 0;
    for (int s = 10; s < 15; s++) expected[s] = 1;
    EXPECT_EQ(PR_MapStatements(functions, 6, 15), expected);
}

// A program with a negative statement count has no table to match: the
// reason says so rather than naming a size no file can have.
TEST(LineTable, NegativeStatementCountIsItsOwnReason) {
    const LineCounts negative = {7, 64, 2, -1};
    std::vector<uint8_t> bytes = PR_BuildLines(negative, {});
    std::vector<int32_t> lines;
    std::string why;
    EXPECT_FALSE(PR_ParseLines(bytes.data(), bytes.size(), negative, &lines, &why));
    EXPECT_EQ(why, "the program's statement count is negative");
}

// The lines the tools show of the loaded program: a table of another length
// is not used; a negative or out-of-range line reads as none.
TEST(LineTable, LinesOfTheLoadedProgram) {
    ProgramWriter w;
    w.Op(OP_DONE);
    int32_t main = w.Function("main");
    w.Op(OP_DONE);
    w.Op(OP_RETURN, 0);
    w.Main(main);
    LoadInProcess(w);
    PR_UseLines({0, 4});
    EXPECT_EQ(PR_StatementLine(1), 0) << "a table of two lines for three statements is not used";
    PR_UseLines({0, -5, 7});
    EXPECT_EQ(PR_StatementLine(1), 0);
    EXPECT_EQ(std::string(PR_StatementPlace(1)), "");
    EXPECT_EQ(PR_StatementLine(2), 7);
    EXPECT_EQ(PR_StatementFunction(2), main);
    EXPECT_EQ(PR_StatementLine(3), 0);
    EXPECT_EQ(PR_StatementLine(-1), 0);
    PR_ResetLines();
}

// FILE:LINE is cut at 511 characters, the line number's digits included.
TEST(LineTable, PlaceOfALongFileNameIsCutAt511Characters) {
    ProgramWriter w;
    w.Op(OP_DONE);
    int32_t main = w.Function("main");
    const std::string file(505, 'f');
    w.functions[static_cast<size_t>(main)].source_file = w.String(file);
    w.Op(OP_RETURN, 0);
    w.Main(main);
    LoadInProcess(w);
    PR_UseLines({0, 1234567});
    EXPECT_EQ(std::string(PR_StatementPlace(1)), file + ":12345");
    PR_ResetLines();
}

}  // namespace
