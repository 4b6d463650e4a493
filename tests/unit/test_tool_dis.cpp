// progstool dis beyond the round trip: standard input, names that hold line
// ends, raw words, shared words, a large file, and output that cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

#include "progs/progdefs.h"
#include "test_asm_fixture.h"

namespace {

std::string Tool(const std::string& words) { return std::string(PROGSTOOL_BIN) + " " + words; }

// True when asm of [text] gives [bytes] again.
bool Reassembles(const std::string& text, const std::vector<uint8_t>& bytes, const std::string& name) {
    std::string source = TempPath(name + ".pasm"), again = TempPath(name + ".again");
    WriteText(source, text);
    std::string errors;
    if (RunForErrors(Tool("asm " + source + " -o " + again), &errors) != 0) {
        ADD_FAILURE() << errors;
        return false;
    }
    return ReadBytes(again) == bytes;
}

TEST(ToolDis, ReadsStandardInput) {
    ProgramWriter w;
    w.Op(OP_DONE);
    w.Main(w.Function("main"));
    w.Op(OP_RETURN, 0);
    std::string path = TempPath("dis-stdin.dat");
    w.Write(path);
    ProcessResult named = RunCommand("cd " + TempPath("") + " && " + Tool("dis dis-stdin.dat"));
    ProcessResult piped = RunCommand("{ cat " + path + " | " + Tool("dis -") + "; }");
    EXPECT_EQ(piped.status, 0);
    ASSERT_EQ(named.output.rfind("; progstool dis: dis-stdin.dat, ", 0), 0u) << named.output;
    EXPECT_EQ(piped.output.rfind("; progstool dis: standard input, ", 0), 0u) << piped.output;
    EXPECT_EQ(piped.output.substr(piped.output.find('\n')), named.output.substr(named.output.find('\n')));
}

// A line end in the file's name stays inside the first comment, escaped, so
// the text still assembles to the same file; so do names of functions.
TEST(ToolDis, NamesWithLineEndsStayInTheirComments) {
    ProgramWriter w;
    w.Op(OP_DONE);
    int32_t main = w.Function("main\n.value #50 1");
    w.functions[main].source_file = w.String("a\nDONE");
    w.Op(OP_CALL0, 50);
    w.Op(OP_RETURN, 0);
    w.GlobalDef(TYPE_FUNCTION, 50, "f\nx");
    w.SetInt(50, main);
    w.Main(main);
    std::string name = "dis\nDONE\n.value #60 7.dat";
    std::string path = TempPath(name);
    w.Write(path);
    ProcessResult r = RunCommand("cd " + TempPath("") + " && " + Tool("dis 'dis\nDONE\n.value #60 7.dat'"));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.output.rfind("; progstool dis: dis\\nDONE\\n.value #60 7.dat, ", 0), 0u) << r.output;
    EXPECT_NE(r.output.find("; function 1: main\\n.value #50 1 (a\\nDONE), "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("calls main\\n.value #50 1\n"), std::string::npos) << r.output;
    EXPECT_TRUE(Reassembles(r.output, w.Build(), "dis-line-ends"));
}

// A word without a definition whose bits are an infinity or a NaN is shown
// by its integer value; two definitions on one word show its value once.
TEST(ToolDis, RawAndSharedWords) {
    ProgramWriter w;
    w.Op(OP_DONE);
    w.SetInt(50, 0x7F800000);          // +infinity
    w.SetInt(51, static_cast<int32_t>(0xFF800000));  // -infinity
    w.SetInt(52, 0x7FC00001);          // a NaN
    w.SetInt(53, 1);                   // a denormal: an entity or function reference
    w.GlobalDef(TYPE_FLOAT, 54, "speed");
    w.GlobalDef(TYPE_FLOAT, 54, "velocity");
    w.SetFloat(54, 2.5f);
    std::string path = TempPath("dis-raw.dat");
    w.Write(path);
    ProcessResult r = RunCommand(Tool("dis " + path));
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("\n.value #50 int:2139095040\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\n.value #51 int:-8388608\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\n.value #52 int:2143289345\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\n.value #53 int:1\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\n.globaldef float #54 \"speed\" = 2.5\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\n.globaldef float #54 \"velocity\"\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(".value #54"), std::string::npos) << r.output;
    EXPECT_TRUE(Reassembles(r.output, w.Build(), "dis-raw"));
}

// 65,536 statements and as many global definitions, every operand named:
// each operand and definition shows its own name (the lookups are built
// once, so this takes well under a second).
TEST(ToolDis, LargeFileWithEveryWordNamed) {
    ProgramWriter w;
    w.globals.resize(65536);
    for (int i = 0; i < 42; i++) w.GlobalDef(TYPE_FLOAT, static_cast<uint16_t>(i), "sys" + std::to_string(i));
    for (int i = 42; i < 65536; i++) {
        w.GlobalDef(TYPE_FLOAT, static_cast<uint16_t>(i), "g" + std::to_string(i));
        w.SetFloat(i, static_cast<float>(i));
    }
    w.Op(OP_DONE);
    int32_t main = w.Function("main");
    for (int s = 1; s < 65535; s++)
        w.Op(OP_ADD_F, static_cast<uint16_t>(42 + s % 65000), static_cast<uint16_t>(43 + s % 65000), 42);
    w.Op(OP_RETURN, 0);
    w.Main(main);
    std::string path = TempPath("dis-large.dat");
    w.Write(path);
    ProcessResult r = RunCommand(Tool("dis " + path));
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("    ADD_F      #1042(g1042), #1043(g1043), #42(g42) ; 1000\n"), std::string::npos);
    EXPECT_NE(r.output.find("\n.globaldef float #65535 \"g65535\" = 65535\n"), std::string::npos);
    EXPECT_NE(r.output.find("\n    RETURN                                      ; 65535\n"), std::string::npos);
}

// Many records naming one large text: dis refers to the text by number and
// asm takes it back without copying it once per record, so the round trip
// stays linear (a copy per record would need 64 GiB here).
// A name of up to 64 bytes is shown at each use; a longer one by its number alone.
TEST(ToolDis, NamesUpTo64BytesAreShownAtEachUse) {
    for (size_t length : {64, 65}) {
        const std::string name(length, 'g');
        ProgramWriter w;
        w.Op(OP_DONE);
        w.GlobalDef(TYPE_FLOAT, 50, name);
        int32_t main = w.Function("main");
        w.Op(OP_STORE_F, 50, 51);
        w.Op(OP_RETURN, 0);
        w.Main(main);
        std::string path = TempPath("dis-name-" + std::to_string(length) + ".dat");
        w.Write(path);
        ProcessResult r = RunCommand(Tool("dis " + path));
        EXPECT_EQ(r.output.find("STORE_F    #50(" + name + "), #51 ") != std::string::npos, length == 64) << r.output;
    }
}

TEST(ToolDis, RecordsNamingOneLargeTextRoundTrip) {
    ProgramWriter w;
    int32_t big = w.String(std::string(1 << 20, 'a'));
    w.Op(OP_DONE);
    int32_t main = w.Function("main");
    w.Op(OP_RETURN, 0);
    w.Main(main);
    for (int i = 0; i < 65535; i++) {
        w.globaldefs.push_back({TYPE_FUNCTION, static_cast<uint16_t>(42 + i % 20), big});
        if (i < 65000) w.functions.push_back({1, 0, 0, 0, big, 0, 0, {}});
    }
    std::string path = TempPath("dis-big-name.dat");
    w.Write(path);
    ProcessResult r = RunCommand(Tool("dis " + path));
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(Reassembles(r.output, w.Build(), "dis-big-name"));
}

// A line longer than dis's first line buffer (4,096 bytes) comes out whole:
// a 5,000-character text, and a name as long, survive dis and asm byte for
// byte, their last character included.
TEST(ToolDis, LinesLongerThanTheLineBufferComeOutWhole) {
    const std::string text = std::string(4999, 'x') + "y", name = std::string(4999, 'n') + "z";
    ProgramWriter w;
    w.Op(OP_DONE);
    w.SetInt(42, w.String(text));
    w.GlobalDef(TYPE_STRING, 42, name);
    int32_t main = w.Function(name);
    w.Op(OP_RETURN, 0);
    w.Main(main);
    std::string path = TempPath("dis-long-line.dat");
    w.Write(path);
    ProcessResult r = RunCommand(Tool("dis " + path));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.output.find('\0'), std::string::npos);
    EXPECT_NE(r.output.find("\"" + text + "\""), std::string::npos);
    EXPECT_NE(r.output.find("\"" + name + "\""), std::string::npos);
    EXPECT_TRUE(Reassembles(r.output, w.Build(), "dis-long-line"));

    // The head line names the file, escaped: 1,200 control bytes in the path
    // give a line of 4,800 characters and more.
    std::string folder = "dis-long-path";
    ASSERT_EQ(mkdir(TempPath(folder).c_str(), 0700), 0);
    std::string shown = folder;
    for (int i = 0; i < 6; i++) {
        folder += "/" + std::string(200, '\x01');
        shown += "/";
        for (int k = 0; k < 200; k++) shown += "\\x01";
        ASSERT_EQ(mkdir(TempPath(folder).c_str(), 0700), 0);
    }
    ASSERT_EQ(rename(path.c_str(), TempPath(folder + "/p.dat").c_str()), 0);
    r = RunCommand("cd " + TempPath("") + " && " + Tool("dis '" + folder + "/p.dat'"));
    ASSERT_EQ(r.status, 0);
    std::string head = "; progstool dis: " + shown + "/p.dat, " + std::to_string(w.Build().size()) + " bytes\n";
    EXPECT_EQ(r.output.substr(0, head.size()), head);
}

// What dis shows of a value beside its word: a vector global's value on its
// .globaldef line, the argument-text word as the text it names; -h prints
// the usage as --help does.
TEST(ToolDis, ValuesShownWhereTheyBelong) {
    AsmResult r = Assemble(".global vector v = '0 2.5 -3'\n.value #40 \"hello there\"\n"
                           ".function main\n    DONE\n.end\n",
                           "dis-values.pasm");
    ASSERT_EQ(r.status, 0) << r.errors;
    std::string text = Disassemble(TempPath("dis-values.pasm.dat"));
    EXPECT_NE(text.find("\n.globaldef vector #42 \"v\" = '0 2.5 -3'\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n.value #40 \"hello there\"        ; argument_text\n"), std::string::npos) << text;
    EXPECT_TRUE(Reassembles(text, r.bytes, "dis-values-again"));

    // A constant operand's value in the comment: whole up to 40 characters,
    // cut to 37 and "..." past them.
    const std::string forty = std::string(38, 'b'), past = std::string(39, 'a');
    r = Assemble(".function main\n    STORE_S \"" + forty + "\", PARM0\n    STORE_S \"" + past + "\", PARM0\n" +
                     "    DONE\n.end\n",
                 "dis-cut.pasm");
    ASSERT_EQ(r.status, 0) << r.errors;
    text = Disassemble(TempPath("dis-cut.pasm.dat"));
    EXPECT_NE(text.find("=\"" + forty + "\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("=\"" + past.substr(0, 36) + "...\n"), std::string::npos) << text;

    ProcessResult short_form = RunKeepingErrors(Tool("dis -h")), long_form = RunKeepingErrors(Tool("dis --help"));
    EXPECT_EQ(short_form.status, 0);
    EXPECT_EQ(short_form.errors, "");
    EXPECT_EQ(short_form.output.rfind("usage: progstool dis PROGRAM\n", 0), 0u) << short_form.output;
    EXPECT_EQ(short_form.output, long_form.output);
}

TEST(ToolDis, OutputThatCannotBeWrittenFails) {
    ProgramWriter w;
    w.Op(OP_DONE);
    std::string path = TempPath("dis-full.dat");
    w.Write(path);
    ProcessResult r = RunKeepingErrors(Tool("dis " + path + " >/dev/full"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errors, "progstool: standard output: No space left on device\n");
}

}  // namespace
