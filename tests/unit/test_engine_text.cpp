// Value texts, operand texts, entity dumps and the console builtins' texts,
// called in the test process: every form, the values no table names, and
// texts that outgrow their buffers.
#include <cmath>

#include "builtins/builtins.h"
#include "test_engine_fixture.h"

namespace {

// These are word offsets inside a record, given to FieldDef and used as indexes into ED_Fields.
// The vector fills words 2 to 4, so the string starts at 5. F_WORDS is the record's size in words
// and has to stay above the highest offset defined below, 12.
enum : uint16_t {
    F_HEALTH = 1,   // float
    F_ORIGIN = 2,   // vector, words 2..4
    F_NETNAME = 5,  // string
    F_WORDS = 16,
};

// String references are known once TextProgram has added the strings, so the tests may read these
// after SetUp but not in static initialisers.
int32_t hello_ref, long_ref, percent_ref;
// 300 characters are more than a value text keeps (255) and more than an operand text keeps (127),
// so one string tests both cuts.
const std::string kLong(300, 'x');

// Fields for the dumps, globals for the operand texts.
ProgramWriter TextProgram() {
    // The order of the FieldDef calls matters: the first becomes definition 0, which the dump
    // leaves out, and the dump lists the others in the order they are added here.
    ProgramWriter w;
    w.Op(OP_DONE);
    int32_t main = w.Function("main");
    w.Op(OP_RETURN, 0);
    w.Main(main);
    w.entity_field_words = F_WORDS;
    w.FieldDef(TYPE_FLOAT, 12, "zero_def");  // definition 0: found by offset, never shown
    w.FieldDef(TYPE_FLOAT, F_HEALTH, "health");
    w.FieldDef(TYPE_VECTOR, F_ORIGIN, "origin");
    w.FieldDef(TYPE_STRING, F_NETNAME, "netname");
    w.FieldDef(TYPE_FLOAT, 6, "origin_x");        // second-to-last '_': skipped
    w.FieldDef(TYPE_FLOAT, 7, "last_");           // last '_' only: shown
    w.FieldDef(TYPE_FLOAT, 8, "fourteen_chars");  // 14 characters: one blank
    w.FieldDef(TYPE_FLOAT, 9, "fifteen_charsXY");  // 15 characters: no blank
    w.FieldDef(9, 10, "oddtype");                  // a type outside 0..7 takes one word
    w.FieldDef(TYPE_FLOAT, 11, "negzero");
    w.FieldDef(TYPE_FLOAT, 12, "twelve");  // shares its offset with definition 0
    hello_ref = w.String("hello");
    long_ref = w.String(kLong);
    percent_ref = w.String("100%d");
    w.GlobalDef(TYPE_FLOAT, 50, "x");
    w.GlobalDef(TYPE_FLOAT, 51, "abcdefghijk");       // "51(abcdefghijk)  2.0" is 20 characters
    w.GlobalDef(TYPE_FLOAT, 52, "abcdefghijklmnop");  // 25 characters
    w.GlobalDef(TYPE_STRING, 53, "s");
    w.GlobalDef(TYPE_FLOAT, 54, kLong);  // a name longer than any operand text
    // Globals 51 and 52 hold 2 so that each operand text ends in the five characters "  2.0"; with
    // those, the first comes to exactly 20 characters and the second to 25.
    w.SetFloat(51, 2);
    w.SetFloat(52, 2);
    w.SetInt(53, long_ref);
    w.SetInt(60, 0);
    return w;
}

class EngineText : public ::testing::Test {
  protected:
    void SetUp() override { LoadEngineProgram(TextProgram()); }
};

// A vector reads three words; the other types look at the first, and the words a row leaves out
// are zero. A row holds one expected text for each of the two functions, since they differ for
// most types.
struct ValueCase {
    const char* name;
    unsigned type;
    PR_Word words[3];
    const char* display;
    const char* plain;
};

PR_Word F(float v) {
    PR_Word w;
    w.f = v;
    return w;
}
PR_Word I(int32_t v) {
    PR_Word w;
    w.i = v;
    return w;
}

TEST_F(EngineText, ValueTextForms) {
    // An entity value is the record number times edict_size, and edict_size is known after
    // loading. That is why the table is built inside the test.
    const int32_t entity3 = 3 * progs.edict_size;
    // The rows with DEF_SAVEGLOBAL expect the same text as the bare type, even for the unknown
    // type 9. The function table ends at main, index 1, so 2 is the first index refused. A pointer
    // has a display text but no plain one: type 7 gives "pointer" and "bad type 7".
    const ValueCase cases[] = {
        {"void", TYPE_VOID, {I(7)}, "void", "void"},
        {"string", TYPE_STRING, {I(hello_ref)}, "hello", "hello"},
        {"string with percent", TYPE_STRING, {I(percent_ref)}, "100%d", "100%d"},
        {"bad string", TYPE_STRING, {I(PR_RUNTIME_REF_BASE - 1)}, "<bad string 1073741823>", "<bad string 1073741823>"},
        {"float", TYPE_FLOAT, {F(2)}, "  2.0", "2.000000"},
        {"saved float", TYPE_FLOAT | DEF_SAVEGLOBAL, {F(2)}, "  2.0", "2.000000"},
        {"negative zero", TYPE_FLOAT, {F(-0.0f)}, " -0.0", "-0.000000"},
        {"vector", TYPE_VECTOR, {F(1), F(2), F(3)}, "'  1.0   2.0   3.0'", "1.000000 2.000000 3.000000"},
        {"entity", TYPE_ENTITY, {I(entity3)}, "entity 3", "3"},
        {"field", TYPE_FIELD, {I(F_HEALTH)}, ".health", "health"},
        {"shared offset: the first definition", TYPE_FIELD, {I(12)}, ".zero_def", "zero_def"},
        {"field without definition", TYPE_FIELD, {I(99)}, "<bad field 99>", "<bad field 99>"},
        {"function", TYPE_FUNCTION, {I(1)}, "main()", "main"},
        {"function past the table", TYPE_FUNCTION, {I(2)}, "<bad function 2>", "<bad function 2>"},
        {"negative function", TYPE_FUNCTION, {I(-1)}, "<bad function -1>", "<bad function -1>"},
        {"pointer", TYPE_POINTER, {I(8)}, "pointer", "bad type 7"},
        {"type 9", 9, {I(0)}, "bad type 9", "bad type 9"},
        {"type 9 saved", 9 | DEF_SAVEGLOBAL, {I(0)}, "bad type 9", "bad type 9"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(PR_ValueText(c.type, c.words), c.display);
        EXPECT_STREQ(PR_PlainValueText(c.type, c.words), c.plain);
    }
}

TEST_F(EngineText, ValueTextsAreCutAtTheirBuffersAndKeptApart) {
    PR_Word w = I(long_ref);
    const char* display = PR_ValueText(TYPE_STRING, &w);
    const char* plain = PR_PlainValueText(TYPE_STRING, &w);
    // Of the 300 characters the first 255 remain, with no mark to show that the text was cut.
    EXPECT_EQ(std::string(display), kLong.substr(0, 255));
    EXPECT_EQ(std::string(plain), kLong.substr(0, 255));
    EXPECT_NE(display, plain);  // two buffers: both results stand at once
    PR_Word f = F(1);
    // This call overwrites the plain text's buffer. The display text taken earlier must still read
    // the same afterwards.
    PR_PlainValueText(TYPE_FLOAT, &f);
    EXPECT_EQ(std::string(display), kLong.substr(0, 255));
}

TEST_F(EngineText, OperandTextsAreWidenedToTwentyColumnsPlusOneBlank) {
    // The program gives global 50 no value, so it is set here. "50(x)" and "  1.5" make 10
    // characters, widened to 20, and the final blank makes 21.
    progs.globals[50].f = 1.5f;
    EXPECT_STREQ(PR_GlobalText(50), "50(x)  1.5           ");
    EXPECT_STREQ(PR_GlobalNameText(50), "50(x)                ");
    // No definition lies at offset 70, so there is no type to format by, and the text with a value
    // equals the one without.
    EXPECT_STREQ(PR_GlobalText(70), "70(?]                ");
    EXPECT_STREQ(PR_GlobalNameText(70), "70(?]                ");
    EXPECT_STREQ(PR_GlobalText(51), "51(abcdefghijk)  2.0 ");
    EXPECT_STREQ(PR_GlobalText(52), "52(abcdefghijklmnop)  2.0 ");
    EXPECT_STREQ(PR_GlobalNameText(52), "52(abcdefghijklmnop) ");
}

TEST_F(EngineText, LongOperandTextIsCutAndStillEndsWithABlank) {
    std::string text = PR_GlobalText(53);
    EXPECT_EQ(text.size(), 127u);
    // 5 characters of "53(s)", 121 of the value and the final blank make 127. The blank takes the
    // last place even when the value is cut.
    EXPECT_EQ(text, "53(s)" + kLong.substr(0, 121) + " ");
    // The name alone overflows here: 3 characters of "54(", 123 of the name and the blank make
    // 127. Neither the closing bracket nor the value fits, so both functions must give the same
    // text.
    for (const char* named : {PR_GlobalText(54), PR_GlobalNameText(54)}) {
        text = named;
        EXPECT_EQ(text, "54(" + kLong.substr(0, 123) + " ");
    }
}

// Names are padded to 15 columns and the value text follows at once. "health" gets 9 blanks, and a
// name of 15 characters is parted from its number just by the number's own padding.
TEST_F(EngineText, DumpOfOneRecord) {
    Edict* e = ED_Alloc();
    PR_Word* f = ED_Fields(e);
    f[F_HEALTH].f = 100;
    f[F_ORIGIN + 2].f = 5;  // only z set: all three components shown
    f[F_NETNAME].i = hello_ref;
    f[6].f = 1;              // origin_x: never shown
    f[7].f = 7;              // last_
    f[8].f = 8;              // fourteen_chars
    f[9].f = 9;              // fifteen_charsXY
    f[10].i = 1;             // oddtype
    f[11].f = -0.0f;         // bits not zero: shown
    // Word 12 belongs to both zero_def and twelve. It is not zero, yet one line is expected,
    // because definition 0 is passed over.
    f[12].f = 12;
    ChildResult r = RunInChild([e] { ED_PrintEntity(e); });
    EXPECT_EQ(r, (ChildResult{0,
                              "\nEDICT 1:\n"
                              "health         100.0\n"
                              "origin         '  0.0   0.0   5.0'\n"
                              "netname        hello\n"
                              "last_            7.0\n"
                              "fourteen_chars   8.0\n"
                              "fifteen_charsXY  9.0\n"
                              "oddtype        bad type 9\n"
                              "negzero         -0.0\n"
                              "twelve          12.0\n"}));
}

TEST_F(EngineText, DumpsOfFreeAndEmptyRecordsAndThePool) {
    Edict* e1 = ED_Alloc();
    Edict* e2 = ED_Alloc();
    ED_Fields(e2)[F_HEALTH].f = 3;
    // The released record keeps its place in the pool, so the full dump below still counts 3
    // entities and prints FREE for this one instead of its fields.
    ED_Release(e2);
    EXPECT_EQ(RunInChild([e2] { ED_PrintEntity(e2); }), (ChildResult{0, "FREE\n"}));
    EXPECT_EQ(RunInChild([e1] { ED_PrintEntity(e1); }), (ChildResult{0, "\nEDICT 1:\n"}));
    EXPECT_EQ(RunInChild([] { ED_PrintAllEntities(); }),
              (ChildResult{0, "3 entities\n\nEDICT 0:\n\nEDICT 1:\nFREE\n"}));
    // The number is checked against the pool's limit, not against the records in use: 255 is
    // accepted with three in use, while 256 and -1 end the process with status 1. Hence the child
    // process.
    EXPECT_EQ(RunInChild([] { ED_PrintEntityNumber(255); }), (ChildResult{0, "\nEDICT 255:\n"}));
    EXPECT_EQ(RunInChild([] { ED_PrintEntityNumber(256); }), (ChildResult{1, "Error:EDICT_NUM: bad number 256\n"}));
    EXPECT_EQ(RunInChild([] { ED_PrintEntityNumber(-1); }), (ChildResult{1, "Error:EDICT_NUM: bad number -1\n"}));
}

TEST(EngineDump, DumpTextIsCutAt8191Characters) {
    // 40 string fields whose 255-character values need far more than 8192 bytes.
    ProgramWriter w;
    w.Op(OP_DONE);
    w.Main(w.Function("main"));
    w.Op(OP_RETURN, 0);
    w.entity_field_words = 41;
    // An unnamed definition takes place 0, which the dump passes over; without it field1 would be
    // missing from the output.
    w.FieldDef(TYPE_VOID, 0, "");
    for (int i = 1; i <= 40; i++) w.FieldDef(TYPE_STRING, static_cast<uint16_t>(i), "field" + std::to_string(i));
    int32_t ref = w.String(std::string(255, 'v'));
    LoadEngineProgram(w);
    Edict* e = ED_Alloc();
    // A full line would be 15 columns of name, 255 of value and a line end, 271 characters. Forty
    // of them make 10840, well past the cut.
    for (int i = 1; i <= 40; i++) ED_Fields(e)[i].i = ref;
    ChildResult r = RunInChild([e] { ED_PrintEntity(e); });
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.output.size(), 8191u);
    // The 35 characters are 10 for the heading with its line ends, 15 for the padded name and the
    // first 10 of the value.
    EXPECT_EQ(r.output.substr(0, 35), "\nEDICT 1:\nfield1         " + std::string(10, 'v'));
}

// The argument of PF_JoinArgs is the index of the first parameter to join, and builtin_argc bounds
// the last. A start equal to the count gives the empty text.
TEST_F(EngineText, JoinArgsJoinsCutsAndFlags) {
    PF_Parm(0)->i = hello_ref;
    PF_Parm(1)->i = percent_ref;
    builtin_argc = 2;
    EXPECT_STREQ(PF_JoinArgs(0), "hello100%d");
    EXPECT_FALSE(join_text_truncated);
    EXPECT_STREQ(PF_JoinArgs(1), "100%d");
    EXPECT_STREQ(PF_JoinArgs(2), "");

    PF_Parm(0)->i = long_ref;
    builtin_argc = 1;
    EXPECT_EQ(std::string(PF_JoinArgs(0)), kLong.substr(0, 255));
    EXPECT_TRUE(join_text_truncated);
    builtin_argc = 0;
    // The call before left the flag set, so this one shows that each call sets it anew, even with
    // nothing to join.
    PF_JoinArgs(0);
    EXPECT_FALSE(join_text_truncated);
}

TEST_F(EngineText, PrintIsNeverCutAndRefusesABadReference) {
    // 300 characters and 5 more must come out whole, where PF_JoinArgs would stop at 255.
    PF_Parm(0)->i = long_ref;
    PF_Parm(1)->i = percent_ref;
    builtin_argc = 2;
    EXPECT_EQ(RunInChild([] { PF_Print(); }), (ChildResult{0, kLong + "100%d"}));

    // A bad reference in any argument stops the call before anything is printed.
    PF_Parm(0)->i = hello_ref;
    PF_Parm(1)->i = -5;
    ChildResult r = RunInChild([] { PF_Print(); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output.substr(0, 5), "DONE ") << r.output;  // the statement line, not "hello"
    EXPECT_NE(r.output.find("bad string reference -5\nError:Program error\n"), std::string::npos) << r.output;
}

// Both conversions write temp_text_buffer and return the same reference, so each text has to be
// compared before the next call replaces it.
TEST_F(EngineText, ConversionTextsInTheSharedBuffer) {
    struct {
        float v[3];
        const char* text;
    } vectors[] = {
        {{1, 2, 3}, "'  1.0   2.0   3.0'"},
        {{-1, 0.5f, 100}, "' -1.0   0.5 100.0'"},
    };
    for (const auto& c : vectors) {
        for (int i = 0; i < 3; i++) PF_Parm(0)[i].f = c.v[i];
        PF_VectorToText();
        EXPECT_EQ(PF_Return()->i, REF_TEMP_TEXT);
        EXPECT_STREQ(temp_text_buffer, c.text);
    }
    // Three components at the largest negative float need 130 characters: cut at 127.
    for (int i = 0; i < 3; i++) PF_Parm(0)[i].f = -3.4028235e38f;
    // Each component takes a sign, 39 digits and ".0", 42 characters. Three of them, two blanks
    // and two quotes make 130, so the cut removes the closing quote.
    PF_VectorToText();
    EXPECT_EQ(strlen(temp_text_buffer), 127u);
    EXPECT_EQ(temp_text_buffer[0], '\'');

    struct {
        // Plain floats follow the rules of printf's %g, not the vector's fixed single decimal: six
        // significant digits, no trailing zeros, and exponent form for 1e9.
        float v;
        const char* text;
    } floats[] = {{1, "1"}, {0.1f, "0.1"}, {1.0f / 3, "0.333333"}, {-0.5f, "-0.5"}, {0, "0"}, {1e9f, "1e+09"}};
    for (const auto& c : floats) {
        PF_Parm(0)->f = c.v;
        PF_FloatToText();
        EXPECT_EQ(PF_Return()->i, REF_TEMP_TEXT);
        EXPECT_STREQ(temp_text_buffer, c.text);
    }
}

}  // namespace
