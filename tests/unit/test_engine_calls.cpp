// Entering and leaving compiled functions over many frame and parameter
// shapes: the callee finds its parameters packed as the reference model
// below packs them, word by word in ascending order, and every frame word
// is back after the return.
#include <cmath>

#include "builtins/builtins.h"
#include "progs/pr_calls.h"
#include "support/case_names.h"
#include "test_engine_fixture.h"

namespace {

constexpr int32_t kCalleeRef = 35;  // global word holding the callee's number
constexpr int32_t kDump = 200;      // the callee copies its frame words here
constexpr int32_t kGlobals = 400;

struct CallShape {
    const char* name;
    int32_t frame_start;
    int32_t frame_words;
    std::vector<uint8_t> param_words;  // param_count is its size
    int32_t param_count_override = 0;  // when non-zero, written in place of the size
    int32_t patched_word = -1;         // a param_words byte past the count, set to 3
};

// The callee's frame words after entering, as the entry steps define them:
// o = frame_start; word o++ = word (4 + 3i + j) for every parameter i and
// each of its words j, in this order, reading what the writes before left.
std::vector<int32_t> PackedFrame(const CallShape& c, int32_t param_count, const std::vector<PR_Word>& before) {
    std::vector<int32_t> g;
    for (const PR_Word& word : before) g.push_back(word.i);
    int32_t o = c.frame_start;
    for (int32_t i = 0; i < param_count; i++) {
        int32_t words = c.param_words[i];
        for (int32_t j = 0; j < words; j++) g[o++] = g[GLOBAL_PARM(i) + j];
    }
    return std::vector<int32_t>(g.begin() + c.frame_start, g.begin() + c.frame_start + c.frame_words);
}

// Each parameter shape of its own gets its own entry, by the class of its
// frame's size, and every frame its restore class; any other shape enters
// the general way.
TEST(EngineCalls, EachShapeAndFrameSizeGetsItsOwnEntry) {
    const struct {
        std::vector<uint8_t> words;
        int32_t frame_words;
        uint8_t kind, restore;
    } cases[] = {
        {{}, 0, CALL_W0_8, RESTORE_NONE},
        {{1}, 1, CALL_W1_8, RESTORE_ONE},
        {{1, 1}, 2, CALL_W2_8, RESTORE_TWO_TO_THREE},
        {{1, 1, 1}, 3, CALL_W3_8, RESTORE_TWO_TO_THREE},
        {{1, 1, 1, 1}, 4, CALL_W4_8, RESTORE_FOUR_TO_EIGHT},
        {{1, 1, 1, 1, 1}, 5, CALL_W5_8, RESTORE_FOUR_TO_EIGHT},
        {{1, 1, 1, 1, 1, 1}, 6, CALL_W6_8, RESTORE_FOUR_TO_EIGHT},
        {{1, 1, 1, 1, 1, 1, 1}, 7, CALL_W7_8, RESTORE_FOUR_TO_EIGHT},
        {{1, 1, 1, 1, 1, 1, 1, 1}, 8, CALL_W8_8, RESTORE_FOUR_TO_EIGHT},
        {{3}, 3, CALL_V_8, RESTORE_TWO_TO_THREE},
        {{3, 1}, 4, CALL_VW_8, RESTORE_FOUR_TO_EIGHT},
        {{1, 3}, 4, CALL_WV_8, RESTORE_FOUR_TO_EIGHT},
        {{3, 3}, 6, CALL_VV_8, RESTORE_FOUR_TO_EIGHT},
        {{3, 1, 1}, 5, CALL_VWW_8, RESTORE_FOUR_TO_EIGHT},
        {{1, 3, 1}, 5, CALL_WVW_8, RESTORE_FOUR_TO_EIGHT},
        {{1, 1, 3}, 5, CALL_WWV_8, RESTORE_FOUR_TO_EIGHT},
        {{3, 3, 1}, 7, CALL_VVW_8, RESTORE_FOUR_TO_EIGHT},
        {{3, 1, 3}, 7, CALL_VWV_8, RESTORE_FOUR_TO_EIGHT},
        {{1, 3, 3}, 7, CALL_WVV_8, RESTORE_FOUR_TO_EIGHT},
        {{3, 3, 3}, 9, CALL_VVV_12, RESTORE_9_TO_12},
        {{}, 12, CALL_W0_12, RESTORE_9_TO_12},
        {{}, 13, CALL_W0_16, RESTORE_13_TO_16},
        {{}, 16, CALL_W0_16, RESTORE_13_TO_16},
        {{}, 17, CALL_W0_32, RESTORE_17_TO_32},
        {{}, 32, CALL_W0_32, RESTORE_17_TO_32},
        {{}, 33, CALL_W0_64, RESTORE_33_TO_64},
        {{}, 64, CALL_W0_64, RESTORE_33_TO_64},
        {{}, 65, CALL_W0_LONG, RESTORE_LONG},
        {{1, 1, 1, 1, 2}, 6, CALL_GENERAL, RESTORE_FOUR_TO_EIGHT},
        {{2}, 2, CALL_GENERAL, RESTORE_TWO_TO_THREE},
        {{1, 1, 1, 1, 1, 1, 1, 3}, 10, CALL_GENERAL, RESTORE_9_TO_12},
    };
    for (const auto& c : cases) {
        ProgramWriter w;
        w.Op(OP_DONE);
        w.globals.resize(kGlobals);
        const int32_t f = w.Function("f", 100, c.frame_words, c.words);
        w.Op(OP_RETURN, 0);
        w.Main(f);
        LoadEngineProgram(w);
        const PR_CallDescriptor* d = PR_CallDescriptorOf(f);
        EXPECT_EQ(static_cast<int>(d->kind), static_cast<int>(c.kind)) << c.words.size() << " parameters, " << c.frame_words;
        EXPECT_EQ(static_cast<int>(d->restore), static_cast<int>(c.restore)) << c.frame_words << " frame words";
    }
}

TEST(EngineCalls, FramesArePackedAndRestored) {
    const CallShape shapes[] = {
        {"no frame", 60, 0, {}},
        {"one word", 60, 1, {}},
        {"seven words", 60, 7, {}},
        {"eight words", 60, 8, {}},
        {"nine words", 60, 9, {}},
        {"sixteen words", 60, 16, {}},
        {"seventeen words", 60, 17, {}},
        {"twenty words", 60, 20, {}},
        {"32 words", 60, 32, {1}},
        {"33 words", 60, 33, {3, 1}},
        {"64 words", 60, 64, {1, 3}},
        {"65 words", 60, 65, {1, 1, 3}},
        {"130 words", 60, 130, {3, 3, 3}},
        {"one float", 60, 2, {1}},
        {"two floats", 60, 3, {1, 1}},
        {"four floats", 60, 4, {1, 1, 1, 1}},
        {"eight floats", 60, 12, {1, 1, 1, 1, 1, 1, 1, 1}},
        {"vector then float", 60, 4, {3, 1}},
        {"float vector float", 60, 6, {1, 3, 1}},
        {"vector float float in 16 words", 60, 16, {3, 1, 1}},
        {"three vectors in 17 words", 60, 17, {3, 3, 3}},
        {"four parameters with a vector", 60, 9, {1, 1, 1, 3}},
        {"eight vectors", 60, 24, {3, 3, 3, 3, 3, 3, 3, 3}},
        {"an empty parameter", 60, 3, {1, 0, 1}},
        {"negative count", 60, 2, {}, -1},
        {"bytes past the count", 60, 2, {1, 1}, 0, 2},
        // Frames over the parameter slots: a slot written before it is read
        // passes the new word on, one written after it was read does not.
        {"frame over an earlier slot", 5, 3, {1, 1, 1}},
        {"frame over a later slot", 7, 3, {1, 1, 1}},
        {"vector over its own slot", 6, 4, {1, 3}},
        {"vectors over their slots in 20 words", 5, 20, {3, 1, 3}},
    };
    for (const CallShape& c : shapes) {
        SCOPED_TRACE(c.name);
        ProgramWriter w;
        w.Op(OP_DONE);
        w.globals.resize(kGlobals);
        for (int32_t i = 1; i < kGlobals; i++) w.SetInt(i, 0x1000 + i);
        int32_t callee = w.Function("callee", c.frame_start, c.frame_words, c.param_words);
        for (int32_t k = 0; k < c.frame_words; k++) w.Op(OP_STORE_F, c.frame_start + k, kDump + k);
        w.Op(OP_RETURN, 0);
        int32_t param_count = static_cast<int32_t>(c.param_words.size());
        if (c.param_count_override) w.functions[callee].param_count = param_count = c.param_count_override;
        if (c.patched_word >= 0) w.functions[callee].param_words[c.patched_word] = 3;
        int32_t main = w.Function("main");
        w.Op(static_cast<uint16_t>(OP_CALL0 + std::max(param_count, 0)), kCalleeRef);
        w.Op(OP_RETURN, 0);
        w.SetInt(kCalleeRef, callee);
        w.Main(main);
        const std::vector<PR_Word> before = w.globals;
        LoadEngineProgram(w);

        PR_ExecuteProgram(main);

        std::vector<int32_t> expected = PackedFrame(c, param_count, before);
        for (int32_t k = 0; k < c.frame_words; k++) {
            EXPECT_EQ(progs.globals[kDump + k].i, expected[k]) << "frame word " << k << " on entry";
            EXPECT_EQ(progs.globals[c.frame_start + k].i, before[c.frame_start + k].i)
                << "frame word " << k << " after the return";
        }
        for (int32_t i = 4; i < kDump; i++) {
            if (i >= c.frame_start && i < c.frame_start + c.frame_words) continue;
            EXPECT_EQ(progs.globals[i].i, before[i].i) << "word " << i << " outside the frame";
        }
        EXPECT_EQ(PR_LocalsUsed(), 0);
        EXPECT_EQ(PR_CallDepth(), 0);
    }
}

// A builtin of a known signature is called by its direct entry in the
// loop that watches nothing, and by the builtin itself where a hook
// watches the run. Each case calls one builtin from a compiled function
// two calls deep, after spawning three records, releasing record 2 and
// naming record 3 "x": both runs must print the same report (a failure
// included), leave the same RETURN, shared buffers, profile and pool.
struct Arg {
    enum Kind { FLOAT, WORD, TEXT, VECTOR } kind;
    float f[3];
    int32_t i;
    std::string text;
};
Arg F(float f) { return {Arg::FLOAT, {f, 0, 0}, 0, ""}; }
Arg W(int32_t i) { return {Arg::WORD, {}, i, ""}; }
Arg T(const std::string& text) { return {Arg::TEXT, {}, 0, text}; }
Arg V(float x, float y, float z) { return {Arg::VECTOR, {x, y, z}, 0, ""}; }

struct BuiltinCase {
    const char* name;
    int32_t number;
    std::vector<Arg> args;  // the CALL passes as many
};
void PrintTo(const BuiltinCase& c, std::ostream* os) { *os << c.name; }

constexpr int32_t kRecord = 12;        // bytes of a record: the free flag and two fields
constexpr int32_t kArgWords = 100;     // argument i's three words from here on
constexpr int32_t kBuiltinRef = 130;   // the builtin's function number
constexpr int32_t kCallerRef = 131;    // the caller's
constexpr int32_t kSpawnRef = 132, kRemoveRef = 133, kE = 134, kP = 135, kX = 136, kTwo = 137, kField = 138;

ProgramWriter BuiltinCallProgram(const BuiltinCase& c) {
    ProgramWriter w;
    w.Op(OP_DONE);
    w.globals.resize(140);
    w.entity_field_words = 2;
    w.FieldDef(TYPE_VOID, 0, "");
    w.FieldDef(TYPE_FLOAT, 0, "health");
    w.FieldDef(TYPE_STRING, 1, "classname");
    for (size_t i = 0; i < c.args.size(); i++) {
        const Arg& a = c.args[i];
        const int at = kArgWords + 3 * static_cast<int>(i);
        if (a.kind == Arg::WORD) w.SetInt(at, a.i);
        if (a.kind == Arg::TEXT) w.SetInt(at, w.String(a.text));
        if (a.kind == Arg::FLOAT || a.kind == Arg::VECTOR)
            for (int k = 0; k < 3; k++) w.SetFloat(at + k, a.f[k]);
    }
    const int32_t argc = static_cast<int32_t>(c.args.size());
    w.SetInt(kBuiltinRef, w.Builtin("direct", c.number));
    w.SetInt(kSpawnRef, w.Builtin("spawn", 5));
    w.SetInt(kRemoveRef, w.Builtin("remove", 6));
    w.SetInt(kX, w.String("x"));
    const int32_t caller = w.Function("caller", 120, 4);
    for (int32_t i = 0; i < argc; i++) w.Op(OP_STORE_V, static_cast<uint16_t>(kArgWords + 3 * i), GLOBAL_PARM(i));
    w.Op(static_cast<uint16_t>(OP_CALL0 + argc), kBuiltinRef);
    w.Op(OP_RETURN, GLOBAL_RETURN);
    w.SetInt(kCallerRef, caller);
    const int32_t main = w.Function("main");
    for (int k = 0; k < 3; k++) w.Op(OP_CALL0, kSpawnRef);
    w.Op(OP_STORE_ENT, GLOBAL_RETURN, kE);
    w.SetInt(kField, 1);
    w.Op(OP_ADDRESS, kE, kField, kP);
    w.Op(OP_STOREP_S, kX, kP);
    w.SetInt(kTwo, 2 * kRecord);
    w.Op(OP_STORE_ENT, kTwo, GLOBAL_PARM0);
    w.Op(OP_CALL1, kRemoveRef);
    w.Op(OP_CALL0, kCallerRef);
    w.Op(OP_DONE, GLOBAL_RETURN);
    w.Main(main);
    return w;
}

// Prints what the run left that a program or a report can see.
void PrintRunLeft() {
    const PR_Word* r = progs.globals + GLOBAL_RETURN;
    printf("RETURN %08x %08x %08x\n", r[0].u, r[1].u, r[2].u);
    printf("temp [%s] concat [%s] join [%s] cut %d\n", temp_text_buffer, concat_text_buffer, join_text_buffer,
           join_text_truncated);
    printf("records %d:", num_edicts);
    for (int32_t n = 0; n < num_edicts; n++) printf(" %d", EDICT_NUM(n)->free);
    printf("\nprofile");
    for (int32_t f = 0; f < progs.header->function_count; f++) printf(" %d", progs.functions[f].profile_count);
    printf("\nstatement %d depth %d\n", PR_CurrentStatement(), PR_CallDepth());
}

void WatchNothing(const PR_HookInfo&) {}
// A fatal error's hook sees the call state of the failing CALL.
void ShowFatal(const PR_HookInfo& info) { printf("fatal at %d, depth %d\n", info.statement, PR_CallDepth()); }

class DirectBuiltinEntries : public ::testing::TestWithParam<BuiltinCase> {};

TEST_P(DirectBuiltinEntries, LeaveWhatTheBuiltinItselfLeaves) {
    const BuiltinCase& c = GetParam();
    auto run = [&](bool watched) {
        return RunInChild([&] {
            LoadEngineProgram(BuiltinCallProgram(c));
            if (watched) PR_AddHook(WatchNothing, PR_HOOK_CALL);
            PR_AddHook(ShowFatal, PR_HOOK_FATAL);
            PR_ExecuteProgram(progs.globals[GLOBAL_MAIN_FUNCTION].i);
            PrintRunLeft();
        });
    };
    const ChildResult direct = run(false);
    EXPECT_EQ(direct, run(true));
    // The descriptor took the direct entry's kind.
    LoadEngineProgram(BuiltinCallProgram(c));
    EXPECT_EQ(PR_CallDescriptorOf(progs.globals[kBuiltinRef].i)->kind, CALL_BUILTIN + builtin_direct[c.number].signature);
    EXPECT_NE(builtin_direct[c.number].signature, PR_SIGNATURE_NONE);
}

const std::string kLong(300, 'a');
const std::string kLonger(4000, 'b');
const float kNaN = std::nanf("");

INSTANTIATE_TEST_SUITE_P(
    EngineCalls, DirectBuiltinEntries,
    ::testing::Values(
        BuiltinCase{"floor", 16, {F(-1.5f)}}, BuiltinCase{"round_half", 15, {F(-2.5f)}},
        BuiltinCase{"sqrt_negative", 22, {F(-1.0f)}}, BuiltinCase{"fabs_minus_zero", 18, {F(-0.0f)}},
        BuiltinCase{"ceil_no_argument", 17, {}}, BuiltinCase{"pow", 28, {F(2.0f), F(0.5f)}},
        BuiltinCase{"bound_crossed", 27, {F(3.0f), F(1.0f), F(2.0f)}},
        BuiltinCase{"min_of_signed_zeros", 25, {F(0.0f), F(-0.0f)}},
        BuiltinCase{"min_with_nan", 25, {F(2.0f), F(kNaN), F(1.0f)}},
        BuiltinCase{"max_of_eight", 26, {F(1), F(8), F(3), F(8), F(-1), F(kNaN), F(7), F(2)}},
        BuiltinCase{"min_of_one_refused", 25, {F(1.0f)}}, BuiltinCase{"max_of_none_refused", 26, {}},
        BuiltinCase{"ftos_minus_zero", 9, {F(-0.0f)}}, BuiltinCase{"ftos_fraction", 9, {F(0.1f)}},
        BuiltinCase{"vtos", 10, {V(1.25f, -2.0f, 1e9f)}}, BuiltinCase{"strlen", 35, {T("four")}},
        BuiltinCase{"strlen_bad_reference", 35, {W(-7)}}, BuiltinCase{"stof_digits", 38, {T("1234567")}},
        BuiltinCase{"stof_exponent", 38, {T(" 1e3x")}}, BuiltinCase{"stof_bad_reference", 38, {W(0x3FFFFFFF)}},
        BuiltinCase{"stov", 39, {T("'1 -2.5 3'")}}, BuiltinCase{"stov_bad_reference", 39, {W(-1)}},
        BuiltinCase{"substring", 37, {T("hello"), F(1.0f), F(3.0f)}},
        BuiltinCase{"substring_bad_reference", 37, {W(-2), F(0.0f), F(1.0f)}},
        BuiltinCase{"strcat_of_none", 36, {}}, BuiltinCase{"strcat_of_one", 36, {T("one")}},
        BuiltinCase{"strcat_of_three", 36, {T("x"), T("-"), T("yz")}},
        BuiltinCase{"strcat_of_eight", 36, {T("1"), T("2"), T("3"), T("4"), T("5"), T("6"), T("7"), T("8")}},
        BuiltinCase{"strcat_rest_too_long", 36, {T("a"), T(kLong)}},
        BuiltinCase{"strcat_result_too_long", 36, {T(kLonger), T(kLong.substr(0, 200))}},
        BuiltinCase{"strcat_bad_later_reference", 36, {T("a"), T("b"), W(-3)}},
        BuiltinCase{"nextent_after_world", 19, {W(0)}}, BuiltinCase{"nextent_over_a_free_record", 19, {W(kRecord)}},
        BuiltinCase{"nextent_after_last", 19, {W(3 * kRecord)}},
        BuiltinCase{"nextent_after_minus_one", 19, {W(-kRecord)}},
        BuiltinCase{"nextent_below_the_pool", 19, {W(-2 * kRecord)}},
        BuiltinCase{"etos", 23, {W(3 * kRecord)}}, BuiltinCase{"spawn", 5, {}},
        BuiltinCase{"find", 7, {W(0), W(1), T("x")}}, BuiltinCase{"find_none", 7, {W(3 * kRecord), W(1), T("x")}},
        BuiltinCase{"find_bad_field", 7, {W(0), W(2), T("x")}},
        BuiltinCase{"find_bad_text", 7, {W(0), W(1), W(-5)}},
        BuiltinCase{"find_after_minus_one", 7, {W(-kRecord), W(1), T("x")}},
        BuiltinCase{"find_below_the_pool", 7, {W(-2 * kRecord), W(1), T("x")}}),
    CaseName());

}  // namespace
