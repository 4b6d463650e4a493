// exec/exec.h: the statement loop, calls and returns, run-time errors,
// statement tracing and the profile report.
#pragma once

#include <cstdint>
#include <cstdio>

#include "progs/progs.h"

// Dispatch: computed goto where the compiler has it, the portable switch
// otherwise or when the build asks for it with PROGSVM_SWITCH_DISPATCH.
#if !defined(PROGSVM_SWITCH_DISPATCH) && (defined(__GNUC__) || defined(__clang__))
#define PR_COMPUTED_GOTO 1
#else
#define PR_COMPUTED_GOTO 0
#endif

// Whether the loop tests each op against the opcode count ("Bad opcode").
// The loader refuses every op above the last and nothing writes the
// statement table after loading, so the threaded release loop jumps through
// its table untested; the switch build (its default case) and builds
// without NDEBUG keep the test.
#if !PR_COMPUTED_GOTO || !defined(NDEBUG)
#define PR_LOOP_CHECKS_OPCODES 1
#else
#define PR_LOOP_CHECKS_OPCODES 0
#endif

// The limits of a run as progsvm has them; progstool may set others
// (PR_SetLimits).
constexpr int32_t MAX_CALL_DEPTH = 32;        // frames of the call stack
constexpr int32_t LOCALS_STACK_WORDS = 2048;  // words of the locals stack
#ifdef PROGSVM_FUZZ
constexpr int32_t RUNAWAY_LIMIT = 20000;  // the fuzz build stops endless inputs sooner
#else
constexpr int32_t RUNAWAY_LIMIT = 1000000;  // statements one invocation may start
#endif

// The largest limits a tool may set. The statement count stays a signed
// 32-bit count with room above it; the call stack's room is a power of two
// (the loop's test for a full stack needs it); the stacks' room is
// reserved memory that a run touches only as far as it reaches.
constexpr int32_t PR_STATEMENTS_LIMIT_MAX = 2000000000;
constexpr int32_t PR_NO_STATEMENT_LIMIT = -1;  // PR_Limits::statements: none
constexpr int32_t PR_CALL_DEPTH_MAX = 65536;
constexpr int32_t PR_LOCALS_WORDS_MAX = 1 << 20;
static_assert((PR_CALL_DEPTH_MAX & (PR_CALL_DEPTH_MAX - 1)) == 0 && MAX_CALL_DEPTH <= PR_CALL_DEPTH_MAX);

// The limits of the run: set once, before the program's first statement.
struct PR_Limits {
    int32_t statements;    // statements one invocation may start, 1 to the max, or PR_NO_STATEMENT_LIMIT
    int32_t call_depth;    // frames of the call stack, 1 to PR_CALL_DEPTH_MAX (the start function takes one)
    int32_t locals_words;  // words of the locals stack, 0 to PR_LOCALS_WORDS_MAX
};
constexpr PR_Limits PR_DEFAULT_LIMITS = {RUNAWAY_LIMIT, MAX_CALL_DEPTH, LOCALS_STACK_WORDS};
extern PR_Limits pr_limits;  // read here; written only through PR_SetLimits

// Sets the limits of the run to [limits] while no function is active
// (before the first run, or in a reset); a limit outside its range above,
// or a function active, ends the process through FatalError.
void PR_SetLimits(const PR_Limits& limits);

// One saved caller on the call stack.
struct CallFrame {
    const Statement* call;             // the CALL that made the frame: current_statement at the time
    const PR_CallDescriptor* caller;   // current_function's descriptor at the time; null for the outermost
};

// Execution state, shared by every invocation of PR_ExecuteProgram. While
// the loop runs it keeps current_function, call_depth and locals_used in
// locals, and current_statement and builtin_argc unwritten. A builtin finds
// current_function and builtin_argc written; the others are written when a
// run-time error report, a nested invocation or a call or return outside
// the loop looks at them, and when the invocation returns, so each of
// them is current for everything that reads it. call_stack holds
// pr_limits.call_depth frames; locals_stack has PR_SMALL_FRAME_WORDS spare
// words behind the pr_limits.locals_words in use, so that a small frame is
// saved as one fixed copy.
extern FunctionRecord* current_function;  // compiled function whose statements run
extern int32_t current_statement;         // statement a run-time error report shows
extern int32_t call_depth;                // CallFrames in use
extern CallFrame* call_stack;             // pr_limits.call_depth frames
extern int32_t locals_used;               // words in use in locals_stack
extern PR_Word locals_stack[PR_LOCALS_WORDS_MAX + PR_SMALL_FRAME_WORDS];
extern int trace_enabled;                 // print every statement before it runs
extern int32_t builtin_argc;              // argument count of the latest CALL of a builtin

// Runs function [fnum] until it returns; every failure ends the process.
void PR_ExecuteProgram(int32_t fnum);

// Enters compiled function [f]; returns the statement before its first.
int32_t PR_PushCall(FunctionRecord* f);

// Leaves the current function; returns the statement of the frame removed.
int32_t PR_PopCall();

// Reports an error of the compiled program and ends the process.
[[noreturn]] void PR_RuntimeError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints the stack trace, newest function first.
void PR_PrintCallStack();

// Writes call_depth, locals_used and current_statement where a builtin call
// left them to be written: for a tool that looks at the call state from a
// hook that a builtin can reach (the fatal exit).
void PR_WriteCallState();

// Prints [st] as one trace line.
void PR_TraceStatement(const Statement* st);

// Operand texts of the trace line, each in a static buffer of its own.
const char* PR_GlobalText(int32_t index);
const char* PR_GlobalNameText(int32_t index);

// Prints the functions charged the most statements and clears the counts.
void PR_ProfileReport();
// The same report written to [out].
void PR_ProfileReportTo(FILE* out);

// Hooks of the tools that watch a run (progstool debug, run --lines, run
// --coverage); all null in progsvm. While `statement` is set, an invocation
// runs an instance of the loop of its own that takes the slow path for every
// statement and calls the hook there; the instances progsvm runs have no
// test for it, so a run without hooks pays nothing for them.
struct PR_Hooks {
    void (*statement)(int32_t s);                 // before statement s runs; the call state is stored
    void (*trace_place)(const Statement* st);     // adds to a trace line before its newline
    void (*call_stack)();                         // prints the stack trace in place of the plain one
    void (*runtime_error)(const char* message);   // after a run-time error's report, before the fatal exit
};
extern PR_Hooks pr_hooks;

// Returns the execution state, the limits included, to that of process
// start (fuzz and test builds).
void PR_ResetExecution();
