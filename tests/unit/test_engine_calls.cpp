// Entering and leaving compiled functions over many frame and parameter
// shapes: the callee finds its parameters packed as the reference model
// below packs them, word by word in ascending order, and every frame word
// is back after the return.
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

}  // namespace
