// exec/pr_state.h: the engine's own call state, for exec/ and its white-box tests only;
// builtins and tools read it through PR_CallDepth, PR_CurrentStatement and the rest (exec/exec.h).
#pragma once

#include "exec/exec.h"

// While the loop runs it keeps call_depth and locals_used in locals, and
// current_statement unwritten; a builtin call leaves them to be written when
// something looks (the functions of exec/exec.h, a run-time error report, a
// nested invocation, a call or return outside the loop), and the invocation
// writes them when it returns. call_stack holds pr_limits.call_depth frames;
// locals_stack has PR_FRAME_COPY_SPARE_WORDS spare words behind the
// pr_limits.locals_words in use, so that a frame of up to 64 words is saved
// as one fixed copy.
extern int32_t current_statement;  // statement a run-time error report shows
extern int32_t call_depth;         // CallFrames in use
extern CallFrame call_stack[PR_CALL_DEPTH_MAX];  // pr_limits.call_depth frames in use
extern int32_t locals_used;        // words in use in locals_stack
extern PR_Word locals_stack[PR_LOCALS_WORDS_MAX + PR_FRAME_COPY_SPARE_WORDS];

// The program's message of the run-time error whose fatal exit is under
// way, for the fatal event of the hooks (exec/pr_hooks.cpp); null otherwise.
extern const char* pending_run_error;
