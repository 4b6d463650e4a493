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

constexpr int32_t MAX_CALL_DEPTH = 32;
constexpr int32_t LOCALS_STACK_WORDS = 2048;
#ifdef PROGSVM_FUZZ
constexpr int32_t RUNAWAY_LIMIT = 20000;  // the fuzz build stops endless inputs sooner
#else
constexpr int32_t RUNAWAY_LIMIT = 1000000;
#endif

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
// them is current for everything that reads it. locals_stack has
// PR_SMALL_FRAME_WORDS spare words behind its LOCALS_STACK_WORDS, so that a
// small frame is saved as one fixed copy.
extern FunctionRecord* current_function;  // compiled function whose statements run
extern int32_t current_statement;         // statement a run-time error report shows
extern int32_t call_depth;                // CallFrames in use
extern CallFrame call_stack[MAX_CALL_DEPTH];
extern int32_t locals_used;               // words in use in locals_stack
extern PR_Word locals_stack[LOCALS_STACK_WORDS + PR_SMALL_FRAME_WORDS];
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
    void (*break_builtin)();                      // the break builtin ran: in place of its message
    void (*read_interrupted)();                   // a read of input was interrupted by a signal; it is tried again
};
extern PR_Hooks pr_hooks;

// Returns the execution state to that of process start (fuzz and test builds).
void PR_ResetExecution();
