// progstool info: the layout of a good file, the loader's verdict on a bad one.
#include <gtest/gtest.h>

#include "support/case_names.h"

#include "support/progwriter.h"
#include "support/process.h"

// The expected offsets chain in file order, which differs from the order of the printed rows: the
// 60-byte header, strings to 60 + 32 = 92, statements to 92 + 16 = 108, functions to 108 + 108 =
// 216, globals to 216 + 256 = 472, the file size. Both definition tables are empty, so they share
// offset 216 with the globals. Adding an operation, name or function here shifts the later
// offsets.
TEST(ToolInfo, PrintsLayoutThenOk) {
    ProgramWriter w;
    w.Op(OP_DONE);
    int32_t main = w.Function("main");
    w.Op(OP_RETURN, 0);
    // A builtin adds a function record but no statement, so the counts are 3 functions and 2
    // statements. Record 0 precedes main, which makes main the start function 1.
    w.Builtin("print", 8);
    w.Main(main);
    w.entity_field_words = 3;
    std::string path = TempPath("info.dat");
    w.Write(path);
    ProcessResult r = RunCommand(std::string(PROGSTOOL_BIN) + " info " + path);
    EXPECT_EQ(r.status, 0);
    // 15 header words, then the strings, the statements (8 bytes each), the
    // functions (36 bytes each) and the globals; a record is 4 + 3 * 4 bytes.
    EXPECT_EQ(r.output,
              "file                " + path + " (472 bytes)\n"
              "version             6\n"
              "vars_check          41330\n"
              "entity_field_words  3 (edict_size 16, pool 4096 bytes)\n"
              "\n"
              "section                  offset    count      bytes\n"
              "statements                   92        2         16\n"
              "global definitions          216        0          0\n"
              "field definitions           216        0          0\n"
              "functions                   108        3        108\n"
              "strings                      60       32         32\n"
              "globals                     216       64        256\n"
              "\n"
              "functions           3 (1 builtin)\n"
              "start function      1\n"
              "ok\n");
}

// A refused file: the header as read, the refused value marked with what
// the loader expects, then the loader's line; status 1.
struct RefusedHeader {
    const char* name;
    int word;                // header word overridden
    int32_t value;
    // Matched as a whole line, so the column spacing counts.
    const char* marked;      // the header line as printed
    // May hold two lines, as vars_check does; the test compares it with the end of the output.
    const char* error_line;  // the loader's line, last
};

// Lets GoogleTest print a failing case by its name instead of the raw bytes of the struct.
void PrintTo(const RefusedHeader& c, std::ostream* os) { *os << c.name; }

class ToolInfoRefused : public ::testing::TestWithParam<RefusedHeader> {};

TEST_P(ToolInfoRefused, PrintsTheHeaderItReadThenTheLoaderLine) {
    const RefusedHeader& c = GetParam();
    ProgramWriter w;
    w.Op(OP_DONE);
    // Replaces one header word and leaves the sections as built, so the other header values stay
    // valid.
    w.header_override[c.word] = c.value;
    std::string path = TempPath(std::string("info-") + c.name + ".dat");
    w.Write(path);
    ProcessResult r = RunCommand(std::string(PROGSTOOL_BIN) + " info " + path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output.rfind("file                " + path + " (", 0), 0u) << r.output;
    EXPECT_NE(r.output.find(std::string("\n") + c.marked + "\n"), std::string::npos) << r.output;
    std::string last = std::string(c.error_line) + "\n";
    // Without this check a shorter output would wrap the unsigned subtraction below, and substr
    // would throw.
    ASSERT_GE(r.output.size(), last.size());
    EXPECT_EQ(r.output.substr(r.output.size() - last.size()), last) << r.output;
    EXPECT_EQ(r.output.find("\nok\n"), std::string::npos);
}

// The one-statement program has 1 byte of strings, so statements start at 60 + 1 = 61 and
// functions at 61 + 8 = 69. A count of 1000 claims 1000 * 8 = 8000 bytes, and -2 gives -2 * 36 =
// -72.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolInfoRefused,
    ::testing::Values(
        RefusedHeader{"version", 0, 7, "version             7 (6 expected)",
                      "Error:progs.dat has wrong version number (7 should be 6)"},
        RefusedHeader{"vars_check", 1, 35640, "vars_check          35640 (41330 expected)",
                      "Error:progs.dat system vars have been modified, progdefs is out of date\n"
                      "only the check value differs: progstool stamp adopts the file when its fixed words check out"},
        RefusedHeader{"entity_field_words", 14, -1, "entity_field_words  -1 (out of range: 0 to 2097150)",
                      "Error:PR_LoadProgs: entity_field_words -1 is out of range"},
        RefusedHeader{"statements_outside", 3, 1000,
                      "statements                   61     1000       8000  (outside the file)",
                      "Error:PR_LoadProgs: statements lie outside the file (offset 61, 8000 bytes)"},
        RefusedHeader{"negative_count", 9, -2,
                      "functions                    69       -2        -72  (a negative count)",
                      "Error:PR_LoadProgs: functions has a negative count (-2)"}),
    CaseName());

TEST(ToolInfo, AcceptedFileHasNoMark) {
    ProgramWriter w;
    w.Op(OP_DONE);
    std::string path = TempPath("info-good.dat");
    w.Write(path);
    ProcessResult r = RunCommand(std::string(PROGSTOOL_BIN) + " info " + path);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find(" expected)"), std::string::npos) << r.output;
    // Section rows put two spaces before their mark, while ordinary notes such as "(1 builtin)"
    // follow a single space.
    EXPECT_EQ(r.output.find("  ("), std::string::npos) << r.output;
}
