// The string builtins called directly: heap copies and their release through
// the string reference model, length, concatenation with the cleared-buffer
// rule and its limits, substrings and the two conversions.
#include <malloc.h>

#include "support/case_names.h"
#include "test_builtins_fixture.h"

namespace {

// Each test starts with a freshly loaded program that holds the fixture texts, so its references
// can be used at once. Texts a test needs beyond those are made at run time with Text().
class Strings : public ::testing::Test {
  protected:
    std::vector<int32_t> t;  // references of the fixture texts, by position
    void SetUp() override {
        LoadBuiltinProgram(BuiltinProgram({"hello", "", "ab", "cd", "ef", "12abc", "abc", "  -3.5e2x",
                                           "1 2 3", "' 1.0   2.5 -3 '", "1 2", "1,2,3", "'  1.0   2.0   3.0'",
                                           "%s%d"},
                                          &t));
    }
    void TearDown() override { PR_ResetRuntimeTexts(); }
    int32_t Text(const std::string& s) { return HeapText(s); }
};

// Positions in t, in the same order as the list given to BuiltinProgram in SetUp. A text inserted
// in the middle of that list needs its name at the same place here, or every later name picks the
// wrong text: HELLO is 0, NUM12ABC is 5 and PERCENT is 13.
enum { HELLO, EMPTY, AB, CD, EF, NUM12ABC, ABC, LEADING, V123, VQUOTED, V12, VCOMMAS, VFORM, PERCENT };

// --- heap copies ---

TEST_F(Strings, HeapCopyOutlivesTheBufferItWasMadeFrom) {
    // Both conversions write the one shared temporary buffer. The second turns it into "entity 9",
    // so only a copy with memory of its own can still read "entity 7".
    CallRefs(PF_EntityToText, {ED_NumberToRef(7)});
    int32_t copy = CallRefs(PF_HeapString, {REF_TEMP_TEXT});
    CallRefs(PF_EntityToText, {ED_NumberToRef(9)});
    EXPECT_EQ(TextOf(copy), "entity 7");
    EXPECT_EQ(TextOf(REF_TEMP_TEXT), "entity 9");
    EXPECT_EQ(PR_StringKind(copy), TEXT_HEAP);
    // An empty text gets a live reference of its own too, not a shared or null one.
    int32_t empty = CallRefs(PF_HeapString, {t[EMPTY]});
    EXPECT_EQ(TextOf(empty), "");
    EXPECT_NE(empty, copy);
}

// The table's own numbers: only the result buffers take a fixed text, and a
// saved state puts texts back only on numbers given and not fixed; the
// region's last reference is a text of the file, the one behind it none.
TEST_F(Strings, TheTextTableTakesTextsOnlyOnItsOwnNumbers) {
    static char other[4] = "abc";
    for (int32_t ref : {REF_ARGUMENT_TEXT, REF_FIXED_END})
        EXPECT_FATAL(PR_SetFixedText(ref, other), "Error:PR_SetFixedText: " + std::to_string(ref) + " is no fixed buffer\n");
    PR_SetFixedText(REF_INPUT_WORD, other);
    EXPECT_EQ(TextOf(REF_INPUT_WORD), "abc");
    PF_InitBuiltins();
    const int32_t made = Text("made");
    const size_t count = PR_RuntimeTextCount();
    // Run-time references are consecutive from PR_RUNTIME_REF_BASE, and the newest one is made.
    // The count therefore includes the fixed buffers: if made were the base plus 9, it would be
    // 10.
    EXPECT_EQ(count, static_cast<size_t>(made - PR_RUNTIME_REF_BASE + 1));
    // The two numbers just outside the accepted range: the last fixed one, and the one after the
    // newest text.
    for (int32_t ref : {REF_FIXED_END - 1, made + 1})
        EXPECT_FATAL(PR_PutRuntimeText(ref, other, TEXT_ENVIRONMENT),
                     "Error:PR_PutRuntimeText: " + std::to_string(ref) + " is no run-time text\n");
    PR_PutRuntimeText(made, other, TEXT_ENVIRONMENT);
    EXPECT_EQ(PR_StringKind(made), TEXT_ENVIRONMENT);
    EXPECT_EQ(PR_EnvironmentTextRef(other), made);
    PR_SetRuntimeTextCount(2);  // below the fixed buffers: nothing changes
    EXPECT_EQ(PR_RuntimeTextCount(), count);
    EXPECT_EQ(TextOf(REF_TEMP_TEXT), temp_text_buffer);
    const int32_t last = static_cast<int32_t>(progs.string_region_size) - 1;
    EXPECT_EQ(PR_StringKind(last), TEXT_FILE);
    EXPECT_EQ(PR_StringKind(last + 1), TEXT_NONE);
    EXPECT_EQ(PR_StringKind(-1), TEXT_NONE);
}

// A freed copy gives its memory back: copying and freeing a long text many
// times takes no more memory than once.
TEST_F(Strings, FreedCopiesGiveTheirMemoryBack) {
    const int32_t long_text = Text(std::string(50000, 'l'));
    // One round before measuring lets the allocator and the table do their first growth, so that
    // the baseline does not count it against the loop.
    CallRefs(PF_FreeString, {CallRefs(PF_HeapString, {long_text})});
    // uordblks counts malloc blocks in use but not those glibc maps separately. A copy of 50001
    // bytes stays below the default mapping threshold of 128 KiB; a text longer than that could
    // leak without showing here.
    const long long once = static_cast<long long>(mallinfo2().uordblks);
    for (int k = 0; k < 100; k++) CallRefs(PF_FreeString, {CallRefs(PF_HeapString, {long_text})});
    // A hundred leaked copies would add about 5,000,000 bytes, and two already pass the limit. The
    // slack is for small bookkeeping, since dead references are not used again.
    EXPECT_LT(static_cast<long long>(mallinfo2().uordblks) - once, 100000);
    // What is left is the source text alone: 50000 characters and the terminating zero.
    EXPECT_EQ(PR_HeapTextBytes(), 50001u);
}

TEST_F(Strings, FreeZeroesWordFourAndKillsTheReference) {
    int32_t copy = CallRefs(PF_HeapString, {t[HELLO]});
    // Read after the copy was made, so the free is the only builtin that runs between the two
    // reads of the result.
    int32_t before_return = PF_Return()->i;
    CallRefs(PF_FreeString, {copy});
    EXPECT_EQ(progs.globals[4].i, 0);
    EXPECT_EQ(PF_Return()->i, before_return) << "no result is written";
    EXPECT_EQ(PR_StringText(copy), nullptr);
    EXPECT_EQ(PR_StringKind(copy), TEXT_NONE);
    // A later copy never takes the dead reference.
    int32_t next = CallRefs(PF_HeapString, {t[AB]});
    EXPECT_NE(next, copy);
    // Making a new copy must not bring the old reference back to life.
    EXPECT_EQ(PR_StringText(copy), nullptr);
}

TEST_F(Strings, FreeRefusesReferencesWithoutALiveHeapCopy) {
    int32_t freed = CallRefs(PF_HeapString, {t[HELLO]});
    CallRefs(PF_FreeString, {freed});
    // The variable has to exist, or getenv would return null. It supplies a run-time text that is
    // live but not a heap copy.
    setenv("PROGSVM_TEST_FREE", "v", 1);
    int32_t env = PR_EnvironmentTextRef(getenv("PROGSVM_TEST_FREE"));
    // One or more of each kind that must be refused: a copy already freed, zero, a text of the
    // file, the shared buffers and the argument text, an environment text, a negative number and
    // one far past the table.
    int32_t refs[] = {freed, 0, t[HELLO], REF_TEMP_TEXT, REF_CONCAT_TEXT, REF_INPUT_WORD,
                      REF_ARGUMENT_TEXT, env, -1, PR_RUNTIME_REF_BASE + 100000};
    for (int32_t ref : refs) {
        EXPECT_PROGRAM_ERROR(CallRefs(PF_FreeString, {ref}),
                             "PF_FreeString: reference " + std::to_string(ref) + " is not a live heap string");
    }
}

TEST_F(Strings, AFreedCopyIsNeverRead) {
    int32_t freed = CallRefs(PF_HeapString, {t[HELLO]});
    CallRefs(PF_FreeString, {freed});
    std::string message = "bad string reference " + std::to_string(freed);
    EXPECT_PROGRAM_ERROR(CallRefs(PF_StrLen, {freed}), message);
    EXPECT_PROGRAM_ERROR(CallRefs(PF_HeapString, {freed}), message);
    EXPECT_PROGRAM_ERROR(CallRefs(PF_StrCat, {freed}), message);
    EXPECT_PROGRAM_ERROR(CallRefs(PF_TextToFloat, {freed}), message);
}

TEST_F(Strings, BadReferencesAreRefusedByEveryReader) {
    const PF_Builtin readers[] = {PF_HeapString, PF_StrLen, PF_StrCat, PF_Substring, PF_TextToFloat,
                                  PF_TextToVector};
    for (PF_Builtin b : readers) {
        // The zeros are there for PF_Substring, which takes a start and a length; an all-zero word
        // is also the float 0. PF_StrCat sees them as further texts, yet the error must name the
        // bad first reference.
        EXPECT_PROGRAM_ERROR(CallRefs(b, {-5, 0, 0}), "bad string reference -5");
        EXPECT_PROGRAM_ERROR(CallRefs(b, {REF_FIXED_END + 5000, 0, 0}),
                             "bad string reference " + std::to_string(REF_FIXED_END + 5000));
    }
}

// --- length and concatenation ---

TEST_F(Strings, StrLenCountsBytes) {
    CallRefs(PF_StrLen, {t[EMPTY]});
    EXPECT_EQ(PF_Return()->f, 0.0f);
    CallRefs(PF_StrLen, {t[HELLO]});
    EXPECT_EQ(PF_Return()->f, 5.0f);
    // Five bytes but three characters in UTF-8: two for each accented letter and one for the t.
    // The t is no hexadecimal digit, so it also ends the escape before it.
    CallRefs(PF_StrLen, {Text("\xc3\xa9t\xc3\xa9")});
    EXPECT_EQ(PF_Return()->f, 5.0f);
}

TEST_F(Strings, StrCatJoinsItsTexts) {
    EXPECT_EQ(CallRefs(PF_StrCat, {t[AB], t[CD], t[EF]}), REF_CONCAT_TEXT);
    EXPECT_EQ(TextOf(REF_CONCAT_TEXT), "abcdef");
    CallRefs(PF_StrCat, {t[AB]});
    EXPECT_EQ(TextOf(REF_CONCAT_TEXT), "ab");
    // The percent signs come through unchanged, so a text is joined as data and not used as a
    // format.
    CallRefs(PF_StrCat, {t[EMPTY], t[PERCENT]});
    EXPECT_EQ(TextOf(REF_CONCAT_TEXT), "%s%d");
    CallRefs(PF_StrCat, {t[AB], t[CD], t[EF], t[AB], t[CD], t[EF], t[AB], t[CD]});
    EXPECT_EQ(TextOf(REF_CONCAT_TEXT), "abcdefabcdefabcd");
}

TEST_F(Strings, AnEarlierStrCatResultReadsAsEmpty) {
    CallRefs(PF_StrCat, {t[HELLO], t[AB]});
    // The buffer is cleared before the arguments are read, so an argument that refers to it adds
    // nothing. The result is "cd", not "helloabcd".
    CallRefs(PF_StrCat, {REF_CONCAT_TEXT, t[CD]});
    EXPECT_EQ(TextOf(REF_CONCAT_TEXT), "cd");
    CallRefs(PF_StrCat, {t[EF], REF_CONCAT_TEXT, t[AB]});
    EXPECT_EQ(TextOf(REF_CONCAT_TEXT), "efab");
    // Also when the earlier result ran past the 127 cleared bytes.
    CallRefs(PF_StrCat, {Text(std::string(300, 'x')), t[AB]});
    // The earlier result has 302 characters. A zero in the first byte is enough to make it read as
    // empty, even though the clearing does not reach its end.
    CallRefs(PF_StrCat, {REF_CONCAT_TEXT});
    EXPECT_EQ(TextOf(REF_CONCAT_TEXT), "");
    // A heap copy of the result keeps it.
    CallRefs(PF_StrCat, {t[AB], t[CD]});
    // The copy is taken before the next call clears the buffer, which is how a program can build a
    // text over several calls.
    int32_t kept = CallRefs(PF_HeapString, {REF_CONCAT_TEXT});
    CallRefs(PF_StrCat, {kept, t[EF]});
    EXPECT_EQ(TextOf(REF_CONCAT_TEXT), "abcdef");
}

TEST_F(Strings, StrCatFillsItsBufferAndRefusesMore) {
    // Both limits are met exactly: 3840 characters in the first text and 255 in the rest make
    // 4095, which leaves one byte of the 4096 for the terminating zero.
    std::string first(CONCAT_TEXT_SIZE - 1 - 255, 'a'), rest(255, 'b');
    CallRefs(PF_StrCat, {Text(first), Text(rest)});
    EXPECT_EQ(TextOf(REF_CONCAT_TEXT), first + rest);
    CallRefs(PF_StrCat, {Text(std::string(CONCAT_TEXT_SIZE - 1, 'c'))});
    EXPECT_EQ(TextOf(REF_CONCAT_TEXT).size(), static_cast<size_t>(CONCAT_TEXT_SIZE - 1));
    // Now 3841 + 255 = 4096, one too many. The rest stays at its own limit of 255, so the error
    // can only come from the total.
    EXPECT_PROGRAM_ERROR(CallRefs(PF_StrCat, {Text(first + "a"), Text(rest)}),
                         "PF_StrCat: the result exceeds 4095 characters");
    EXPECT_PROGRAM_ERROR(CallRefs(PF_StrCat, {Text(std::string(CONCAT_TEXT_SIZE, 'c'))}),
                         "PF_StrCat: the result exceeds 4095 characters");
}

TEST_F(Strings, StrCatRefusesARestLongerThanTheJoinBuffer) {
    // 200 + 56 = 256, one past the limit for the rest. The total of 258 is far below 4095, which
    // shows that this limit is separate and does not count the first text.
    EXPECT_PROGRAM_ERROR(CallRefs(PF_StrCat, {t[AB], Text(std::string(200, 'x')), Text(std::string(56, 'y'))}),
                         "PF_StrCat: the texts after the first exceed 255 characters");
}

// --- substrings ---

struct SubstringCase {
    const char* name;
    std::string text;
    float start, length;
    std::string expected;
};

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as
// SubstringCase. Without it a failure would print the raw bytes of the case.
void PrintTo(const SubstringCase& c, std::ostream* os) { *os << c.name; }

class Substring : public ::testing::TestWithParam<SubstringCase> {
  protected:
    void SetUp() override { LoadBuiltinProgram(BuiltinProgram()); }
    void TearDown() override { PR_ResetRuntimeTexts(); }
};

TEST_P(Substring, Result) {
    const SubstringCase& c = GetParam();
    int32_t s = HeapText(c.text);
    SetParmInt(0, s);
    SetParmFloat(1, c.start);
    SetParmFloat(2, c.length);
    // PF_Substring is called directly because its start and length are floats, so the argument
    // count has to be set by hand.
    builtin_argc = 3;
    PF_Substring();
    EXPECT_EQ(PF_Return()->i, REF_TEMP_TEXT);
    EXPECT_EQ(TextOf(REF_TEMP_TEXT), c.expected);
}

// A start equal to the length gives an empty text, but one beyond it falls back to the last
// character: in "hello", 5 gives "" and 6 gives "o". Fractions are cut toward zero, so 1.9 starts
// at 1 and -0.5 at 0. NaN and 1e20 fit no int, where a plain cast would be undefined. In
// cut_at_127, 190 characters remain and 150 are asked for, but the result stops at 127.
INSTANTIATE_TEST_SUITE_P(
    Cases, Substring,
    ::testing::Values(SubstringCase{"middle", "hello", 1, 3, "ell"},
                      SubstringCase{"longer_than_text", "hello", 0, 10, "hello"},
                      SubstringCase{"start_at_end_is_empty", "hello", 5, 2, ""},
                      SubstringCase{"start_past_end_is_last", "hello", 6, 2, "o"},
                      SubstringCase{"start_far_past_end", "hello", 1e9f, 2, "o"},
                      SubstringCase{"negative_start_is_zero", "hello", -3, 2, "he"},
                      SubstringCase{"negative_length_is_empty", "hello", 1, -1, ""},
                      SubstringCase{"start_truncates", "hello", 1.9f, 2, "el"},
                      SubstringCase{"length_truncates", "hello", 0, 2.9f, "he"},
                      SubstringCase{"minus_point_five_start", "hello", -0.5f, 1, "h"},
                      SubstringCase{"empty_text", "", 3, 3, ""},
                      SubstringCase{"nan_start_and_length", "hello", NAN, NAN, ""},
                      SubstringCase{"huge_length", "hello", 2, 1e20f, "llo"},
                      SubstringCase{"cut_at_127", std::string(200, 'q'), 10, 150, std::string(127, 'q')},
                      SubstringCase{"exactly_127", std::string(127, 'r'), 0, 127, std::string(127, 'r')}), CaseName());

TEST_F(Strings, SubstringOfTheSharedBufferItself) {
    CallRefs(PF_EntityToText, {ED_NumberToRef(123)});  // "entity 123"
    SetParmInt(0, REF_TEMP_TEXT);
    SetParmFloat(1, 2);
    SetParmFloat(2, 6);
    builtin_argc = 3;
    // Source and result are the same buffer and overlap. Six characters from position 2 of "entity
    // 123" are "tity 1"; a copy that cleared or ended the buffer first would lose them.
    PF_Substring();
    EXPECT_EQ(TextOf(REF_TEMP_TEXT), "tity 1");
    // A short result after a longer text leaves exactly its own characters.
    SetParmInt(0, t[HELLO]);
    SetParmFloat(1, 0);
    SetParmFloat(2, 2);
    PF_Substring();
    EXPECT_EQ(TextOf(REF_TEMP_TEXT), "he");
}

// --- conversions ---

TEST_F(Strings, TextToFloatReadsTheLeadingNumber) {
    struct {
        int text;
        float expected;
    } cases[] = {{NUM12ABC, 12.0f}, {ABC, 0.0f}, {LEADING, -350.0f}, {EMPTY, 0.0f}, {HELLO, 0.0f}};
    // Leading blanks are skipped and reading stops at the first character that cannot continue the
    // number: "  -3.5e2x" gives -350. A text that starts with no number gives 0 and no error.
    for (auto& c : cases) {
        CallRefs(PF_TextToFloat, {t[c.text]});
        EXPECT_EQ(PF_Return()->f, c.expected) << TextOf(t[c.text]);
    }
    CallRefs(PF_TextToFloat, {Text("0.1")});
    EXPECT_EQ(PF_Return()->f, 0.1f);
}

// A number is read as the C library's atof reads it, the same as a float
// of an entity text: hexadecimal numbers, the words for infinity and
// not-a-number, and the decimal forms around them. Each text gives the same
// bits through text to float, in each component of text to vector, and in
// a float field read from an entity text.
TEST_F(Strings, TextToFloatAndVectorReadNumbersAsEntityTextsDo) {
    // Results are compared as bits, because a NaN is unequal even to itself and -0 equals 0 when
    // compared as floats.
    const uint32_t inf = 0x7F800000u, nan = 0x7FC00000u;
    // Reading takes the longest valid start: "infinit" counts as "inf", "0x" as the 0 before the
    // x, and "0x1.8p1" is 1.5 * 2 = 3. 1e39 and -1e-50 fit a double but not a float, so they
    // become infinity and -0.
    struct {
        const char* text;
        uint32_t bits;
    } cases[] = {
        {"inf", inf},           {"INF", inf},           {"-inf", 0x80000000u | inf}, {"infinity", inf},
        {" +Infinity", inf},    {"infinit", inf},       {"in", 0},                   {"nan", nan},
        {"NaN", nan},           {"-nan", 0x80000000u | nan}, {"nan(1)x", nan},       {"nanx", nan},
        {"0x10", Bits(16.0f)},  {"-0x10", Bits(-16.0f)}, {" 0X1p3", Bits(8.0f)},    {"0x1.8p1", Bits(3.0f)},
        {"0x1A", Bits(26.0f)},  {"0x1Ag", Bits(26.0f)}, {"0x", 0},                   {"0xg", 0},
        {"1e39", inf},          {"-1e-50", 0x80000000u}, {".5", Bits(0.5f)},         {"-.5e1", Bits(-5.0f)},
        {"1.e2", Bits(100.0f)}, {"\t\n +7x", Bits(7.0f)}, {"+.e1", 0},             {"-", 0},
        {"09", Bits(9.0f)},     {"-0", 0x80000000u},    {"1234567", Bits(1234567.0f)}, {"12345678", Bits(12345678.0f)},
    };
    Definition* health = PR_FieldByName("health");
    ASSERT_NE(health, nullptr);
    for (auto& c : cases) {
        CallRefs(PF_TextToFloat, {Text(c.text)});
        EXPECT_EQ(Bits(PF_Return()->f), c.bits) << "text to float of \"" << c.text << "\"";
        // Zeroed anew for each case, so that a value parsed earlier cannot make a later case pass.
        PR_Word field[BF_FIELD_WORDS] = {};
        ED_ParseFieldValue(field, health, c.text);
        EXPECT_EQ(Bits(field[BF_HEALTH].f), c.bits) << "entity text \"" << c.text << "\"";
        if (strchr(c.text, ' ')) continue;  // a blank would end the component
        // The two blanks before the third number check that a run of blanks separates like a
        // single one.
        std::string three = std::string("'") + c.text + " " + c.text + "  " + c.text + "'";
        CallRefs(PF_TextToVector, {Text(three)});
        for (int i = 1; i <= 3; i++)
            EXPECT_EQ(Bits(progs.globals[i].f), c.bits) << "text to vector of \"" << three << "\", word " << i;
    }
}

// The text that float to text writes for an infinity or a NaN reads back as
// the same value.
TEST_F(Strings, TextToFloatReadsBackTheTextOfAnInfinityOrNaN) {
    for (float v : {INFINITY, -INFINITY, NAN, -NAN}) {
        SetParmFloat(0, v);
        builtin_argc = 1;
        PF_FloatToText();
        // Taken out of the shared buffer before further builtins run, and also kept for the
        // failure message.
        std::string text = temp_text_buffer;
        CallRefs(PF_TextToFloat, {Text(text)});
        // Comparing bits also checks the sign of a NaN, which no float comparison could show.
        EXPECT_EQ(Bits(PF_Return()->f), Bits(v)) << text;
    }
}

TEST_F(Strings, TextToVectorReadsThreeBlankSeparatedNumbers) {
    struct {
        int text;
        float x, y, z;
    } cases[] = {{V123, 1, 2, 3},   {VQUOTED, 1, 2.5f, -3}, {V12, 1, 2, 0},
                 {VCOMMAS, 1, 0, 0}, {EMPTY, 0, 0, 0},      {VFORM, 1, 2, 3}};
    for (auto& c : cases) {
        CallRefs(PF_TextToVector, {t[c.text]});
        EXPECT_EQ(progs.globals[1].f, c.x) << TextOf(t[c.text]);
        EXPECT_EQ(progs.globals[2].f, c.y) << TextOf(t[c.text]);
        EXPECT_EQ(progs.globals[3].f, c.z) << TextOf(t[c.text]);
    }
    // A tab is not a separator: atof skips it before a number, the cursor does not.
    CallRefs(PF_TextToVector, {Text("4\t5 6")});
    EXPECT_EQ(progs.globals[1].f, 4.0f);
    EXPECT_EQ(progs.globals[2].f, 6.0f);
    EXPECT_EQ(progs.globals[3].f, 0.0f);
}

}  // namespace
