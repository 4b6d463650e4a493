// exec/pr_jit.h: machine code for hot loops, made from their statements at run time, and the
// loop's two ways in (a heat count at backward branches, the call into the code).
#pragma once

#include <cstdint>

// Whether this build has the compiler: x86-64 hosts where the build found the
// code emission library and did not turn it off (PROGSVM_JIT in CMake).
#if defined(PROGSVM_JIT) && defined(__x86_64__)
#define PR_JIT 1
#else
#define PR_JIT 0
#endif

// The compiler's settings and figures. progsvm keeps the defaults; progstool
// clears [enabled] for --no-jit and for the runs a tool watches (tracing,
// the debugger, --lines, coverage, the profiler run on the interpreter).
struct PR_JitState {
    bool enabled;           // compiled code may run
    uint16_t threshold;     // backward branches to a statement before its loop is compiled, 1 to 65535
    bool three_operand;     // the code may use the processor's three-operand float forms (AVX) where it has them
    uint16_t* heat;         // per statement: branches left before the next look; null until the loop's first run
    int32_t compiled;       // loops compiled for the loaded program
    int32_t runs;           // entries into compiled code
    uint64_t unit_exit;     // PR_JitRunUnit's operands and result: (left << 32) | statement
    bool unhook;            // set by PR_JitRunUnit: the unit's loop is refused, its step into compiled code goes
};
extern PR_JitState pr_jit;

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

// Frees the code and the tables of the loaded program (a reset or a new load).
void PR_JitReset();
#else
inline void PR_JitReset() {}
#endif
