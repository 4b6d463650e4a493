// The reading side of the entity text format, in the test process: the
// tokenizer, escapes, the value rules of each type and the two block readers.
#include "support/case_names.h"
#include "test_enttext_fixture.h"

namespace {

// ---------------------------------------------------------------- tokens

std::vector<std::string> Tokens(const char* text) {
    // Each call returns the position where the next one must start, and null when no token is
    // left. The buffer is shared between calls, so each token is copied out before the next call.
    std::vector<std::string> out;
    const char* p = text;
    while ((p = PR_NextToken(p)) != nullptr) out.push_back(token_buffer);
    EXPECT_STREQ(token_buffer, "") << "the buffer is empty once the text is done";
    return out;
}

struct TokenCase {
    const char* name;
    const char* text;
    std::vector<std::string> tokens;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TokenCase. Failure messages then show the case's name instead of the raw bytes of the struct.
void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.name; }

class Tokenizer : public ::testing::TestWithParam<TokenCase> {};

TEST_P(Tokenizer, Splits) { EXPECT_EQ(Tokens(GetParam().text), GetParam().tokens); }

// A bare word runs up to a blank, a control byte or a byte from 0x80 up; quotes, braces and
// slashes inside it do not end it, so {"a" is a single token. A quoted token ends at its closing
// quote, whatever follows. Comments count just where a word could start. The literals are split
// after hex escapes because "\x80b" would take the b as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Table, Tokenizer,
    ::testing::Values(
        TokenCase{"empty", "", {}},
        TokenCase{"blanks_comment_brace", "  // some words {\n{", {"{"}},
        TokenCase{"only_blanks_and_comments", "  // one\n\t// two\n  ", {}},
        TokenCase{"comment_at_end_without_line_end", "a //b", {"a"}},
        TokenCase{"slashes_inside_a_word", "a//b c", {"a//b", "c"}},
        TokenCase{"single_slash_starts_a_word", "/a /", {"/a", "/"}},
        TokenCase{"quoted_keeps_blanks_slashes_line_ends", "\"a b // c\nd\"", {"a b // c\nd"}},
        TokenCase{"quoted_then_letter", "\"a b\"c", {"a b", "c"}},
        TokenCase{"empty_quoted", "\"\" x", {"", "x"}},
        TokenCase{"unterminated_quote", "\"abc", {"abc"}},
        TokenCase{"bare_word_over_quotes", "key\"x\" y", {"key\"x\"", "y"}},
        TokenCase{"brace_runs_into_quote", "{\"a\"", {"{\"a\""}},
        TokenCase{"brace_runs_into_letter", "{a }", {"{a", "}"}},
        TokenCase{"braces_alone", "{\n}\n", {"{", "}"}},
        TokenCase{"control_bytes_separate", "a\tb\r\nc\x01" "d", {"a", "b", "c", "d"}},
        TokenCase{"high_byte_separates", "a\x80" "b\xff" "c", {"a", "b", "c"}},
        TokenCase{"high_byte_inside_quotes", "\"a\x80" "b\"", {"a\x80" "b"}},
        TokenCase{"high_bytes_before_comment", "\xc3\xa9//x\ny", {"y"}}), CaseName());

TEST(TokenizerPosition, BareWordStopsOnItsSeparatorQuotedPassesItsQuote) {
    const char* text = "ab cd";
    // The blank at index 2 is left for the next call to skip.
    EXPECT_EQ(PR_NextToken(text), text + 2);
    const char* quoted = "\"ab\"cd";
    // The closing quote is at index 3 and is consumed, so the next token starts directly at the c.
    EXPECT_EQ(PR_NextToken(quoted), quoted + 4);
    const char* open = "  \"ab";
    // Two blanks, the quote and two letters put the end at index 5. Returning that position rather
    // than null lets the caller see the last token; the next call then reports the end.
    EXPECT_EQ(PR_NextToken(open), open + 5) << "an unterminated quote ends at the text's end";
    EXPECT_STREQ(token_buffer, "ab");
    EXPECT_EQ(PR_NextToken(open + 5), nullptr);
}

TEST(TokenizerPosition, NullPositionGivesNullAndEmptyToken) {
    // This fills the buffer first, so that the empty token below must come from the call with
    // null.
    PR_NextToken("word");
    EXPECT_EQ(PR_NextToken(nullptr), nullptr);
    EXPECT_STREQ(token_buffer, "");
}

// The limit counts the token's own characters. The quotes are not part of it, so a quoted text of
// 1025 bytes with its quotes still fits.
TEST(TokenizerLimit, TokensUpTo1023CharactersFitLongerOnesAreRefused) {
    std::string fits(1023, 'x');
    EXPECT_EQ(Tokens(fits.c_str()), std::vector<std::string>{fits});
    std::string quoted_fits = "\"" + std::string(1023, 'q') + "\"";
    EXPECT_EQ(Tokens(quoted_fits.c_str()), std::vector<std::string>{std::string(1023, 'q')});

    const char* message = "Error:PR_NextToken: token longer than 1023 characters\n";
    std::string bare(1024, 'x');
    EXPECT_FATAL(PR_NextToken(bare.c_str()), message);
    std::string quoted = "\"" + std::string(1024, 'x') + "\"";
    EXPECT_FATAL(PR_NextToken(quoted.c_str()), message);
}

// ---------------------------------------------------------------- escapes

TEST(CopyEscapedString, Table) {
    // A backslash is read together with the byte behind it: n gives a line end, and another byte
    // gives one backslash. For a, backslash, backslash, n, b the two backslashes form one pair, so
    // the n that follows is an ordinary letter and no line end results.
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"a\\nb", "a\nb"},
        {"a\\tb", "a\\b"},          // backslash and another byte: one backslash, the byte dropped
        {"a\\\\nb", "a\\nb"},       // the second backslash is the dropped byte
        {"end\\", "end\\"},         // a final backslash stays
        {"\\n\\n", "\n\n"},
    };
    for (const auto& c : cases) {
        // The copy is a separate allocation even when nothing had to be replaced, and the caller
        // owns it and frees it.
        char* copy = ED_CopyEscapedString(c.in);
        EXPECT_STREQ(copy, c.out) << "input " << c.in;
        EXPECT_NE(copy, c.in);
        free(copy);
    }
}

// ---------------------------------------------------------------- values

const Definition* Field(const char* name) {
    // ASSERT_NE cannot be used in a function that returns a value. A missing name is therefore
    // recorded as a failure and null is still returned to the caller.
    const Definition* d = PR_FieldByName(name);
    EXPECT_NE(d, nullptr) << name;
    return d;
}

const Definition* Global(const char* name) {
    const Definition* d = PR_GlobalByName(name);
    EXPECT_NE(d, nullptr) << name;
    return d;
}

TEST_F(EntText, VectorRule) {
    // The text is cut at each blank, and each piece is read as a number. "1  2" has the pieces
    // "1", "" and "2", which gives 1 0 2. In "1\t2 3" the tab stays inside the first piece, which
    // reads as 1, and 3 becomes y.
    struct {
        const char* text;
        float x, y, z;
    } cases[] = {
        {"1 2 3", 1, 2, 3},
        {"1 2 3 4", 1, 2, 3},       // text behind a third blank is not read
        {"1 2", 1, 2, 0},
        {"1  2", 1, 0, 2},          // two blanks give an empty piece
        {"7", 7, 0, 0},
        {"", 0, 0, 0},
        {" 5", 0, 5, 0},
        {"1\t2 3", 1, 3, 0},        // only byte 32 separates
        {"-1.5 2e1 x", -1.5f, 20, 0},
        {"1 2 3.5junk", 1, 2, 3.5f},
    };
    PR_Word* e = ED_Fields(ED_Alloc());
    for (const auto& c : cases) {
        // With 99 in place beforehand, a zero in the result proves that missing components are
        // written and not left as they were.
        e[F_ORIGIN].f = e[F_ORIGIN + 1].f = e[F_ORIGIN + 2].f = 99;
        EXPECT_EQ(ED_ParseFieldValue(e, Field("origin"), c.text), 1);
        EXPECT_EQ(e[F_ORIGIN].f, c.x) << c.text;
        EXPECT_EQ(e[F_ORIGIN + 1].f, c.y) << c.text;
        EXPECT_EQ(e[F_ORIGIN + 2].f, c.z) << c.text;
    }
    EXPECT_EQ(e[F_ORIGIN + 3].f, 0) << "the word behind the vector is not touched";
}

TEST_F(EntText, VectorTextLimit) {
    PR_Word* e = ED_Fields(ED_Alloc());
    // Five characters and 122 blanks make 127. The blanks add nothing to the value but count
    // towards the limit, so one more is refused.
    std::string fits = "1 2 3" + std::string(122, ' ');
    ASSERT_EQ(fits.size(), 127u);
    EXPECT_EQ(ED_ParseFieldValue(e, Field("origin"), fits.c_str()), 1);
    EXPECT_EQ(e[F_ORIGIN + 2].f, 3);
    std::string longer = fits + " ";
    EXPECT_FATAL(ED_ParseFieldValue(e, Field("origin"), longer.c_str()),
                 "Error:ED_ParseFieldValue: vector text longer than 127 characters\n");
}

TEST_F(EntText, StringValueIsAnEscapedCopyOfItsOwn) {
    PR_Word* e = ED_Fields(ED_Alloc());
    std::string text = "two\\nlines";
    EXPECT_EQ(ED_ParseFieldValue(e, Field("classname"), text.c_str()), 1);
    EXPECT_EQ(PR_StringKind(e[F_CLASSNAME].i), TEXT_COPIED);
    EXPECT_STREQ(PR_StringText(e[F_CLASSNAME].i), "two\nlines");
    // The input is changed after the store; a reference into it would now read "Xwo\nlines".
    text[0] = 'X';
    EXPECT_STREQ(PR_StringText(e[F_CLASSNAME].i), "two\nlines") << "the value does not alias the input";

    // The record's old reference is kept for comparison, since a second store must not reuse it,
    // even for an empty text.
    int32_t first = e[F_CLASSNAME].i;
    EXPECT_EQ(ED_ParseFieldValue(e, Field("classname"), ""), 1);
    EXPECT_NE(e[F_CLASSNAME].i, first) << "every string value is a text of its own";
    EXPECT_STREQ(PR_StringText(e[F_CLASSNAME].i), "");
}

TEST_F(EntText, FloatAndEntityValues) {
    PR_Word* e = ED_Fields(ED_Alloc());
    struct {
        // The number is read from the front as far as it goes: leading blanks are skipped, what
        // follows it is ignored, and a text without a number gives 0 and still counts as success.
        const char* text;
        float value;
    } floats[] = {{"2.5", 2.5f}, {"  -3", -3}, {"4x", 4}, {"abc", 0}, {"", 0}, {"1e3", 1000}};
    for (const auto& c : floats) {
        EXPECT_EQ(ED_ParseFieldValue(e, Field("health"), c.text), 1);
        EXPECT_EQ(e[F_HEALTH].f, c.value) << c.text;
    }
    struct {
        const char* text;
        // No range check is made here, so -1 and 300 are stored like the others. Code that turns
        // the value back into a record has to check it.
        int32_t number;  // stored as number * edict_size, outside the pool too
    } entities[] = {{"2", 2}, {"0", 0}, {"-1", -1}, {"300", 300}, {"3.9", 3}, {"x", 0}};
    for (const auto& c : entities) {
        EXPECT_EQ(ED_ParseFieldValue(e, Field("owner"), c.text), 1);
        EXPECT_EQ(e[F_OWNER].i, c.number * progs.edict_size) << c.text;
    }
}

// The stored value is the field's word offset, not the index of its definition, so "angles_y"
// gives the offset of angles plus one.
TEST_F(EntText, FieldValueStoresTheFieldReference) {
    PR_Word* e = ED_Fields(ED_Alloc());
    EXPECT_EQ(ED_ParseFieldValue(e, Field("goal"), "origin"), 1);
    EXPECT_EQ(e[F_GOAL].i, F_ORIGIN);
    EXPECT_EQ(ED_ParseFieldValue(e, Field("goal"), "angles_y"), 1);
    EXPECT_EQ(e[F_GOAL].i, F_ANGLES + 1);
    EXPECT_EQ(ED_ParseFieldValue(e, Field("goal"), ""), 1) << "the empty name is definition 0's";
    EXPECT_EQ(e[F_GOAL].i, 0);

    // Unknown names fail; a few of them quietly.
    struct {
        // The miss is silent for four of these names. skybox, fogx and farclip2 show that
        // beginning with a silent name is not enough. The result is 0 in either case, so callers
        // must test it rather than rely on a message.
        const char* text;
        const char* printed;
    } misses[] = {
        {"nosuch", "Can't find field nosuch\n"},
        {"sky", ""},
        {"fog", ""},
        {"fog_density", ""},
        {"farclip", ""},
        {"skybox", "Can't find field skybox\n"},
        {"fogx", "Can't find field fogx\n"},
        {"farclip2", "Can't find field farclip2\n"},
    };
    for (const auto& m : misses) {
        e[F_GOAL].i = 77;
        // The result starts at 1, so a 0 afterwards can come only from the call.
        int result = 1;
        std::string out = CAPTURE_OUTPUT(result = ED_ParseFieldValue(e, Field("goal"), m.text));
        EXPECT_EQ(result, 0) << m.text;
        EXPECT_EQ(out, m.printed);
        EXPECT_EQ(e[F_GOAL].i, 77) << "a miss stores nothing";
    }
}

// Function values are table indexes: main is 1 and monster is 2. The lookup respects case, so
// "Monster" is a miss.
TEST_F(EntText, FunctionValueStoresTheFunctionIndex) {
    PR_Word* e = ED_Fields(ED_Alloc());
    EXPECT_EQ(ED_ParseFieldValue(e, Field("think"), "monster"), 1);
    EXPECT_EQ(e[F_THINK].i, 2);
    EXPECT_EQ(ED_ParseFieldValue(e, Field("think"), "main"), 1);
    EXPECT_EQ(e[F_THINK].i, 1);
    int result = 1;
    std::string out = CAPTURE_OUTPUT(result = ED_ParseFieldValue(e, Field("think"), "Monster"));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, "Can't find function Monster\n");
}

// These types return 1, the same as a real store, so the caller cannot tell from the result that
// the word was left alone. The empty name picks definition 0.
TEST_F(EntText, VoidPointerAndUnknownTypesStoreNothing) {
    PR_Word* e = ED_Fields(ED_Alloc());
    for (const char* name : {"ptr", "odd", ""}) {
        const Definition* d = Field(name);
        e[d->offset].i = 1234;
        EXPECT_EQ(ED_ParseFieldValue(e, d, "5"), 1) << name;
        EXPECT_EQ(e[d->offset].i, 1234) << name;
    }
}

TEST_F(EntText, SaveFlagIsClearedBeforeTheTypeIsRead) {
    // The first argument is the base that the definition's offset is added to, so the same
    // function serves records and globals. The types of these globals carry the save flag, and
    // without clearing it no type would match.
    EXPECT_EQ(ED_ParseFieldValue(progs.globals, Global("savefloat"), "6"), 1);
    EXPECT_EQ(progs.globals[G_SAVEFLOAT].f, 6);
    EXPECT_EQ(ED_ParseFieldValue(progs.globals, Global("saveent"), "3"), 1);
    EXPECT_EQ(progs.globals[G_SAVEENT].i, 3 * progs.edict_size);
}

// ---------------------------------------------------------------- entity blocks

// Parses [block] (the text behind the opening brace) into [e]; returns the rest.
std::string Parse(const char* block, Edict* e) { return ED_ParseEdict(block, e); }

TEST_F(EntText, ParseEdictStoresPairsAndReturnsThePositionAfterTheBrace) {
    Edict* e = ED_Alloc();
    // The block text starts behind the opening brace. The result points directly after the closing
    // one, so the blank before "rest" is still there and a caller can go on reading from it.
    std::string out = CAPTURE_OUTPUT(EXPECT_EQ(Parse("\"health\" \"30\"\n\"origin\" \"1 2 3\"\n} rest", e), " rest"));
    EXPECT_EQ(out, "");
    EXPECT_EQ(e->free, 0);
    EXPECT_EQ(ED_Fields(e)[F_HEALTH].f, 30);
    EXPECT_EQ(ED_Fields(e)[F_ORIGIN + 1].f, 2);
    // Bare words serve as well as quoted ones; the closing token is only looked at by its first byte.
    EXPECT_EQ(Parse("health 5 }x", e), "");
    EXPECT_EQ(ED_Fields(e)[F_HEALTH].f, 5);
    EXPECT_EQ(ED_Fields(e)[F_ORIGIN + 1].f, 0) << "a record other than the world starts from zero";
}

TEST_F(EntText, AngleAndLightAreRenamed) {
    Edict* e = ED_Alloc();
    // The value of angle is wrapped as "0 90 0" and stored as the vector angles; light goes to the
    // field light_lev with its value unchanged.
    Parse("\"angle\" \"90\" \"light\" \"200\" }", e);
    PR_Word* f = ED_Fields(e);
    EXPECT_EQ(f[F_ANGLES].f, 0);
    EXPECT_EQ(f[F_ANGLES + 1].f, 90);
    EXPECT_EQ(f[F_ANGLES + 2].f, 0);
    EXPECT_EQ(f[F_ANGLE].f, 0) << "the field named angle is not reached by the key angle";
    EXPECT_EQ(f[F_LIGHT_LEV].f, 200);

    // The value is put in the middle as it stands: "0 90 1 0".
    Parse("\"angle\" \"90 1\" }", e);
    // Of the four pieces in "0 90 1 0" the vector rule reads the first three, so the 1 lands in
    // the third component and the last 0 is dropped.
    EXPECT_EQ(f[F_ANGLES + 1].f, 90);
    EXPECT_EQ(f[F_ANGLES + 2].f, 1);

    // The renames compare the whole untrimmed key: "angle " is trimmed to
    // angle and reaches the float field of that name.
    Parse("\"angle \" \"45\" }", e);
    EXPECT_EQ(f[F_ANGLE].f, 45);
    // The middle component is 0 again because each block clears the record before its pairs are
    // stored.
    EXPECT_EQ(f[F_ANGLES + 1].f, 0);

    // Angle values fit in 31 characters.
    std::string fits = "\"angle\" \"" + std::string(31, '1') + "\" }";
    // 31 digits wrapped in "0 " and " 0" make 35 characters, far below the vector limit of 127, so
    // the refusal of 32 digits comes from the angle's own limit.
    Parse(fits.c_str(), e);
    EXPECT_EQ(f[F_ANGLES + 1].f, static_cast<float>(1111111111111111111111111111111.0));
    EXPECT_FATAL(Parse(("\"angle\" \"" + std::string(32, '1') + "\" }").c_str(), e),
                 "Error:ED_ParseEdict: angle value longer than 31 characters\n");
}

// Blanks at the end are removed before the lookup, but a leading blank or a tab at the end stays
// part of the name and makes it unknown. The key of two blanks prints nothing because the empty
// name is found, and its type stores nothing.
TEST_F(EntText, KeysAreTrimmedOfTrailingBlanksOnly) {
    Edict* e = ED_Alloc();
    // A key of blanks only is trimmed to the empty name, definition 0's.
    std::string out = CAPTURE_OUTPUT(
        Parse("\"health   \" \"8\" \" origin\" \"1 1 1\" \"origin\t\" \"2 2 2\" \"  \" \"3\" \" x\" \"4\" }", e));
    EXPECT_EQ(ED_Fields(e)[F_HEALTH].f, 8);
    EXPECT_EQ(out, "' origin' is not a field\n'origin\t' is not a field\n' x' is not a field\n");
    EXPECT_EQ(ED_Fields(e)[F_ORIGIN].f, 0);
}

// What keeps a record in use is that a pair was read, not that a value was stored. A skipped pair
// still needs its value, which is read and thrown away.
TEST_F(EntText, UnderscoreKeysAndUnknownKeysAreSkippedButCountAsPairs) {
    Edict* e = ED_Alloc();
    std::string out = CAPTURE_OUTPUT(Parse("\"_comment\" \"anything\" }", e));
    EXPECT_EQ(out, "");
    EXPECT_EQ(e->free, 0) << "a '_' pair keeps the record in use";

    Edict* g = ED_Alloc();
    // The unknown key comes first, so health proves that its value was consumed as well; otherwise
    // "2" would be taken for the next key.
    out = CAPTURE_OUTPUT(Parse("\"wings\" \"2\" \"health\" \"3\" }", g));
    EXPECT_EQ(out, "'wings' is not a field\n");
    EXPECT_EQ(ED_Fields(g)[F_HEALTH].f, 3) << "reading goes on after an unknown key";
    EXPECT_EQ(g->free, 0);
}

// A block without a pair gives the record back to the pool, and the value set before is cleared
// with it. A caller must not go on using the record after such a block.
TEST_F(EntText, EmptyBlockFreesTheRecord) {
    Edict* e = ED_Alloc();
    ED_Fields(e)[F_HEALTH].f = 9;
    EXPECT_EQ(Parse("}", e), "");
    EXPECT_NE(e->free, 0);
    EXPECT_EQ(ED_Fields(e)[F_HEALTH].f, 0);
}

TEST_F(EntText, WorldKeepsItsFieldsAndEmptyWorldBecomesFree) {
    Edict* world = EDICT_NUM(0);
    // This value is set before parsing and is not named in the block. In another record it would
    // be cleared; in record 0 it has to survive.
    World()[F_HEALTH].f = 9;
    Parse("\"origin\" \"1 2 3\" }", world);
    EXPECT_EQ(World()[F_HEALTH].f, 9) << "the world's field words are not cleared";
    EXPECT_EQ(World()[F_ORIGIN + 2].f, 3);
    EXPECT_EQ(world->free, 0);
    // Being the world does not exempt record 0 from the rule for empty blocks.
    Parse("}", world);
    EXPECT_NE(world->free, 0);
}

TEST_F(EntText, ParseEdictRefusals) {
    Edict* e = ED_Alloc();
    // A value that begins with a closing brace is refused even when quoted, and the check comes
    // before the '_' rule, so "_x" without a value fails too. When a value cannot be resolved, the
    // lookup's own message comes first and the parse error second; for the silent name sky just
    // the second appears.
    struct {
        const char* block;
        const char* output;
    } cases[] = {
        {"", "Error:ED_ParseEntity: EOF without closing brace\n"},
        {"\"health\" \"1\"", "Error:ED_ParseEntity: EOF without closing brace\n"},
        {"\"health\" // no value\n", "Error:ED_ParseEntity: EOF without closing brace\n"},
        {"\"health\" }", "Error:ED_ParseEntity: closing brace without data\n"},
        {"\"health\" \"}\"", "Error:ED_ParseEntity: closing brace without data\n"},
        {"\"_x\" }", "Error:ED_ParseEntity: closing brace without data\n"},
        {"\"think\" \"nobody\" }", "Can't find function nobody\nError:ED_ParseEdict: parse error\n"},
        {"\"goal\" \"nowhere\" }", "Can't find field nowhere\nError:ED_ParseEdict: parse error\n"},
        {"\"goal\" \"sky\" }", "Error:ED_ParseEdict: parse error\n"},
    };
    for (const auto& c : cases) EXPECT_FATAL(Parse(c.block, e), c.output) << c.block;

    // A key of 255 characters is merely unknown: it is reported and reading goes on. One more
    // character ends the process.
    std::string key255 = "\"" + std::string(255, 'k') + "\" \"1\" }";
    std::string out = CAPTURE_OUTPUT(Parse(key255.c_str(), e));
    EXPECT_EQ(out, "'" + std::string(255, 'k') + "' is not a field\n");
    std::string key256 = "\"" + std::string(256, 'k') + "\" \"1\" }";
    EXPECT_FATAL(Parse(key256.c_str(), e), "Error:ED_ParseEdict: key longer than 255 characters\n");
}

// ---------------------------------------------------------------- globals blocks

TEST_F(EntText, ParseGlobalsStoresEveryType) {
    // One block covers each kind of value, split over two lines to show that line ends separate
    // pairs like blanks do. The pair behind the brace would set plain to 9 if reading went on.
    std::string out = CAPTURE_OUTPUT(ED_ParseGlobals(
        "\"savefloat\" \"1.5\" \"savestr\" \"hi\\n\" \"saveent\" \"4\" \"gvec\" \"1 2 3\"\n"
        "\"gfnc\" \"monster\" \"gfld\" \"health\" \"_under\" \"7\" } \"plain\" \"9\""));
    EXPECT_EQ(out, "");
    PR_Word* g = progs.globals;
    EXPECT_EQ(g[G_SAVEFLOAT].f, 1.5f);
    EXPECT_STREQ(PR_StringText(g[G_SAVESTR].i), "hi\n");
    EXPECT_EQ(g[G_SAVEENT].i, 4 * progs.edict_size);
    EXPECT_EQ(g[G_VEC + 2].f, 3);
    EXPECT_EQ(g[G_FNC].i, 2);
    EXPECT_EQ(g[G_FLD].i, F_HEALTH);
    EXPECT_EQ(g[G_UNDERSCORE].f, 7) << "globals have no '_' rule";
    EXPECT_EQ(g[G_PLAIN].f, 0) << "reading stops at the closing brace";
}

TEST_F(EntText, ParseGlobalsKeysAreNotRenamedOrTrimmed) {
    // The last pair uses the exact name, so it shows two things: three unknown keys in a row did
    // not stop the reading, and 4 rather than 1 is stored because "plain " was not trimmed.
    std::string out = CAPTURE_OUTPUT(ED_ParseGlobals("\"plain \" \"1\" \"angle\" \"2\" \"nosuch\" \"3\" plain 4 }"));
    EXPECT_EQ(out, "'plain ' is not a global\n'angle' is not a global\n'nosuch' is not a global\n");
    EXPECT_EQ(progs.globals[G_PLAIN].f, 4);
}

// These are the same refusals as for records, with the silent name fog in place of sky.
TEST_F(EntText, ParseGlobalsRefusals) {
    struct {
        const char* block;
        const char* output;
    } cases[] = {
        {"", "Error:ED_ParseEntity: EOF without closing brace\n"},
        {"plain", "Error:ED_ParseEntity: EOF without closing brace\n"},
        {"plain }", "Error:ED_ParseEntity: closing brace without data\n"},
        {"gfnc nobody }", "Can't find function nobody\nError:ED_ParseGlobals: parse error\n"},
        {"gfld fog }", "Error:ED_ParseGlobals: parse error\n"},
    };
    for (const auto& c : cases) EXPECT_FATAL(ED_ParseGlobals(c.block), c.output) << c.block;

    // Global keys have a lower limit than record keys, 63 characters instead of 255. At the limit
    // the key is still looked up and reported as unknown; at 64 the process ends before any
    // lookup.
    std::string key63 = std::string(63, 'k') + " 1 }";
    EXPECT_EQ(CAPTURE_OUTPUT(ED_ParseGlobals(key63.c_str())), "'" + std::string(63, 'k') + "' is not a global\n");
    std::string key64 = std::string(64, 'k') + " 1 }";
    EXPECT_FATAL(ED_ParseGlobals(key64.c_str()), "Error:ED_ParseGlobals: key longer than 63 characters\n");
}

}  // namespace
