// A recorded run's parts called directly: a saved state of the machine and
// its return, and the builtins that reach outside, logged on the recorded
// run and read back on a replay that touches nothing outside.
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "exec/pr_outside.h"
#include "exec/pr_record.h"
#include "exec/pr_state.h"
#include "support/case_names.h"
#include "support/process.h"
#include "test_builtins_fixture.h"

namespace {

class Record : public Builtins {
  protected:
    void TearDown() override {
        PR_ResetOutside();
        Builtins::TearDown();
    }
    float Open(const std::string& path, float mode) {
        SetParmInt(0, HeapText(path));
        SetParmFloat(1, mode);
        builtin_argc = 2;
        PF_FileOpen();
        return PF_Return()->f;
    }
    std::string ReadLine(float fd) {
        SetParmFloat(0, fd);
        builtin_argc = 1;
        PF_FileReadLine();
        return PF_Return()->i ? TextOf(PF_Return()->i) : "<0>";
    }
    void CallTexts(PF_Builtin b, const std::vector<std::string>& texts, int first = 0) {
        for (size_t i = 0; i < texts.size(); i++) SetParmInt(first + static_cast<int>(i), HeapText(texts[i]));
        builtin_argc = first + static_cast<int32_t>(texts.size());
        b();
    }
    // Saves the state now as a hook at statement 0 would.
    void Save(PR_SavedState* state, const PR_SavedState* previous = nullptr) {
        PR_SaveState(state, PR_RunPoint{0, 1, -1, 0}, previous);
    }
};

// --- lines read on the recorded run, read back without the file ---

struct ReplayCase {
    const char* name;
    std::string bytes;
    int reads;
};

class ReplayedLines : public Record, public ::testing::WithParamInterface<ReplayCase> {};

// The results and the byte held back behind a full piece come back from the
// log alone: the file is gone before the replay.
TEST_P(ReplayedLines, GiveTheRecordedResults) {
    const ReplayCase& c = GetParam();
    std::string path = TempPath(std::string("replay_") + c.name);
    WriteFile(path, c.bytes);
    pr_outside_mode = OUTSIDE_LOGGED;
    float fd = Open(path, 0);
    ASSERT_GE(fd, 3.0f);
    PR_SavedState before;
    Save(&before);
    std::vector<std::string> live;
    for (int i = 0; i < c.reads; i++) live.push_back(ReadLine(fd));
    PR_SavedState after;
    Save(&after);
    unlink(path.c_str());
    PR_RestoreState(before);
    pr_outside_mode = OUTSIDE_REPLAYED;
    for (int i = 0; i < c.reads; i++) EXPECT_EQ(ReadLine(fd), live[i]) << "read " << i;
    EXPECT_TRUE(PR_StateMatches(after));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayedLines,
    ::testing::Values(ReplayCase{"lines_and_the_end", "ab\r\ncd\nlast", 4},
                      ReplayCase{"a_byte_held_behind_a_full_piece", std::string(127, 'a') + "bc\n", 3},
                      ReplayCase{"an_empty_file", "", 2}),
    CaseName());

// Opening (emptying), writing, closing and commands reach nothing while
// replaying; the descriptor, the word, the environment value and the draws
// are those of the log.
TEST_F(Record, ReplayTouchesNothingOutside) {
    const std::string file = TempPath("replay_untouched");
    const std::string made = TempPath("replay_made_by_command");
    WriteFile(file, "kept");
    unlink(made.c_str());
    static const char value[] = "recorded value";
    PR_LogOutside(IN_OPEN, 7);
    PR_LogOutside(IN_WORD, 0, "word", 4);
    PR_LogOutside(IN_ENVIRONMENT, static_cast<int64_t>(reinterpret_cast<uintptr_t>(value)));
    PR_LogOutside(IN_DRAW, 32767);
    PR_LogOutside(IN_DRAW, 0);
    pr_outside_mode = OUTSIDE_REPLAYED;
    EXPECT_EQ(Open(file, 2), 7.0f);
    CallTexts(PF_FileWrite, {"more"}, 1);
    SetParmFloat(0, 7);
    builtin_argc = 1;
    PF_FileClose();
    CallTexts(PF_System, {"touch " + made});
    builtin_argc = 0;
    PF_ReadWord();
    EXPECT_EQ(TextOf(PF_Return()->i), "word");
    CallTexts(PF_GetEnv, {"HOME"});
    EXPECT_EQ(TextOf(PF_Return()->i), value);
    EXPECT_EQ(CallFloats(PF_Random, {}), 1.0f);
    EXPECT_EQ(CallFloats(PF_Random, {}), 0.0f);
    std::ifstream in(file);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "kept");
    EXPECT_FALSE(Exists(made));
    EXPECT_EQ(PR_OutsideLogOf().next, 5u);
}

// A replay that asks for something else than the log holds has left the
// recorded run: it ends instead of making an input up.
TEST_F(Record, ReplayPastTheLogEnds) {
    PR_LogOutside(IN_WORD, 0, "w", 1);
    pr_outside_mode = OUTSIDE_REPLAYED;
    EXPECT_EXIT_PRINTING(CallFloats(PF_Random, {}), 1, "the replay left the recorded run at input 0");
}

// What the recorded run read comes back on the replay in the order it came:
// an environment value (set and unset), a word of standard input and a
// draw, with nothing of the environment or input left to read then.
TEST_F(Record, RecordedInputsComeBackInOrder) {
    setenv("PROGSVM_RECORDED", "then", 1);
    unsetenv("PROGSVM_UNSET");
    pr_outside_mode = OUTSIDE_LOGGED;
    CallTexts(PF_GetEnv, {"PROGSVM_RECORDED"});
    EXPECT_EQ(TextOf(PF_Return()->i), "then");
    CallTexts(PF_GetEnv, {"PROGSVM_UNSET"});
    EXPECT_EQ(PF_Return()->i, 0);
    const float draw = CallFloats(PF_Random, {});
    EXPECT_EQ(PR_OutsidePosition(), 3u);
    setenv("PROGSVM_RECORDED", "now", 1);
    setenv("PROGSVM_UNSET", "set now", 1);
    PR_OutsideLogOf().next = 0;
    pr_outside_mode = OUTSIDE_REPLAYED;
    CallTexts(PF_GetEnv, {"PROGSVM_RECORDED"});
    EXPECT_EQ(TextOf(PF_Return()->i), "then");
    CallTexts(PF_GetEnv, {"PROGSVM_UNSET"});
    EXPECT_EQ(PF_Return()->i, 0);
    EXPECT_EQ(CallFloats(PF_Random, {}), draw);
    EXPECT_EQ(PR_OutsidePosition(), 3u);
    unsetenv("PROGSVM_RECORDED");
    unsetenv("PROGSVM_UNSET");
}

// Entries before a position are forgotten, their bytes with them; the
// numbers of those kept do not move, also once the front is removed in
// bulk, and a replay from a kept number reads that entry.
TEST_F(Record, DroppedEntriesLeaveTheNumbersOfThoseKept) {
    const std::string long_word(40, 'w');
    for (int i = 0; i < 3000; i++) {
        std::string word = i == 2000 ? long_word : std::to_string(i);
        PR_LogOutside(IN_WORD, i, word.data(), word.size());
    }
    PR_OutsideLog& log = PR_OutsideLogOf();
    const size_t all = log.bytes;
    EXPECT_EQ(all, 3000 * sizeof(PR_OutsideEntry) + long_word.size() + 1);
    PR_DropOutsideBefore(10);
    EXPECT_EQ(log.base, 10u);
    EXPECT_EQ(log.bytes, all - 10 * sizeof(PR_OutsideEntry));
    EXPECT_EQ(log.entries.size(), 3000u);  // a short front stays until it is worth moving
    PR_DropOutsideBefore(2001);
    EXPECT_EQ(log.base, 2001u);
    EXPECT_EQ(log.first, 0u);
    EXPECT_EQ(log.entries.size(), 999u);
    EXPECT_EQ(log.bytes, 999 * sizeof(PR_OutsideEntry));
    EXPECT_EQ(PR_OutsidePosition(), 3000u);
    PR_DropOutsideBefore(5000);  // past the end: all go, the count stops there
    EXPECT_EQ(log.base, 3000u);
    EXPECT_EQ(log.bytes, 0u);
    EXPECT_EQ(PR_OutsidePosition(), 3000u);

    PR_ResetOutside();
    for (int i = 0; i < 2100; i++) PR_LogOutside(IN_DRAW, i);
    PR_DropOutsideBefore(1500);
    log.next = 1500;
    pr_outside_mode = OUTSIDE_REPLAYED;
    EXPECT_EQ(PR_ReplayOutside(IN_DRAW).value, 1500);
    EXPECT_EQ(PR_OutsidePosition(), 1501u);
    log.next = 1499;  // before what is kept: not made up
    EXPECT_EXIT_PRINTING(PR_ReplayOutside(IN_DRAW), 1, "the replay left the recorded run at input 1499");
}

// --- saved states ---

// Everything a statement reads comes back: the global store, the pool and
// its count, the stacks and the call state, the shared buffers, and the
// run-time texts under their numbers (one freed since is live again, one
// made since is dead).
TEST_F(Record, RestorePutsEveryPartBack) {
    int32_t kept = HeapText("kept");
    int32_t freed = HeapText("freed later");
    progs.globals[GLOBAL_PARM(0)].f = 1.5f;
    ED_Alloc();
    call_depth = 1;
    call_stack[0] = {progs.statements, nullptr};
    locals_used = 2;
    locals_stack[1].f = 9;
    snprintf(temp_text_buffer, TEMP_TEXT_SIZE, "temp");
    PR_SavedState state;
    Save(&state);
    EXPECT_TRUE(PR_StateMatches(state));

    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"global", [] { progs.globals[GLOBAL_PARM(0)].f = 2; }},
        {"pool", [] { ED_Fields(EDICT_NUM(1))[BF_HEALTH].f = 3; }},
        {"entity count", [] { ED_Alloc(); }},
        {"locals", [] { locals_stack[1].f = 4; }},
        {"locals used", [] { locals_used = 1; }},
        {"depth", [] { call_depth = 0; }},
        {"buffer", [] { temp_text_buffer[0] = 'T'; }},
        {"text freed", [&] { free(PR_ReleaseHeapText(freed)); }},
        {"text made", [] { HeapText("new"); }},
        {"join cut", [] { join_text_truncated = true; }},
        {"held byte", [] { PF_SetHeldBytes({{5, 'x'}}); }},
    };
    for (const Change& c : changes) {
        c.make();
        EXPECT_FALSE(PR_StateMatches(state)) << c.what;
        PR_RestoreState(state);
        EXPECT_TRUE(PR_StateMatches(state)) << c.what;
    }
    EXPECT_EQ(TextOf(kept), "kept");
    EXPECT_EQ(TextOf(freed), "freed later");
    EXPECT_EQ(PR_HeapTextBytes(), strlen("kept") + 1 + strlen("freed later") + 1);
    call_depth = locals_used = 0;
}

// An environment value among the run-time texts comes back as the same
// value, not as a copy, next to a heap text, and asking for it again gives
// the number it had.
TEST_F(Record, RestoreKeepsEnvironmentTexts) {
    setenv("PROGSVM_SAVED", "saved value", 1);
    CallTexts(PF_GetEnv, {"PROGSVM_SAVED"});
    const int32_t env = PF_Return()->i;
    const int32_t heap = HeapText("heap");
    PR_SavedState state;
    Save(&state);
    PR_ResetRuntimeTexts();
    PR_RestoreState(state);
    EXPECT_EQ(PR_StringKind(env), TEXT_ENVIRONMENT);
    EXPECT_EQ(PR_RuntimeText(env), getenv("PROGSVM_SAVED"));
    EXPECT_EQ(TextOf(heap), "heap");
    EXPECT_TRUE(PR_StateMatches(state));
    CallTexts(PF_GetEnv, {"PROGSVM_SAVED"});  // the same value keeps its one number
    EXPECT_EQ(PF_Return()->i, env);
    unsetenv("PROGSVM_SAVED");
}

// A state saved after another shares the pages that did not change and the
// copies of texts both hold.
TEST_F(Record, StatesShareWhatDidNotChange) {
    HeapText("a text both hold");
    PR_SavedState first, second;
    Save(&first);
    const size_t pages = pr_saved_page_bytes, texts = pr_saved_text_bytes;
    progs.globals[GLOBAL_PARM(0)].f = 7;
    Save(&second, &first);
    EXPECT_GT(pr_saved_page_bytes, pages);
    EXPECT_LE(pr_saved_page_bytes - pages, 4200u);  // one page of the global store
    EXPECT_EQ(pr_saved_text_bytes, texts);
    PR_RestoreState(first);
    EXPECT_NE(progs.globals[GLOBAL_PARM(0)].f, 7.0f);
}

}  // namespace
