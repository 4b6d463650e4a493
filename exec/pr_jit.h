// exec/pr_jit.h: machine code for hot loops and hot functions, made from their statements at
// run time, and the loop's ways in (heat counts at backward branches and at calls, the calls into the code).
#pragma once

#include <cstdint>

#include "exec/exec.h"

// Whether this build has the compiler: x86-64 hosts where the build found the
// code emission library and did not turn it off (PROGSVM_JIT in CMake).
#if defined(PROGSVM_JIT) && defined(__x86_64__)
#define PR_JIT 1
#else
#define PR_JIT 0
#endif

// Whether the compiler also takes hot functions, their calls and returns
// (PROGSVM_JIT_FUNCTIONS in CMake, on by default).
#if PR_JIT && defined(PROGSVM_JIT_FUNCTIONS)
#define PR_JIT_FUNCTIONS 1
#else
#define PR_JIT_FUNCTIONS 0
#endif

// The compiler's settings and figures. progsvm keeps the defaults; progstool
// clears [enabled] for --no-jit and for the runs a tool watches (tracing,
// the debugger, --lines, coverage, the profiler run on the interpreter).
struct PR_JitState {
    bool enabled;           // compiled code may run
    uint16_t threshold;     // rounds of a loop before it is compiled (branches back in the switch build), 1 to 65535
    bool three_operand;     // the code may use the processor's three-operand float forms (AVX) where it has them
    uint16_t* heat;         // per statement: branches left before the next look; null until the loop's first run
    int32_t compiled;       // loops compiled for the loaded program
    int32_t runs;           // entries into compiled code from the interpreter
    uint64_t unit_exit;     // PR_JitRunUnit's operands and result: (left << 32) | statement
    bool unhook;            // set by PR_JitRunUnit: the unit's loop is refused, its step into compiled code goes
    int32_t functions;      // functions compiled for the loaded program
};
extern PR_JitState pr_jit;

// The latest CALL that a compiled loop ran itself (a builtin's direct
// entry), and the count left once it had started; null when none ran. The
// interpreter takes it over when the loop's code returns: the profile
// charged up to that count, the CALL noted as the latest, the note cleared.
struct PR_JitLoopCall {
    const Statement* call;
    int32_t left;
};
extern PR_JitLoopCall pr_jit_loop_call;

constexpr uint16_t PR_JIT_DEFAULT_THRESHOLD = 1000;

#if PR_JIT
// Makes the heat table for the loaded program (every count at the threshold).
void PR_JitPrepare();

// The backward branch at statement [last] reached statement [target] with
// [left] statements to start before the slow path (exec/pr_exec.cpp's
// down-counter) and the target's heat count at 0: compiles the loop from
// [target] to [last] once it is hot and runs it. Returns, packed as (left << 32) | statement, where the
// interpreter goes on: the first statement not run in compiled code, not yet
// counted, with the count left; [target] and [left] themselves when no code ran.
uint64_t PR_JitRun(int32_t target, int32_t last, int32_t left);

// Whether the [length] statements from [unit] (one, or a fused pair) end
// with a backward branch: that branch's statement, else -1.
int32_t PR_JitLoopEnd(int32_t unit, int32_t length);

// The handler instance's way in: the statements from a unit (one, or a
// fused pair) end with the backward branch of a loop (PR_JitLoopEnd), and
// the unit's heat count has reached 0. pr_jit.unit_exit holds the unit and
// the statements left before the slow path, the unit's first among them,
// packed as PR_JitRun returns them. Compiles the loop from the branch's
// target to the branch once it is hot and runs it from the unit; leaves in
// pr_jit.unit_exit where the interpreter goes on, the same pack when no
// code ran, and sets pr_jit.unhook when the loop will never run compiled
// from there. No arguments and no result: the loop that calls it keeps
// more of its state in registers so.
void PR_JitRunUnit();

// The call state that a compiled function shares with the loop that
// entered it: the loop's own (exec/pr_exec.cpp) handed over, changed by
// the calls and returns that the compiled code makes, and taken back.
struct PR_JitCall {
    const PR_CallDescriptor* function;  // the running function
    CallFrame* frame;                   // call_stack + call_depth
    PR_Word* locals;                    // locals_stack + locals_used
    int32_t profile_left;               // the count at the latest CALL (the loop's profile mark)
    int trace;                          // trace_enabled when the loop set its limit
    const Statement* resume;            // where the loop goes on, not yet counted
    const Statement* last_call;         // the latest CALL the compiled code ran, or null
    const CallFrame* call_stack_end;    // call_stack + pr_limits.call_depth
    uintptr_t locals_end;               // the address of the locals stack's end
    uintptr_t stack_floor;              // the lowest machine stack address a compiled call may start at (set on entry)
};

#if PR_JIT_FUNCTIONS
// The loop has just entered function [call.function] (its frame saved, its
// parameters moved) with [left] statements to start before the slow path,
// and its heat count reached 0: compiles the function once, runs it as
// machine code, and returns the count left; the loop goes on at
// call.resume with the call state of [call]. Calls from compiled code to
// compiled functions stay in machine code; the rest of the function runs
// in the interpreter once the code meets what it does not take. With no
// code run, call.resume is left as it was (the function's first statement).
int32_t PR_JitEnterFunction(PR_JitCall& call, int32_t left);

// Whether the loop may enter the code of compiled function [d]: only a
// function that calls or loops, since an entry by the loop costs more than
// a few statements (its callers' code calls the others).
bool PR_JitMayEnter(const PR_CallDescriptor& d);
#endif

// Frees the code and the tables of the loaded program (a reset or a new load).
void PR_JitReset();
#else
inline void PR_JitReset() {}
#endif
