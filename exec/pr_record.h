// exec/pr_record.h: a saved state of the machine between two statements, for
// a tool that replays a recorded run, and its return.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <string>

#include "exec/exec.h"
#include "progs/pr_strings.h"

// The run-time texts from REF_FIXED_END on as a saved state holds them:
// the count of numbers given, and each live text. Heap copies never
// change, so two states share the copy of a text that both hold.
struct PR_SavedText {
    int32_t number;                            // the text's reference
    PR_TextKind kind;
    std::shared_ptr<const std::string> copy;   // TEXT_HEAP and TEXT_COPIED: the bytes
    const char* environment;                   // TEXT_ENVIRONMENT: the value
};
struct PR_SavedTexts {
    size_t count = 0;                 // numbers given, the fixed ones included
    std::vector<PR_SavedText> live;   // in number order
};
// Bytes of the copies that saved states hold, each counted once.
extern size_t pr_saved_text_bytes;

// A copy of a store in pages of PR_PAGE_BYTES; a page equal to the one a
// state saved before holds is shared with it, so a state costs about the
// pages that changed since the one before.
constexpr size_t PR_PAGE_BYTES = 4096;
struct PR_Page;
struct PR_PagedCopy {
    std::vector<std::shared_ptr<const PR_Page>> pages;
    size_t size = 0;  // bytes of the store
};

// Everything a statement can read, as it was before statement
// point.statement ran: the global store, the entity pool and its count,
// the call and locals stacks, the call state, the run-time texts and the
// texts of the shared buffers, the builtins' bytes held back by file
// reads, and the count toward the runaway limit (in [point]). What came
// from outside is not here: the log (exec/pr_outside.h) holds it from
// [outside] on.
struct PR_SavedState {
    PR_RunPoint point;
    PR_PagedCopy globals;
    PR_PagedCopy pool;
    PR_PagedCopy locals;                     // the locals_used words in use
    std::vector<CallFrame> frames;           // call_depth frames and the latest one removed
    FunctionRecord* function;                // current_function
    int32_t depth;                           // call_depth
    int32_t locals_used;
    int32_t statement;                       // current_statement
    int32_t argc;                            // builtin_argc
    int32_t entities;                        // num_edicts
    PR_PagedCopy buffers;                    // the shared text buffers and the argument text
    bool join_truncated;
    PR_SavedTexts texts;
    std::vector<std::pair<int, unsigned char>> held;
    size_t outside;                          // the number of the next entry of the log
};

// Bytes of the pages that saved states hold, each counted once.
extern size_t pr_saved_page_bytes;

// Saves the state now into [state] at [point] (inside the statement hook);
// [previous], the state saved last or null, lends its equal pages.
void PR_SaveState(PR_SavedState* state, const PR_RunPoint& point, const PR_SavedState* previous);

// Puts the machine back into [state]; PR_ResumeExecution(state.point) then
// goes on from there.
void PR_RestoreState(const PR_SavedState& state);

// Bytes [state] holds besides the shared pages and text copies.
size_t PR_SavedStateOwnBytes(const PR_SavedState& state);

// True when the machine's state now is that of [state]: the check of a
// replay (fuzz and test builds).
bool PR_StateMatches(const PR_SavedState& state);
