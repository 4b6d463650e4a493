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
// 32-bit count with room above it; the two stacks are reserved at their
// largest (1 MiB and 4 MiB), and a run touches them only as far as it reaches.
constexpr int32_t PR_STATEMENTS_LIMIT_MAX = 2000000000;
constexpr int32_t PR_NO_STATEMENT_LIMIT = -1;  // PR_Limits::statements: none
constexpr int32_t PR_CALL_DEPTH_MAX = 65536;
constexpr int32_t PR_LOCALS_WORDS_MAX = 1 << 20;
static_assert(MAX_CALL_DEPTH <= PR_CALL_DEPTH_MAX && LOCALS_STACK_WORDS <= PR_LOCALS_WORDS_MAX);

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

// Execution state, shared by every invocation of PR_ExecuteProgram. The
// rest of the call state (the statement shown, the call stack and the
// locals stack) is the engine's own (exec/pr_state.h); builtins and tools
// read it through the functions below. A builtin finds current_function
// and builtin_argc written; a direct entry of one (builtins/builtins.h)
// reads neither, and a CALL of it writes neither.
extern FunctionRecord* current_function;  // compiled function whose statements run
extern int trace_enabled;                 // print every statement before it runs
extern int32_t builtin_argc;              // argument count of the latest CALL of a builtin run by its general entry

// The call state as a builtin, a hook or a tool sees it. Each function
// first writes what the latest builtin call left to be written, so what it
// returns is current wherever it is called.
// The CallFrames in use.
int32_t PR_CallDepth();
// The statement a run-time error report shows: the running one, or the
// latest CALL once an invocation has ended.
int32_t PR_CurrentStatement();
// The words in use on the locals stack.
int32_t PR_LocalsUsed();
// Frame [i] of the call stack, 0 the oldest; frames from PR_CallDepth() on
// hold the latest ones removed, and outside 0 to pr_limits.call_depth - 1 both
// fields are null. The frame that a running invocation's entry pushed has
// a null call: no CALL of the statement table made it.
CallFrame PR_CallFrameAt(int32_t i);

// Runs function [fnum] until it returns; every failure ends the process.
void PR_ExecuteProgram(int32_t fnum);

// Enters compiled function [f]; returns the statement before its first.
int32_t PR_PushCall(FunctionRecord* f);

// Leaves the current function; returns the statement of the frame removed.
int32_t PR_PopCall();

// Where frame [frame] (0 the running function, 1 its caller, and so on)
// sees global word [word], by the engine's save convention: each entry
// saves the caller's values of the words of the entered function's frame
// on the locals stack, so the oldest activation newer than [frame] whose
// frame covers the word holds its value. Returns that slot, or null when
// the word is the global store's own: no newer activation covers it, or
// the saved frames do not add up to the words in use.
PR_Word* PR_SavedWord(int32_t frame, int32_t word);

// Reports an error of the compiled program and ends the process.
[[noreturn]] void PR_RuntimeError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints the stack trace, newest function first.
void PR_PrintCallStack();

// Prints [st] as one trace line.
void PR_TraceStatement(const Statement* st);

// Operand texts of the trace line, each in a static buffer of its own.
const char* PR_GlobalText(int32_t index);
const char* PR_GlobalNameText(int32_t index);

// Prints the functions charged the most statements and clears the counts.
void PR_ProfileReport();
// The same report written to [out].
void PR_ProfileReportTo(FILE* out);

// The events a tool's hook watches, one bit each of its mask.
enum PR_HookEvent : unsigned {
    PR_HOOK_CALL = 1u << 0,       // a function entered: a compiled one before its first statement, a builtin before it runs
    PR_HOOK_RETURN = 1u << 1,     // a function left: a compiled one at its RETURN or DONE, a builtin once it has run
    PR_HOOK_STATEMENT = 1u << 2,  // a statement about to run
    PR_HOOK_FATAL = 1u << 3,      // a fatal error: after its Error: line, before the process ends
};
// The events that only the watched instance of the loop reports.
constexpr unsigned PR_HOOK_RUN_EVENTS = PR_HOOK_CALL | PR_HOOK_RETURN | PR_HOOK_STATEMENT;

// What a hook is told; the call state is stored (PR_CallDepth and the rest
// read it current). current_function is the compiled function running: at
// the CALL of a compiled function the one entered, at its RETURN the one
// leaving; a builtin's CALL and RETURN find its caller there.
struct PR_HookInfo {
    PR_HookEvent event;
    int32_t statement;       // the statement about to run, the CALL (-1 for an invocation's entry), the RETURN or DONE
    int32_t function;        // CALL, RETURN: the number of the function entered or left; else -1
    const char* message;     // FATAL: the message of the Error: line; else null
    const char* run_error;   // FATAL after a run-time error: the program's message; else null
};
using PR_HookFunction = void (*)(const PR_HookInfo& info);
constexpr int PR_HOOK_SLOTS = 4;  // tools watching one run at once

// Hooks of the tools that watch a run (progstool debug, run --lines, run
// --coverage, profile); all unset in progsvm. Several tools watch at once,
// each called in the order it was added for the events of its mask. While
// any hook wants a run event, an invocation runs an instance of the loop of
// its own that takes the slow path for every statement and reports them
// there; the instances progsvm runs have no test for them, so a run
// without hooks pays nothing.
struct PR_Hooks {
    struct Watch {
        PR_HookFunction function;  // null for a free slot
        unsigned mask;             // PR_HookEvent bits
    } watches[PR_HOOK_SLOTS];
    unsigned mask;                                // the union of the watches' masks
    PR_HookFunction statement_hook;               // the one hook for statements, or PR_CallHooks for several
    void (*trace_place)(const Statement* st);     // adds to a trace line before its newline
    void (*call_stack)();                         // prints the stack trace in place of the plain one
    void (*runtime_error)(const char* message);   // after a run-time error's report, before the fatal exit
    void (*break_builtin)();                      // the break builtin ran: in place of its message
    void (*read_interrupted)();                   // a read, open or write that waits was interrupted by a signal; it is tried again
};
extern PR_Hooks pr_hooks;

// Adds [hook] for the events of [mask] behind those there; a hook added
// again keeps its place and takes the new mask. More than PR_HOOK_SLOTS
// hooks is our bug.
void PR_AddHook(PR_HookFunction hook, unsigned mask);
// Removes [hook]; the others keep their order. Safe from inside a hook.
void PR_RemoveHook(PR_HookFunction hook);
// Calls every hook whose mask has [info]'s event, in the order added.
void PR_CallHooks(const PR_HookInfo& info);

// A run between two statements as the statement hook sees it: with the
// machine's state saved beside it (exec/pr_record.h), enough to go on from
// there later. Statement indexes; -1 for none.
struct PR_RunPoint {
    int32_t statement;   // the statement about to run
    int32_t started;     // statements the invocation has started, this one included
    int32_t entry_call;  // the CALL that the entry frame returns to
    int trace;           // trace_enabled
};

// Inside the statement hook, for statement [s]: the point of the run.
PR_RunPoint PR_HookRunPoint(int32_t s);

// Goes on with the outermost invocation from [point], once its call state,
// global store and the rest are put back as they were there; runs until
// the invocation returns, as PR_ExecuteProgram does. Only under a
// statement hook (a tool that replays a recorded run).
void PR_ResumeExecution(const PR_RunPoint& point);

// Returns the execution state, the limits included, to that of process
// start (fuzz and test builds).
void PR_ResetExecution();
