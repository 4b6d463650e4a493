// exec/pr_exec.cpp: the statement loop of PR_ExecuteProgram with every
// instruction, entering and leaving compiled functions, and the run-time error report.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "builtins/builtins.h"
#include "entity/edict.h"
#include "exec/exec.h"
#include "exec/pr_check.h"
#include "exec/pr_jit.h"
#include "exec/pr_ops.h"
#include "exec/pr_pairs.h"
#include "exec/pr_state.h"
#include "host/host.h"
#include "host/host_assert.h"
#include "progs/pr_calls.h"
#include "progs/pr_strings.h"

FunctionRecord* current_function;
int32_t current_statement;
int32_t call_depth;
CallFrame call_stack[PR_CALL_DEPTH_MAX];  // only the pr_limits.call_depth frames in use are touched
int32_t locals_used;
PR_Word locals_stack[PR_LOCALS_WORDS_MAX + PR_FRAME_COPY_SPARE_WORDS];
PR_Limits pr_limits = PR_DEFAULT_LIMITS;
int trace_enabled;
int32_t builtin_argc;

namespace {

// x mod d for the free flag test of the pointer stores, without a division
// per store: the multiplier M = 2^64 / d rounded up gives exact remainders
// for every 32-bit x (Lemire's method).
struct Modulus {
    uint32_t d;
    uint64_t m;
};
inline Modulus MakeModulus(uint32_t d) { return {d, ~static_cast<uint64_t>(0) / d + 1}; }
inline uint32_t Remainder(const Modulus& mod, uint32_t x) {
#ifdef __SIZEOF_INT128__
    uint64_t low = mod.m * x;
    return static_cast<uint32_t>((static_cast<unsigned __int128>(low) * mod.d) >> 64);
#else
    return x % mod.d;
#endif
}

// Copies [n] words from [from] to [to], two runs that never overlap: frames
// of up to 8 words by a jump into an unrolled run, longer ones by the library.
inline __attribute__((always_inline)) void CopyFrameWords(PR_Word* to, const PR_Word* from, int32_t n) {
    switch (n) {
    case 8: to[7] = from[7]; [[fallthrough]];
    case 7: to[6] = from[6]; [[fallthrough]];
    case 6: to[5] = from[5]; [[fallthrough]];
    case 5: to[4] = from[4]; [[fallthrough]];
    case 4: to[3] = from[3]; [[fallthrough]];
    case 3: to[2] = from[2]; [[fallthrough]];
    case 2: to[1] = from[1]; [[fallthrough]];
    case 1: to[0] = from[0]; [[fallthrough]];
    case 0: break;
    default: memcpy(to, from, static_cast<size_t>(n) * sizeof(PR_Word));
    }
}

// The call state that entering and leaving a function changes, as the loop
// keeps it: the running function's descriptor and the tops of the two
// stacks. It is written back (StoreCallState) before a run-time error
// report and at the end of the invocation; a builtin finds the running
// function written and the rest kept for it (BuiltinCall below).
struct CallState {
    const PR_CallDescriptor* function;  // current_function's descriptor
    CallFrame* frame;                   // call_stack + call_depth
    PR_Word* locals;                    // locals_stack + locals_used
};
inline const PR_CallDescriptor* DescriptorOf(const FunctionRecord* f) {
    return f ? PR_CallDescriptorOf(PR_FunctionIndex(f)) : nullptr;
}
inline CallState LoadCallState() {
    return {DescriptorOf(current_function), call_stack + call_depth, locals_stack + locals_used};
}
inline void StoreStacks(const CallState& state) {
    call_depth = static_cast<int32_t>(state.frame - call_stack);
    locals_used = static_cast<int32_t>(state.locals - locals_stack);
}

// A builtin that the loop calls (by its general entry, call_BUILTIN) finds
// current_function and builtin_argc written and the rest of the call state
// as the loop left it: the tops of
// the two stacks and the CALL, kept here. call_depth, locals_used and
// current_statement are written from them (WriteBuiltinCallState) only when
// something looks: a run-time error report, a nested invocation, a call or
// return outside the loop. [call] is null when nothing is left to write.
struct BuiltinCall {
    const Statement* call;
    const CallFrame* frame;
    const PR_Word* locals;
};
BuiltinCall builtin_call;

// Writes what the latest builtin call left unwritten.
void WriteBuiltinCallState() {
    if (!builtin_call.call) return;
    call_depth = static_cast<int32_t>(builtin_call.frame - call_stack);
    locals_used = static_cast<int32_t>(builtin_call.locals - locals_stack);
    current_statement = static_cast<int32_t>(builtin_call.call - progs.statements);
    builtin_call.call = nullptr;
}

// Writes the loop's call state [state] back to the globals. Out of line and
// given a copy: the loop then holds neither the stacks' bases nor the
// state's address for it, so its registers serve the statements.
[[gnu::noinline, gnu::cold]] void StoreCallState(CallState state) {
    current_function = state.function ? state.function->record : nullptr;
    StoreStacks(state);
}

inline bool CallStackFull(const CallFrame* top);

// Enters compiled function [d] from [state] at the CALL [call], the general
// way that serves every record: saves the caller on the call stack and the
// function's frame words on the locals stack, then packs the arguments from
// their three-word slots into the frame, word by word in ascending order.
// The frame is pushed before either limit is tested, so a refused call is
// reported with it in place. Returns the statement before d's first.
int32_t EnterFunction(CallState& state, PR_Word* const g, const Statement* call, const PR_CallDescriptor* d) {
    *state.frame++ = {call, state.function};
    if (CallStackFull(state.frame)) [[unlikely]] {
        StoreCallState(state);
        PR_RuntimeError("stack overflow");
    }

    // The record's fields are read once: stores into the global store may
    // alias anything as far as the compiler knows.
    const FunctionRecord* f = d->record;
    const int32_t n = f->frame_words;
    const int32_t start = f->frame_start;
    const int32_t params = f->param_count;
    uint8_t param_words[8];
    memcpy(param_words, f->param_words, sizeof param_words);
    if (n > locals_stack + pr_limits.locals_words - state.locals) [[unlikely]] {
        StoreCallState(state);
        PR_RuntimeError("PR_ExecuteProgram: locals stack overflow\n");
    }

    CopyFrameWords(state.locals, g + start, n);
    state.locals += n;

    PR_Word* o = g + start;
    for (int32_t i = 0; i < params; i++) {
        const PR_Word* slot = g + GLOBAL_PARM(i);
        for (int32_t j = 0; j < param_words[i]; j++) *o++ = slot[j];
    }

    state.function = d;
    return f->entry_statement - 1;
}

// Copies the [bytes] bytes (whole words) of a saved frame from [from] back
// to [to] by the descriptor's restore class [restore]: two overlapping
// copies of a fixed size cover every size of a class, so no word outside
// the frame is written.
inline __attribute__((always_inline)) void RestoreFrameWords(PR_Word* to, const PR_Word* from, int32_t bytes,
                                                               uint8_t restore) {
    char* const t = reinterpret_cast<char*>(to);
    const char* const f = reinterpret_cast<const char*>(from);
    switch (restore) {
    case RESTORE_NONE: break;
    case RESTORE_ONE: memcpy(t, f, 4); break;
    case RESTORE_TWO_TO_THREE:
        memcpy(t, f, 8);
        memcpy(t + bytes - 8, f + bytes - 8, 8);
        break;
    case RESTORE_FOUR_TO_EIGHT:
        memcpy(t, f, 16);
        memcpy(t + bytes - 16, f + bytes - 16, 16);
        break;
    case RESTORE_9_TO_12:
        memcpy(t, f, 32);
        memcpy(t + bytes - 16, f + bytes - 16, 16);
        break;
    case RESTORE_13_TO_16:
        memcpy(t, f, 32);
        memcpy(t + bytes - 32, f + bytes - 32, 32);
        break;
    case RESTORE_17_TO_32:
        memcpy(t, f, 64);
        memcpy(t + bytes - 64, f + bytes - 64, 64);
        break;
    case RESTORE_33_TO_64:
        memcpy(t, f, 128);
        memcpy(t + bytes - 128, f + bytes - 128, 128);
        break;
    default: memcpy(t, f, static_cast<size_t>(bytes));
    }
}

// The loop's state that it keeps in memory, so that its registers serve
// the call state. Per invocation (a nested invocation puts back those of the
// invocation around it when it returns): the call frame whose removal ends
// it, its statement limit, its profile mark, the tracing its limit was set
// for. Per loaded program: the size of the function table and the bounds of
// the fast entity field test.
struct LoopMemory {
    CallFrame* entry_frame;   // the frame whose removal ends the invocation
    int32_t limit;            // statements the invocation starts before the slow path
    int32_t profile_left;     // left at the latest CALL (statements_run then: limit - profile_left)
    int trace;                // trace_enabled when limit was set
    uint32_t function_count;  // size of the function table
    uint32_t last_record;     // byte offset of the pool's last record
    uint32_t field_words;     // field words of a record
    uint32_t vector_fields;   // the first field that leaves no room for a vector
    uintptr_t locals_end;     // address of the locals stack's end (its spare words follow)
    const CallFrame* call_stack_end;  // call_stack + pr_limits.call_depth
};
LoopMemory loop = {nullptr, 0, 0, 0, 0, 0, 0, 0, reinterpret_cast<uintptr_t>(locals_stack + LOCALS_STACK_WORDS),
                   call_stack + MAX_CALL_DEPTH};

// What the watched instance leaves for its statement hook to read, and
// what PR_ResumeExecution hands to the instance it starts: the loop's own
// locals that a run point holds (PR_HookRunPoint).
struct WatchedPlace {
    int32_t left;                         // the count before the hook: statements started = limit - left
    int32_t limit;                        // the invocation's loop.limit
    const Statement* entry_call;          // what the entry frame's CALL is put back to
    int32_t resume_started;               // PR_ResumeExecution: statements the invocation had started
};
WatchedPlace watched;

// True when [top], the call stack's top after a push, is its end: one
// comparison with an address in memory, as cheap as a test of the address's
// low bits and good for a stack of any depth.
inline bool CallStackFull(const CallFrame* top) { return top == loop.call_stack_end; }

// [p] moved on by [bytes] bytes, a whole number of words.
inline PR_Word* BytesOn(PR_Word* p, int32_t bytes) {
    return reinterpret_cast<PR_Word*>(reinterpret_cast<char*>(p) + bytes);
}

// [p] moved back by [bytes] bytes, a whole number of words.
inline PR_Word* BytesBack(PR_Word* p, int32_t bytes) {
    return reinterpret_cast<PR_Word*>(reinterpret_cast<char*>(p) - bytes);
}

// The pool byte of field [f] of the entity at byte [e].
inline uint32_t FieldAt(int32_t e, int32_t f) {
    return static_cast<uint32_t>(e) + 4 + 4 * static_cast<uint32_t>(f);
}

// The op of the statement that ends the invocation: the dispatch table's
// last entry, behind the ops, the call kinds and the restore classes.
constexpr uint16_t OP_END_OF_INVOCATION = static_cast<uint16_t>(
    static_cast<int>(OP_COUNT) + static_cast<int>(CALL_KIND_COUNT) + static_cast<int>(RESTORE_CLASS_COUNT));

// While the loop runs, the frame that ends its invocation holds a mark as
// its CALL, so that the return into it goes on at a statement of its own,
// whose handler or op leaves the invocation: no return tests for the
// invocation's end. In the handler instance the mark is the last statement,
// which is no CALL there (it cannot fall through), so the return goes on at
// the end of the table, whose handler (one entry behind the statements')
// leaves; in the others it is this pair outside the table, whose second op
// leaves. Neither reaches a trace or report (PR_CallFrameAt hides it).
constexpr Statement END_OF_INVOCATION[2] = {{OP_DONE, 0, 0, 0}, {OP_END_OF_INVOCATION, 0, 0, 0}};

// The statements the loop starts before its slow path looks at the count:
// the statement limit, or with none a span after which the count starts
// again (RestartCount), so that it never leaves 32 bits.
constexpr int32_t UNLIMITED_SPAN = 1 << 30;
int32_t statement_span = RUNAWAY_LIMIT;

// The loop's limit on the statements it starts before it takes the slow
// path: the statement span, or 0 while tracing is on so that every
// statement is printed.
inline int32_t SlowPathLimit() { return trace_enabled ? 0 : statement_span; }

// The loop's one down-counter [left] does three jobs, and at the start of
// every statement of an invocation these hold:
//   statements started so far    = loop.limit - left         (the runaway limit)
//   statements not yet charged   = loop.profile_left - left  (the profile, at the next CALL)
//   the slow path (the runaway test, the hook, the trace line) runs once
//   left goes below 0: after loop.limit statements, that is at once while
//   tracing and in the watched instance (limit 0), and otherwise when the
//   runaway limit is passed.
// Switching tracing changes the limit to [next_limit]. Re-basing moves left,
// the profile mark and the limit by the same amount, so the first two stay
// as they were and the third holds for the new limit; a change to one job
// must keep all three.
inline void RebaseCounter(int32_t& left, int32_t next_limit) {
    const int32_t shift = next_limit - loop.limit;
    left += shift;
    loop.profile_left += shift;
    loop.limit = next_limit;
    loop.trace = trace_enabled;
}

// With no statement limit, the count [left] starts again once a span has
// run; returns the new count. left and the profile mark move together, so
// the statements not yet charged stay so. Only when a whole span has run
// without a CALL are they charged to the running function [running] first,
// before the mark could leave 32 bits. Out of line: the loop's registers
// are not spent on it.
[[gnu::noinline, gnu::cold]] int32_t RestartCount(int32_t left, FunctionRecord* running) {
    if (loop.profile_left - left >= UNLIMITED_SPAN) {
        running->profile_count = static_cast<int32_t>(static_cast<uint32_t>(running->profile_count) +
                                                      static_cast<uint32_t>(loop.profile_left - left));
        loop.profile_left = left;
    }
    const int32_t shift = loop.limit - left;
    loop.profile_left += shift;
    return left + shift;
}

// The sanitizer builds instrument every word that the 120 entries per
// parameter shape and frame class move: there the parameter moves of each
// shape, the frame saves of each class and the entries' refusals are
// functions of their own, called from
// the entries, which keeps the loop's compile time in bounds; the checks
// are the same. Every other build inlines them.
#if defined(__SANITIZE_ADDRESS__)
#define PR_ENTRY_PART __attribute__((noinline))
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PR_ENTRY_PART __attribute__((noinline))
#endif
#endif
#ifndef PR_ENTRY_PART
#define PR_ENTRY_PART inline __attribute__((always_inline))
#endif

// A call entry refused with [message] at the CALL [call], the call state
// [state] written first, as RAISE in the loop.
[[noreturn]] PR_ENTRY_PART void RefuseEntry(CallState state, const Statement* call, const char* message) {
    builtin_call.call = nullptr;
    StoreCallState(state);
    current_statement = static_cast<int32_t>(call - progs.statements);
    PR_RuntimeError("%s", message);
}

// The parameter moves of each shape, MoveParams_<shape>(o, g): parameter
// i's one word, or its three, to frame word w on of the frame at [o], word
// by word in ascending order (a frame over the parameter slots reads each
// slot after the writes before it).
#define WORD(i, w) o[w] = g[GLOBAL_PARM(i)]
#define VEC(i, w) o[w] = g[GLOBAL_PARM(i)]; o[(w) + 1] = g[GLOBAL_PARM(i) + 1]; o[(w) + 2] = g[GLOBAL_PARM(i) + 2]
#define PARAMS_W0
#define PARAMS_W1 WORD(0, 0)
#define PARAMS_W2 PARAMS_W1; WORD(1, 1)
#define PARAMS_W3 PARAMS_W2; WORD(2, 2)
#define PARAMS_W4 PARAMS_W3; WORD(3, 3)
#define PARAMS_W5 PARAMS_W4; WORD(4, 4)
#define PARAMS_W6 PARAMS_W5; WORD(5, 5)
#define PARAMS_W7 PARAMS_W6; WORD(6, 6)
#define PARAMS_W8 PARAMS_W7; WORD(7, 7)
#define PARAMS_V VEC(0, 0)
#define PARAMS_VW VEC(0, 0); WORD(1, 3)
#define PARAMS_WV WORD(0, 0); VEC(1, 1)
#define PARAMS_VV VEC(0, 0); VEC(1, 3)
#define PARAMS_VWW VEC(0, 0); WORD(1, 3); WORD(2, 4)
#define PARAMS_WVW WORD(0, 0); VEC(1, 1); WORD(2, 4)
#define PARAMS_WWV WORD(0, 0); WORD(1, 1); VEC(2, 2)
#define PARAMS_VVW VEC(0, 0); VEC(1, 3); WORD(2, 6)
#define PARAMS_VWV VEC(0, 0); WORD(1, 3); VEC(2, 4)
#define PARAMS_WVV WORD(0, 0); VEC(1, 1); VEC(2, 4)
#define PARAMS_VVV VEC(0, 0); VEC(1, 3); VEC(2, 6)
// The frame saves of each frame class, SaveFrame_<class>(to, from,
// bytes): one fixed copy of the class's size (the locals stack's spare
// words take what passes the frame), or past 64 words a run of 8-word
// copies over [bytes].
PR_ENTRY_PART void SaveFrame_8(PR_Word* to, const PR_Word* from, int32_t) { memcpy(to, from, 8 * sizeof(PR_Word)); }
PR_ENTRY_PART void SaveFrame_12(PR_Word* to, const PR_Word* from, int32_t) { memcpy(to, from, 12 * sizeof(PR_Word)); }
PR_ENTRY_PART void SaveFrame_16(PR_Word* to, const PR_Word* from, int32_t) { memcpy(to, from, 16 * sizeof(PR_Word)); }
PR_ENTRY_PART void SaveFrame_32(PR_Word* to, const PR_Word* from, int32_t) { memcpy(to, from, 32 * sizeof(PR_Word)); }
PR_ENTRY_PART void SaveFrame_64(PR_Word* to, const PR_Word* from, int32_t) { memcpy(to, from, 64 * sizeof(PR_Word)); }
PR_ENTRY_PART void SaveFrame_LONG(PR_Word* to, const PR_Word* from, int32_t bytes) {
    for (int32_t k = 0; k < bytes; k += 8 * static_cast<int32_t>(sizeof(PR_Word)))
        memcpy(reinterpret_cast<char*>(to) + k, reinterpret_cast<const char*>(from) + k, 8 * sizeof(PR_Word));
}

#define PR_MOVE_PARAMS(unused, shape, words) \
    PR_ENTRY_PART void MoveParams_##shape([[maybe_unused]] PR_Word* o, [[maybe_unused]] const PR_Word* g) { PARAMS_##shape; }
PR_PARAMETER_SHAPES(PR_MOVE_PARAMS, unused)
#undef PR_MOVE_PARAMS
#undef WORD
#undef VEC

// GCC merges the identical tails of the instruction cases into one shared
// dispatch jump, which costs the threaded dispatch its point; keep them apart.
// Its SLP vectoriser packs pairs of the call state into vector registers,
// which costs more moves than it saves; leave it out of the loop.
#if PR_COMPUTED_GOTO && defined(__GNUC__) && !defined(__clang__)
#define PR_LOOP_ATTRIBUTES __attribute__((optimize("no-crossjumping", "no-tree-slp-vectorize")))
#else
#define PR_LOOP_ATTRIBUTES
#endif
// A label of the loop that programs seldom reach: GCC places the code
// after it out of the way. On the step into compiled code, together with
// a call that takes no arguments, it keeps the CALL path's descriptor
// table in a register (docs/bench.md).
#if defined(__GNUC__) && !defined(__clang__)
#define PR_COLD_LABEL __attribute__((cold, unused))
#else
#define PR_COLD_LABEL __attribute__((unused))
#endif

#if PR_COMPUTED_GOTO
// The fused pair (exec/pr_pairs.h) that statement [s] of the loaded
// program begins, FUSED_PAIR_COUNT for none: by the next statement, or for
// a GOTO by the statement it branches to and that statement's own pair.
int StatementPair(int32_t s) {
    const Statement* const statements = progs.statements;
    const int32_t count = progs.header->statement_count;
    const int op = std::min<int>(statements[s].op, OP_COUNT);
    if (op == OP_GOTO) {
        const int32_t target = s + static_cast<int16_t>(statements[s].a);
        if (target < 0 || target >= count || target == s || statements[target].op == OP_GOTO)
            return FUSED_PAIR_COUNT;
        const int target_pair = StatementPair(target);
        if (target_pair < FUSED_PAIR_COUNT) return PR_GOTO_PAIRS.by_pair[target_pair];
        return PR_GOTO_PAIRS.by_op[std::min<int>(statements[target].op, OP_COUNT)];
    }
    if (PR_PAIRS_BY_OPS.first[op] && s + 1 < count) {
        const int pair = PR_PAIRS_BY_OPS.pair[op][std::min<int>(statements[s + 1].op, OP_COUNT)];
        if (pair < FUSED_PAIR_COUNT && PR_PairOperandsFit(pair, statements[s], statements[s + 1])) return pair;
    }
    return FUSED_PAIR_COUNT;
}

// The handler of statement [s] in the handler instance: that of the fused
// pair it begins ([fused], by PR_FusedPair), else that of its op ([ops]);
// an op past the last (a statement changed after loading) gets [fused]'s
// entry FUSED_PAIR_COUNT, the report of an unknown op.
__attribute__((noinline)) void* StatementHandler(int32_t s, void* const* ops, void* const* fused) {
    const int op = std::min<int>(progs.statements[s].op, OP_COUNT);
    if (op == OP_COUNT) return fused[FUSED_PAIR_COUNT];
    const int pair = StatementPair(s);
    return pair < FUSED_PAIR_COUNT ? fused[pair] : ops[op];
}

// Makes the loaded program's handler table with every entry [resolve],
// the loop's step that puts a statement's own handler (StatementHandler)
// in its entry the first time the statement runs: a statement that never
// runs costs one word of the fill. The entry behind the last statement's
// is [end], which leaves the invocation (END_OF_INVOCATION). Labels every
// call descriptor from [call_labels], the loop's entries of the call kinds
// and restores of the restore classes (pr_call_labels).
__attribute__((noinline)) void MakeHandlerTable(void* resolve, void* const* call_labels, void* end) {
    pr_call_labels = const_cast<const void* const*>(call_labels);
    for (int32_t i = 0; i < progs.header->function_count; i++) PR_LabelDescriptor(progs.calls[i]);
    const int32_t count = progs.header->statement_count;
    const size_t entries = static_cast<size_t>(count) + 1;  // not negative: checked
    // With compiled loops, a second row behind the table: the own handler of
    // each statement whose entry holds the step into compiled code (jit_unit).
    void** h = static_cast<void**>(malloc(sizeof(void*) * entries * (PR_JIT ? 2 : 1)));
    if (!h) FatalError("PR_ExecuteProgram: out of memory for %d statements", count);
    std::fill(h, h + entries - 1, resolve);
    h[entries - 1] = end;
    progs.handlers = h;
}
#endif

// STORE_V: to+i := from+i, i = 0, 1, 2 in that order, so a destination one
// word after the source fills all three words with from[0].
inline void CopyVector(PR_Word* to, const PR_Word* from) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}
// The loop's vocabulary, used inside RunStatements only (its locals st, g,
// state and left are in scope there) and #undefined after it.
// Operands: word a, b or c of the global store, and their readings. The
// statement table never changes while the program runs, so a case may take
// an operand's address once and read the words themselves where it needs them.
#define OPA (g + st->a)
#define OPB (g + st->b)
#define OPC (g + st->c)
#define FA (OPA->f)
#define FB (OPB->f)
#define IA (OPA->i)
#define IB (OPB->i)
#define SET_FC(value) (OPC->f = static_cast<float>(value))
// c := 1.0 or 0.0, written as the float's bits: no integer to float conversion.
#define SET_TRUTH(condition) (OPC->u = (condition) ? 0x3F800000u : 0u)
#define STATEMENT_INDEX() static_cast<int32_t>(st - statements)
// Raises a run-time error that shows the running statement.
#define RAISE(...)                              \
    do {                                        \
        builtin_call.call = nullptr;            \
        StoreCallState(state);                  \
        current_statement = STATEMENT_INDEX();  \
        PR_RuntimeError(__VA_ARGS__);           \
    } while (0)
// Writes back what the loop keeps to itself before the invocation ends.
#define LEAVE_INVOCATION()                                                                  \
    do {                                                                                    \
        loop.entry_frame->call = entry_call;                                                \
        loop.entry_frame = outer_entry_frame;                                               \
        loop.limit = outer_limit;                                                           \
        loop.trace = outer_trace;                                                           \
        loop.profile_left = outer_profile_left;                                             \
        builtin_call.call = nullptr;                                                        \
        StoreCallState(state);                                                              \
        if (last_call) current_statement = static_cast<int32_t>(last_call - statements);    \
    } while (0)
// Builds without NDEBUG re-check each statement before it starts against
// what the loader checked once (exec/pr_check.h): a statement the loader
// should have refused stops the run there, before any operand is read.
#ifndef NDEBUG
// The marker that ends an invocation is no statement of the table: it is
// passed over here and left at once by the slow path.
#define CHECK_STATEMENT()                                              \
    do {                                                               \
        if (st != end_statement) {                                     \
            const char* fault = PR_StatementFault(STATEMENT_INDEX());  \
            PR_ASSERT(!fault, fault);                                  \
        }                                                              \
    } while (0)
#else
#define CHECK_STATEMENT() \
    do {                  \
    } while (0)
#endif
// Counts statement st as started: the debug builds' check, then the count
// whose limit test also covers tracing (the slow path sorts the two out).
// Every way into a statement goes through it.
#define COUNT_STATEMENT()                                      \
    do {                                                       \
        CHECK_STATEMENT();                                     \
        if (--left < 0) [[unlikely]] goto slow_statement;      \
    } while (0)
// Starts statement st: the end guard, the count, then the op.
#define BEGIN_STATEMENT()                                                        \
    do {                                                                         \
        if (kGuardEnd && st == statements_end) [[unlikely]] goto ran_past_end;   \
        COUNT_STATEMENT();                                                       \
        DECODE();                                                                \
    } while (0)
// The same for a statement that may be the marker that ends the invocation,
// which lies outside the table and has no handler: the jump on its op.
#define BEGIN_STATEMENT_BY_OP()                                                  \
    do {                                                                         \
        if (kGuardEnd && st == statements_end) [[unlikely]] goto ran_past_end;   \
        COUNT_STATEMENT();                                                       \
        DECODE_BY_OP();                                                          \
    } while (0)
// Starts the second statement of a fused pair, the one after st: all that
// BEGIN_STATEMENT does but the jump, so it counts, and takes the slow path
// (the runaway limit, the trace line, the hook), exactly as a statement of
// its own. The pair's handler then runs the second instruction in place.
#define SECOND_OF_PAIR()                                       \
    do {                                                       \
        st++;                                                  \
        COUNT_STATEMENT();                                     \
    } while (0)
// Starts the target of a GOTO paired with it (PR_GOTO_PAIRS) as
// SECOND_OF_PAIR starts the next statement: the branch, then the count and
// the slow path of a statement of its own.
#define TARGET_OF_PAIR()                                       \
    do {                                                       \
        [[maybe_unused]] const Statement* const branch = st;   \
        st += static_cast<int16_t>(st->a);                     \
        if constexpr (kJit && !kHandlers) {                    \
            const Statement* const pair_target = st;           \
            JIT_AT_BRANCH(branch);                             \
            if (st != pair_target) JUMP();                     \
        }                                                      \
        COUNT_STATEMENT();                                     \
    } while (0)
// Ends an instruction that goes on with the next statement.
#define NEXT()               \
    do {                     \
        st++;                \
        BEGIN_STATEMENT();   \
    } while (0)
// Ends an instruction that has set st to the statement to run next.
#define JUMP() BEGIN_STATEMENT()
// After the branch at [branch] set st to its target, in the instances
// that dispatch by the switch: a backward branch counts toward the
// target's heat, and once the loop from there is hot it runs as machine
// code (exec/pr_jit.h), which leaves st at the first statement it did not
// run, uncounted, and left at the count left. The handler instance has no
// test at its branches: the statement that ends a loop gets the step
// jit_unit in its handler entry instead.
#if PR_JIT
// After compiled loop code returned: the CALLs it ran itself charge the
// running function's profile and note the latest CALL, as the loop's own
// CALL does (pr_jit_loop_call).
#define JIT_LOOP_CALLS_TAKEN()                                                                          \
    do {                                                                                                \
        if (pr_jit_loop_call.call) {                                                                    \
            FunctionRecord* charged = state.function->record;                                           \
            charged->profile_count = static_cast<int32_t>(static_cast<uint32_t>(charged->profile_count) + \
                                                          static_cast<uint32_t>(loop.profile_left -     \
                                                                                pr_jit_loop_call.left)); \
            loop.profile_left = pr_jit_loop_call.left;                                                  \
            last_call = pr_jit_loop_call.call;                                                          \
            pr_jit_loop_call.call = nullptr;                                                            \
        }                                                                                               \
    } while (0)
#define JIT_AT_BRANCH(branch)                                                                         \
    do {                                                                                              \
        if constexpr (kJit && !kHandlers) {                                                           \
            if (st <= (branch) && --pr_jit.heat[st - statements] == 0) [[unlikely]] {                 \
                const uint64_t jit_exit =                                                             \
                    PR_JitRun(STATEMENT_INDEX(), static_cast<int32_t>((branch) - statements), left);  \
                st = statements + static_cast<int32_t>(static_cast<uint32_t>(jit_exit));              \
                left = static_cast<int32_t>(jit_exit >> 32);                                          \
                JIT_LOOP_CALLS_TAKEN();                                                               \
            }                                                                                         \
        }                                                                                             \
    } while (0)
#else
#define JIT_AT_BRANCH(branch) \
    do {                      \
    } while (0)
#endif
// After an entry has entered function [d] and set st to its first
// statement: the call counts toward d's heat, and a hot function runs as
// machine code (jit_function below). The handler instance counts at the
// heat count's own entry instead (call_JIT_HEAT), which a function leaves
// once the loop no longer enters its code.
#if PR_JIT_FUNCTIONS
#define JIT_AT_ENTRY(d)                                                                             \
    do {                                                                                            \
        if constexpr (kJit && !kHandlers) {                                                         \
            if (--const_cast<PR_CallDescriptor*>(d)->jit_heat == 0) [[unlikely]] goto jit_function; \
        }                                                                                           \
    } while (0)
#else
#define JIT_AT_ENTRY(d) \
    do {                \
    } while (0)
#endif
// Ends IF or IFNOT, and a pair whose second statement is one: on to the
// statement b on from st when [taken], else to the next. Each way has its
// own dispatch, so neither jumps back to a shared one.
#define BRANCH_IF(taken)                                           \
    do {                                                           \
        if (taken) {                                               \
            [[maybe_unused]] const Statement* const branch = st;   \
            st += static_cast<int16_t>(st->b);                     \
            JIT_AT_BRANCH(branch);                                 \
            JUMP();                                                \
        }                                                          \
        NEXT();                                                    \
    } while (0)
// Ends GOTO, and a pair whose second statement is one: on to the statement
// a on from st.
#define BRANCH()                                               \
    do {                                                       \
        [[maybe_unused]] const Statement* const branch = st;   \
        st += static_cast<int16_t>(st->a);                     \
        JIT_AT_BRANCH(branch);                                 \
        JUMP();                                                \
    } while (0)
// The watched instance's report of a call or a return: [event] at the
// statement [at] for the function [fn], the call state stored first.
#define WATCH_EVENT(event, at, fn)                                                                     \
    do {                                                                                               \
        if (pr_hooks.mask & (event)) {                                                                 \
            StoreCallState(state);                                                                     \
            PR_CallHooks({(event), static_cast<int32_t>((at) - statements), static_cast<int32_t>(fn), \
                          nullptr, nullptr});                                                          \
        }                                                                                              \
    } while (0)

// Runs the function just entered from statement [first] on until the call
// depth is back at [entry_depth]. [kGuardEnd] adds the test for running past
// the last statement; only files whose last statement can fall through need
// it, so the common instance has no such test. [kWatched] is the instance
// that a tool's statement hook gets: every statement takes the slow path and
// is shown to the hook there, so the other instances carry no test for it.
template <bool kGuardEnd, bool kWatched = false>
PR_LOOP_ATTRIBUTES void RunStatements(const int32_t entry_depth, const int32_t first) {
    // The instance that most programs run jumps through the handler table.
    [[maybe_unused]] constexpr bool kHandlers = PR_COMPUTED_GOTO && !kGuardEnd && !kWatched;
    // The instances that jump by label addresses; the others go through a switch.
    [[maybe_unused]] constexpr bool kThreaded = kHandlers;
    // The instances with an entry per parameter shape and frame class.
    [[maybe_unused]] constexpr bool kShapedEntries = !kGuardEnd && !kWatched;
    // Every instance but the watched one runs hot loops as machine code where the build has the compiler.
    [[maybe_unused]] constexpr bool kJit = PR_JIT && !kWatched;
#if PR_JIT
    if (!pr_jit.heat) [[unlikely]] PR_JitPrepare();
#endif
    Statement* const statements = progs.statements;
    const Statement* const statements_end = statements + progs.header->statement_count;
    PR_Word* const g = progs.globals;
    const PR_CallDescriptor* const calls = progs.calls;
    loop.function_count = static_cast<uint32_t>(progs.header->function_count);
    uint8_t* const pool = edict_pool;
    const uint32_t area = static_cast<uint32_t>(progs.edict_area_bytes);
    const int32_t field_words = progs.header->entity_field_words;
    const Modulus record_bytes = MakeModulus(static_cast<uint32_t>(progs.edict_size));
    // The fast test of an entity field access: the record wholly in the pool
    // and the field (or all three of a vector's) inside it, which implies
    // every refusal's test passes; only a failed fast test takes the exact
    // tests, in their order. Its bounds live in memory, like those above.
    loop.last_record = area - static_cast<uint32_t>(progs.edict_size);
    loop.field_words = static_cast<uint32_t>(field_words);
    loop.vector_fields = field_words >= 2 ? static_cast<uint32_t>(field_words - 2) : 0;
#define FIELD_IN_RECORD(e, f, fields) \
    (static_cast<uint32_t>(e) <= loop.last_record && static_cast<uint32_t>(f) < (fields))

    const Statement* st = statements + first;  // the statement about to run, s
    // The statements started by this invocation are counted down from the
    // limit, so one decrement and sign test per statement covers the runaway
    // limit and tracing: statements_run = loop.limit - left at every point.
    // Those of the invocation around this one, put back when it returns.
    const int32_t outer_limit = loop.limit;
    const int outer_trace = loop.trace;
    const int32_t outer_profile_left = loop.profile_left;
    CallFrame* const outer_entry_frame = loop.entry_frame;
    loop.limit = kWatched ? 0 : SlowPathLimit();
    loop.trace = trace_enabled;
    int32_t left = loop.limit;  // statements the loop may start before the slow path
    loop.profile_left = loop.limit;
    loop.entry_frame = call_stack + entry_depth;
    const Statement* const entry_call = loop.entry_frame->call;  // put back when the invocation ends
    // The mark of the frame that ends the invocation, and the statement
    // that the return into it goes on at (END_OF_INVOCATION).
    const Statement* const entry_mark = kHandlers ? statements_end - 1 : END_OF_INVOCATION;
    const Statement* const end_statement = entry_mark + 1;
    loop.entry_frame->call = entry_mark;
    if constexpr (kWatched) {
        watched.entry_call = entry_call;
        watched.limit = loop.limit;
    }
    CallState state = LoadCallState();
    const PR_CallDescriptor* callee = nullptr;  // the function of the CALL running
    // The latest CALL, whose index current_statement gets when the
    // invocation ends; null while there was none.
    const Statement* last_call = nullptr;
    if constexpr (kWatched) {
        // A resumed run (PR_ResumeExecution) goes on with the count it had.
        // The count is never negative: so left stays at or below 0, and the
        // compiler keeps knowing that every statement here takes the slow path.
        const int32_t resumed = watched.resume_started;
        if (resumed < 0) __builtin_unreachable();
        left -= resumed;
        loop.profile_left = left;
        watched.resume_started = 0;
    }


#include "exec/pr_dispatch.h"

    BEGIN_STATEMENT();

slow_statement:
    if (st == end_statement) goto end_of_invocation;  // neither a statement nor traced
    if (loop.limit - left > statement_span) [[unlikely]] {
        if (pr_limits.statements != PR_NO_STATEMENT_LIMIT) RAISE("runaway loop error");
        left = RestartCount(left, state.function->record);
    }
    if constexpr (kWatched) {
        if (pr_hooks.mask & PR_HOOK_STATEMENT) {
            builtin_call.call = nullptr;  // the state is written whole: a builtin's left is stale
            StoreCallState(state);
            watched.left = left;  // the count a saved state keeps (PR_HookRunPoint)
            pr_hooks.statement_hook({PR_HOOK_STATEMENT, STATEMENT_INDEX(), -1, nullptr, nullptr});
        }
    }
    if (trace_enabled) PR_TraceStatement(st);
    DECODE();
decode: __attribute__((unused));
    switch (st->op) {

    /* OP_MUL_F  a b c
    ** c := a * b
    */
    CASE(MUL_F) {
        SET_FC(PR_Multiply(FA, FB));
        NEXT();
    }

    /* OP_MUL_V  a b c
    ** c := a0*b0 + a1*b1 + a2*b2
    ** Summed in that order in double precision and rounded once when stored,
    ** so (2^24, 1, -2^24) . (1, 1, 1) gives 1.
    */
    CASE(MUL_V) {
        SET_FC(PR_DotProduct(OPA, OPB));
        NEXT();
    }

    /* OP_MUL_FV  a b c
    ** ci := a * bi, i = 0, 1, 2
    ** Each component reads a and bi just before it writes ci: a result that
    ** overlaps the float multiplies later components by the fresh c0.
    */
    CASE(MUL_FV) {
        PR_MultiplyFloatVector(OPC, OPA, OPB);
        NEXT();
    }

    /* OP_MUL_VF  a b c
    ** ci := b * ai, i = 0, 1, 2, each read just before its write
    */
    CASE(MUL_VF) {
        PR_MultiplyVectorFloat(OPC, OPA, OPB);
        NEXT();
    }

    /* OP_DIV  a b c
    ** c := a / b
    ** b == 0 gives an infinity, or a NaN for 0/0; nothing is reported.
    */
    CASE(DIV) {
        SET_FC(PR_Divide(FA, FB));
        NEXT();
    }

    /* OP_ADD_F  a b c
    ** c := a + b
    */
    CASE(ADD_F) {
        SET_FC(PR_Add(FA, FB));
        NEXT();
    }

    /* OP_ADD_V  a b c
    ** ci := ai + bi, i = 0, 1, 2, each read just before its write
    */
    CASE(ADD_V) {
        PR_AddVector(OPC, OPA, OPB);
        NEXT();
    }

    /* OP_SUB_F  a b c
    ** c := a - b
    */
    CASE(SUB_F) {
        SET_FC(PR_Subtract(FA, FB));
        NEXT();
    }

    /* OP_SUB_V  a b c
    ** ci := ai - bi, i = 0, 1, 2, each read just before its write
    */
    CASE(SUB_V) {
        PR_SubtractVector(OPC, OPA, OPB);
        NEXT();
    }

    /* OP_EQ_F  a b c
    ** c := a == b
    ** Unordered (a NaN on either side) counts as equal; -0 equals +0.
    */
    CASE(EQ_F) {
        SET_TRUTH(PR_FloatEqual(FA, FB));
        NEXT();
    }

    /* OP_EQ_V  a b c
    ** c := every component pair equal or unordered
    */
    CASE(EQ_V) {
        SET_TRUTH(PR_VectorEqual(OPA, OPB));
        NEXT();
    }

    /* OP_EQ_S  a b c
    ** c := text a equals text b
    ** Different references to equal texts are equal. A reference that
    ** designates no text is a run-time error.
    */
    CASE(EQ_S) {
        const char* a = PR_StringText(IA);
        if (!a) [[unlikely]] RAISE("bad string reference %d", IA);
        const char* b = PR_StringText(IB);
        if (!b) [[unlikely]] RAISE("bad string reference %d", IB);
        SET_TRUTH(strcmp(a, b) == 0);
        NEXT();
    }

    /* OP_EQ_E, OP_EQ_FNC  a b c
    ** c := bits a == bits b
    ** -0 and +0 differ here.
    */
#define EQ_BITS_BODY()       \
    {                        \
        SET_TRUTH(IA == IB); \
        NEXT();              \
    }
    CASE(EQ_E) EQ_BITS_BODY()
    CASE(EQ_FNC) EQ_BITS_BODY()
#undef EQ_BITS_BODY

    /* OP_NE_F  a b c
    ** c := a != b, ordered: always the opposite of OP_EQ_F
    */
    CASE(NE_F) {
        SET_TRUTH(!PR_FloatEqual(FA, FB));
        NEXT();
    }

    /* OP_NE_V  a b c
    ** c := some component pair differs, ordered: the opposite of OP_EQ_V
    */
    CASE(NE_V) {
        SET_TRUTH(!PR_VectorEqual(OPA, OPB));
        NEXT();
    }

    /* OP_NE_S  a b c
    ** c := sign of the comparison of text a with text b: -1, 0 or 1
    ** Bytes compare as unsigned values; a proper beginning is the smaller.
    ** A reference that designates no text is a run-time error.
    */
    CASE(NE_S) {
        const char* a = PR_StringText(IA);
        if (!a) [[unlikely]] RAISE("bad string reference %d", IA);
        const char* b = PR_StringText(IB);
        if (!b) [[unlikely]] RAISE("bad string reference %d", IB);
        SET_FC(PR_TextOrder(strcmp(a, b)));
        NEXT();
    }

    /* OP_NE_E, OP_NE_FNC  a b c
    ** c := bits a != bits b
    */
#define NE_BITS_BODY()       \
    {                        \
        SET_TRUTH(IA != IB); \
        NEXT();              \
    }
    CASE(NE_E) NE_BITS_BODY()
    CASE(NE_FNC) NE_BITS_BODY()
#undef NE_BITS_BODY

    /* OP_LE  a b c
    ** c := a <= b, or unordered
    */
    CASE(LE) {
        SET_TRUTH(PR_FloatLessEqual(FA, FB));
        NEXT();
    }

    /* OP_GE  a b c
    ** c := a >= b, ordered
    */
    CASE(GE) {
        SET_TRUTH(PR_FloatGreaterEqual(FA, FB));
        NEXT();
    }

    /* OP_LT  a b c
    ** c := a < b, or unordered
    */
    CASE(LT) {
        SET_TRUTH(PR_FloatLess(FA, FB));
        NEXT();
    }

    /* OP_GT  a b c
    ** c := a > b, ordered
    */
    CASE(GT) {
        SET_TRUTH(PR_FloatGreater(FA, FB));
        NEXT();
    }

    /* OP_INDIRECT_F, _S, _ENT, _FLD, _FNC  a b c
    ** c := field b of entity a, the pool word at byte a + 4 + 4b
    ** The entity test admits any byte offset below the pool's size; an
    ** offset inside the last record whose field word would lie past the
    ** pool's end is refused with a message of its own.
    */
#define INDIRECT_BODY()                                                                                     \
    {                                                                                                       \
        int32_t e = IA;                                                                                     \
        int32_t f = IB;                                                                                     \
        if (!FIELD_IN_RECORD(e, f, loop.field_words)) [[unlikely]] {                                        \
            if (static_cast<uint32_t>(e) >= area)                                                           \
                RAISE("Progs attempted to read an out of bounds edict number\n");                           \
            if (f < 0 || f >= field_words) RAISE("Progs attempted to read an invalid field in an edict\n"); \
            if (FieldAt(e, f) + 4 > area)                                                                   \
                RAISE("Progs attempted to read a field past the end of the edict pool\n");                  \
        }                                                                                                   \
        *OPC = *reinterpret_cast<const PR_Word*>(pool + FieldAt(e, f));                                     \
        NEXT();                                                                                             \
    }
    CASE(INDIRECT_F) INDIRECT_BODY()
    CASE(INDIRECT_S) INDIRECT_BODY()
    CASE(INDIRECT_ENT) INDIRECT_BODY()
    CASE(INDIRECT_FLD) INDIRECT_BODY()
    CASE(INDIRECT_FNC) INDIRECT_BODY()
#undef INDIRECT_BODY

    /* OP_INDIRECT_V  a b c
    ** c..c+2 := fields b..b+2 of entity a
    ** All three words must be field words of the record; e and f are taken
    ** once, before c is written. Past the pool's end as for one word.
    */
    CASE(INDIRECT_V) {
        int32_t e = IA;
        int32_t f = IB;
        if (!FIELD_IN_RECORD(e, f, loop.vector_fields)) [[unlikely]] {
            if (static_cast<uint32_t>(e) >= area) RAISE("Progs attempted to read an out of bounds edict number\n");
            if (f < 0 || static_cast<int64_t>(f) + 2 >= field_words)
                RAISE("Progs attempted to read an invalid field in an edict\n");
            if (FieldAt(e, f) + 12 > area)
                RAISE("Progs attempted to read a field past the end of the edict pool\n");
        }
        const PR_Word* from = reinterpret_cast<const PR_Word*>(pool + FieldAt(e, f));
        PR_Word* c = OPC;
        c[0] = from[0];
        c[1] = from[1];
        c[2] = from[2];
        NEXT();
    }

    /* OP_ADDRESS  a b c
    ** c := a + 4 + 4b, the pointer to field b of entity a
    ** The world (a == 0) is refused before the field is looked at. An
    ** offset inside the last record whose field word would lie past the
    ** pool's end is refused here, before STOREP would refuse the pointer.
    */
    CASE(ADDRESS) {
        int32_t e = IA;
        int32_t f = IB;
        if (e == 0 || !FIELD_IN_RECORD(e, f, loop.field_words)) [[unlikely]] {
            if (static_cast<uint32_t>(e) >= area) RAISE("Progs attempted to address an out of bounds edict\n");
            if (e == 0) RAISE("assignment to world entity");
            if (f < 0 || f >= field_words) RAISE("Progs attempted to address an invalid field in an edict\n");
            if (FieldAt(e, f) + 4 > area)
                RAISE("Progs attempted to address a field past the end of the edict pool\n");
        }
        OPC->i = static_cast<int32_t>(FieldAt(e, f));
        NEXT();
    }

    /* OP_STORE_F, _S, _ENT, _FLD, _FNC  a b
    ** b := a, the word copied as it is
    */
#define STORE_BODY() \
    {                \
        *OPB = *OPA; \
        NEXT();      \
    }
    CASE(STORE_F) STORE_BODY()
    CASE(STORE_S) STORE_BODY()
    CASE(STORE_ENT) STORE_BODY()
    CASE(STORE_FLD) STORE_BODY()
    CASE(STORE_FNC) STORE_BODY()
#undef STORE_BODY

    /* OP_STORE_V  a b
    ** b+i := a+i, i = 0, 1, 2 in that order
    ** A destination one word after the source fills all three words with a0.
    */
    CASE(STORE_V) {
        CopyVector(OPB, OPA);
        NEXT();
    }

    /* OP_STOREP_F, _S, _ENT, _FLD, _FNC  a b
    ** the four pool bytes from byte b on := word a
    ** b must leave room for the word and must not fall in a record's free
    ** flag word. Pointers need not be multiples of 4.
    */
#define STOREP_BODY()                                                           \
    {                                                                           \
        int32_t p = IB;                                                         \
        if (p < 0 || static_cast<uint32_t>(p) > area - 4) [[unlikely]]          \
            RAISE("Progs attempted to write to an out of bounds edict\n");      \
        if (Remainder(record_bytes, static_cast<uint32_t>(p)) < 4) [[unlikely]] \
            RAISE("Progs attempted to write to an engine edict field\n");       \
        *reinterpret_cast<PR_Word*>(pool + p) = *OPA;                           \
        NEXT();                                                                 \
    }
    CASE(STOREP_F) STOREP_BODY()
    CASE(STOREP_S) STOREP_BODY()
    CASE(STOREP_ENT) STOREP_BODY()
    CASE(STOREP_FLD) STOREP_BODY()
    CASE(STOREP_FNC) STOREP_BODY()
#undef STOREP_BODY

    /* OP_STOREP_V  a b
    ** the three pool words from byte b on := a, a+1, a+2 in that order
    ** No free flag test: a pointer at a record's start writes its flag, one
    ** at a record's last two words the next record's; the pool hears of
    ** every such store, so that spawning still finds the lowest free record.
    */
    CASE(STOREP_V) {
        int32_t p = IB;
        if (p < 0 || static_cast<uint32_t>(p) > area - 12) [[unlikely]]
            RAISE("Progs attempted to write to an out of bounds edict\n");
        PR_Word* to = reinterpret_cast<PR_Word*>(pool + p);
        const PR_Word* a = OPA;
        to[0] = a[0];
        to[1] = a[1];
        to[2] = a[2];
        uint32_t r = Remainder(record_bytes, static_cast<uint32_t>(p));
        if (r < 4 || r + 12 > record_bytes.d) [[unlikely]] ED_NotePoolWrite(p, 12);
        NEXT();
    }

    /* OP_DONE, OP_RETURN  a
    ** words 1, 2, 3 := a, a+1, a+2, each read after the write before it;
    ** then leave the function: its frame words restored, the caller back
    ** The invocation returns when the depth is back where it began;
    ** otherwise the caller goes on after its CALL. Neither stack can run
    ** under here: every frame the loop removes, a CALL or the invocation's
    ** entry pushed (PR_PopCall keeps the tests).
    */
#define RETURN_BODY()                                                                  \
    {                                                                                  \
        if constexpr (kWatched) WATCH_EVENT(PR_HOOK_RETURN, st, state.function - calls); \
        const PR_Word* a = OPA;                                                        \
        g[GLOBAL_RETURN] = a[0];                                                       \
        g[GLOBAL_RETURN + 1] = a[1];                                                   \
        g[GLOBAL_RETURN + 2] = a[2];                                                   \
        state.locals = BytesBack(state.locals, state.function->frame_bytes);           \
        RESTORE_JUMP(state.function);                                         \
    }
    CASE(DONE) RETURN_BODY()
    CASE(RETURN) RETURN_BODY()
#undef RETURN_BODY

    // The frame words restored by the size class of the function left, one
    // jump on it; then the caller back at the statement after its CALL (for
    // the frame that ends the invocation, the one that leaves it).
#define RETURN_TO_CALLER()                       \
    do {                                         \
        st = state.frame[-1].call + 1;           \
        state.function = state.frame[-1].caller; \
        state.frame--;                           \
        if constexpr (kHandlers) BEGIN_STATEMENT(); \
        else BEGIN_STATEMENT_BY_OP();            \
    } while (0)
#define RESTORE_CASE(name)                                                          \
    restore_##name : {                                                              \
        const PR_CallDescriptor* f = state.function;                                \
        RestoreFrameWords(f->frame, state.locals, f->frame_bytes, RESTORE_##name);  \
        RETURN_TO_CALLER();                                                         \
    }
    PR_RESTORE_CLASSES(RESTORE_CASE)
#undef RESTORE_CASE
#undef RETURN_TO_CALLER

    /* OP_NOT_F  a c
    ** c := a is false: zero of either sign, or a NaN
    */
    CASE(NOT_F) {
        SET_TRUTH(!PR_FloatTrue(FA));
        NEXT();
    }

    /* OP_NOT_V  a c
    ** c := all three components false
    */
    CASE(NOT_V) {
        SET_TRUTH(PR_VectorFalse(OPA));
        NEXT();
    }

    /* OP_NOT_S  a c
    ** c := word a is 0 or its text is empty
    ** A non-zero reference that designates no text is a run-time error.
    */
    CASE(NOT_S) {
        int32_t ref = IA;
        if (ref == 0) {
            SET_TRUTH(1);
        } else {
            const char* text = PR_StringText(ref);
            if (!text) [[unlikely]] RAISE("bad string reference %d", ref);
            SET_TRUTH(text[0] == '\0');
        }
        NEXT();
    }

    /* OP_NOT_ENT, OP_NOT_FNC  a c
    ** c := word a is 0 (the world, or no function)
    */
#define NOT_ZERO_BODY()     \
    {                       \
        SET_TRUTH(IA == 0); \
        NEXT();             \
    }
    CASE(NOT_ENT) NOT_ZERO_BODY()
    CASE(NOT_FNC) NOT_ZERO_BODY()
#undef NOT_ZERO_BODY

    /* OP_IF  a b
    ** if bits a != 0: s += b (signed)
    ** All 32 bits count: -0 and NaN words branch.
    */
    CASE(IF) {
        BRANCH_IF(OPA->u != 0);
    }

    /* OP_IFNOT  a b
    ** if bits a == 0: s += b (signed)
    */
    CASE(IFNOT) {
        BRANCH_IF(OPA->u == 0);
    }

    /* OP_CALL0 .. OP_CALL8  a
    ** call function a with 0..8 arguments
    ** Charges the caller's statements since its previous CALL, then jumps
    ** on the kind of the function's call descriptor: a builtin runs in
    ** place, a compiled function is entered. A number outside the function
    ** table is refused with a message of its own; function 0 is "NULL
    ** function".
    */
#define CALL_BODY()                                                                                    \
    {                                                                                                  \
        FunctionRecord* caller = state.function->record;                                               \
        caller->profile_count = static_cast<int32_t>(static_cast<uint32_t>(caller->profile_count) +    \
                                                     static_cast<uint32_t>(loop.profile_left - left)); \
        loop.profile_left = left;                                                                      \
        last_call = st;                                                                                \
        int32_t fn = IA;                                                                               \
        if (static_cast<uint32_t>(fn) >= loop.function_count) [[unlikely]] goto call_bad_number;       \
        callee = calls + fn;                                                                           \
        CALL_KIND_JUMP(callee);                                                                  \
    }
    CASE(CALL0) CALL_BODY()
    CASE(CALL1) CALL_BODY()
    CASE(CALL2) CALL_BODY()
    CASE(CALL3) CALL_BODY()
    CASE(CALL4) CALL_BODY()
    CASE(CALL5) CALL_BODY()
    CASE(CALL6) CALL_BODY()
    CASE(CALL7) CALL_BODY()
    CASE(CALL8) CALL_BODY()

    /* OP_STATE  a b
    ** not supported: ends the run without a report; the call state is
    ** written first, for a tool that shows where it ended.
    */
    CASE(STATE) {
        builtin_call.call = nullptr;
        StoreCallState(state);
        current_statement = STATEMENT_INDEX();
        FatalError("OP_STATE not supported by this interpretter");
    }

    /* OP_GOTO  a
    ** s += a (signed)
    */
    CASE(GOTO) {
        BRANCH();
    }

    /* OP_AND  a b c
    ** c := a and b both true as floats (zero of either sign and NaN are false)
    */
    CASE(AND) {
        SET_TRUTH(PR_FloatTrue(FA) && PR_FloatTrue(FB));
        NEXT();
    }

    /* OP_OR  a b c
    ** c := a or b true as floats
    */
    CASE(OR) {
        SET_TRUTH(PR_FloatTrue(FA) || PR_FloatTrue(FB));
        NEXT();
    }

    /* OP_BITAND  a b c
    ** c := int a & int b, each truncated through a 64-bit integer to its low
    ** 32 bits; a NaN or a magnitude of 2^63 or more converts to 0
    */
    CASE(BITAND) {
        SET_FC(PR_BitAnd(FA, FB));
        NEXT();
    }

    /* OP_BITOR  a b c
    ** c := int a | int b, converted as for OP_BITAND
    */
    CASE(BITOR) {
        SET_FC(PR_BitOr(FA, FB));
        NEXT();
    }

    default:
        goto bad_opcode;
    }

    // An op past the last in the switch, or under PR_LOOP_CHECKS_OPCODES in
    // the jump on the op; the marker that ends the invocation comes here
    // through the switch.
bad_opcode:
    if (st == END_OF_INVOCATION + 1) goto end_of_invocation;
    RAISE("Bad opcode %i", st->op);

    // The return into the frame that ended the invocation.
end_of_invocation:
    LEAVE_INVOCATION();
    return;

    // The entries, one per kind of call descriptor (PR_CALL_KINDS), each
    // at its label call_<kind>, reached by the one jump of CALL_BODY.
    // A function number outside the table comes here first.
call_bad_number:
    RAISE("Bad function number %i", IA);
    // The function's first call: its descriptor filled, then the jump on it.
call_UNDESCRIBED: __attribute__((unused));
    PR_DescribeFunction(static_cast<int32_t>(callee - calls));
    CALL_KIND_JUMP(callee);
call_NO_FUNCTION: __attribute__((unused));
    RAISE("NULL function");
call_BAD_BUILTIN: __attribute__((unused));
    RAISE("Bad builtin call number");
    // A builtin reads the running function and the argument count; the
    // rest of the call state is written when something looks at it
    // (builtin_call). Inside the loop a function is always running.
call_BUILTIN: __attribute__((unused));
    {
        current_function = state.function->record;
        builtin_call.call = st;
        builtin_call.frame = state.frame;
        builtin_call.locals = state.locals;
        builtin_argc = st->op - OP_CALL0;
        if constexpr (kWatched) WATCH_EVENT(PR_HOOK_CALL, st, callee - calls);
        builtin_table[callee->builtin]();
        if constexpr (kWatched) WATCH_EVENT(PR_HOOK_RETURN, st, callee - calls);
        // Only builtins switch tracing.
        if (trace_enabled != loop.trace) [[unlikely]] RebaseCounter(left, kWatched ? 0 : SlowPathLimit());
        NEXT();
    }
    // The entries of the builtins of a known signature, call_BUILTIN_<signature>
    // (PR_BUILTIN_SIGNATURES): the arguments read once from their parameter
    // words, the builtin's direct entry called with them and its result
    // stored in RETURN. They write no call state, since a direct entry never
    // looks at it, and no builtin of theirs switches tracing. A text
    // argument that designates no text, or a refusal of the direct entry,
    // sends the CALL on to call_BUILTIN, where the builtin itself fails with
    // the call state written. Only the instance that watches nothing takes
    // them: the others run every builtin at call_BUILTIN, which reports its
    // call and return to the hooks.
#define DIRECT_ENTRY(signature)                        \
    call_BUILTIN_##signature : __attribute__((unused)); \
    if constexpr (!kShapedEntries) goto call_BUILTIN;   \
    else
#define DIRECT(signature) reinterpret_cast<PF_Direct_##signature>(callee->direct)
#define PARM(i) g[GLOBAL_PARM(i)]
#define RESULT g[GLOBAL_RETURN]
#define TEXT_PARM(text, n)                              \
    const char* const text = PR_StringText(PARM(n).i); \
    if (!text) [[unlikely]] goto call_BUILTIN
#define REFUSABLE_RESULT(call)                          \
    do {                                                \
        const int32_t result = (call);                  \
        if (result == PF_REFUSED) [[unlikely]]          \
            goto call_BUILTIN;                          \
        RESULT.i = result;                              \
    } while (0)
    DIRECT_ENTRY(F_F) {
        RESULT.f = DIRECT(F_F)(PARM(0).f);
        NEXT();
    }
    DIRECT_ENTRY(FF_F) {
        RESULT.f = DIRECT(FF_F)(PARM(0).f, PARM(1).f);
        NEXT();
    }
    DIRECT_ENTRY(FFF_F) {
        RESULT.f = DIRECT(FFF_F)(PARM(0).f, PARM(1).f, PARM(2).f);
        NEXT();
    }
    // Two floats at least; the builtin refuses fewer.
    DIRECT_ENTRY(FLOATS_F) {
        const int32_t count = st->op - OP_CALL0;
        if (count < 2) goto call_BUILTIN;
        float values[8];
        for (int32_t i = 0; i < count; i++) values[i] = PARM(i).f;
        RESULT.f = DIRECT(FLOATS_F)(values, count);
        NEXT();
    }
    DIRECT_ENTRY(F_T) {
        RESULT.i = DIRECT(F_T)(PARM(0).f);
        NEXT();
    }
    DIRECT_ENTRY(V_T) {
        const PR_Word* const v = &PARM(0);
        RESULT.i = DIRECT(V_T)(v[0].f, v[1].f, v[2].f);
        NEXT();
    }
    DIRECT_ENTRY(T_F) {
        TEXT_PARM(text, 0);
        RESULT.f = DIRECT(T_F)(text);
        NEXT();
    }
    DIRECT_ENTRY(T_V) {
        TEXT_PARM(text, 0);
        DIRECT(T_V)(text, &RESULT);
        NEXT();
    }
    DIRECT_ENTRY(TFF_T) {
        TEXT_PARM(text, 0);
        RESULT.i = DIRECT(TFF_T)(text, PARM(1).f, PARM(2).f);
        NEXT();
    }
    // The texts of the arguments, and that of parameter 0 also for a CALL0.
    DIRECT_ENTRY(TEXTS_T) {
        const int32_t count = std::max(st->op - OP_CALL0, 1);
        const char* texts[8];
        for (int32_t i = 0; i < count; i++) {
            texts[i] = PR_StringText(PARM(i).i);
            if (!texts[i]) [[unlikely]] goto call_BUILTIN;
        }
        REFUSABLE_RESULT(DIRECT(TEXTS_T)(texts, count));
        NEXT();
    }
    DIRECT_ENTRY(E_E) {
        REFUSABLE_RESULT(DIRECT(E_E)(PARM(0).i));
        NEXT();
    }
    DIRECT_ENTRY(E_T) {
        RESULT.i = DIRECT(E_T)(PARM(0).i);
        NEXT();
    }
    DIRECT_ENTRY(N_E) {
        REFUSABLE_RESULT(DIRECT(N_E)());
        NEXT();
    }
    DIRECT_ENTRY(EET_E) {
        TEXT_PARM(text, 2);
        REFUSABLE_RESULT(DIRECT(EET_E)(PARM(0).i, PARM(1).i, text));
        NEXT();
    }
#undef DIRECT_ENTRY
#undef DIRECT
#undef PARM
#undef RESULT
#undef TEXT_PARM
#undef REFUSABLE_RESULT
    // The general entry, which serves every compiled function; its
    // refusals write the state themselves, showing the CALL.
call_GENERAL: __attribute__((unused));
    {
        builtin_call.call = nullptr;
        current_statement = STATEMENT_INDEX();
        CallState entered = state;  // a copy: the loop's own stays out of memory
        st = statements + EnterFunction(entered, g, st, callee) + 1;
        state = entered;
        if constexpr (kWatched) WATCH_EVENT(PR_HOOK_CALL, state.frame[-1].call, callee - calls);
        JIT_AT_ENTRY(callee);
        JUMP();
    }
#if PR_JIT_FUNCTIONS
    // A hot function entered: its machine code runs from its first
    // statement (exec/pr_jit.h) with the loop's call state, and hands back
    // the state, the count left and where the loop goes on (after the CALL
    // that its return went back to, or where the code stopped), not yet counted.
jit_function: __attribute__((unused));
    if constexpr (kJit) {
        PR_JitCall jit_call = {state.function, state.frame, state.locals, loop.profile_left, loop.trace,
                               st, nullptr, loop.call_stack_end, loop.locals_end, 0};
        builtin_call.call = nullptr;
        left = PR_JitEnterFunction(jit_call, left);
        state = {jit_call.function, jit_call.frame, jit_call.locals};
        loop.profile_left = jit_call.profile_left;
        st = jit_call.resume;
        if (jit_call.last_call) last_call = jit_call.last_call;
        if (trace_enabled != loop.trace) [[unlikely]] RebaseCounter(left, SlowPathLimit());
        if constexpr (kHandlers) BEGIN_STATEMENT();
        else BEGIN_STATEMENT_BY_OP();
    }
    // The handler instance's entry of a compiled function that may still
    // be compiled: its call counted, then its kind's entry; at 0 the
    // general entry and the machine code.
call_JIT_HEAT: __attribute__((unused));
    if constexpr (kHandlers && kJit) {
        if (--const_cast<PR_CallDescriptor*>(callee)->jit_heat != 0)
            HANDLER_GOTO(dispatch_table[OP_COUNT + callee->kind]);
        builtin_call.call = nullptr;
        current_statement = STATEMENT_INDEX();
        CallState entered = state;
        st = statements + EnterFunction(entered, g, st, callee) + 1;
        state = entered;
        goto jit_function;
    }
#endif

    // The entry of a compiled function of a parameter shape and a frame
    // class, call_<shape>_<class>: the frame is saved by the class's fixed
    // copy (or, past 64 words, a loop of 8-word copies) into the locals
    // stack's spare words, the parameters moved word by word in ascending
    // order (a frame over the parameter slots reads each slot after the
    // writes before it). The same steps and refusals as EnterFunction. Only
    // the instance that watches nothing (kShapedEntries) reaches these
    // entries, so none reports a call event: the watched instance enters
    // by the general entry, which does.
#define SHAPED_ENTRY(name, shape_and_class) \
    call_##name : __attribute__((unused)); ENTER_SHAPE shape_and_class
#define ENTER_SHAPE(shape, words)                                                       \
    {                                                                                   \
        *state.frame++ = {st, state.function};                                          \
        if (CallStackFull(state.frame)) [[unlikely]] RefuseEntry(state, st, "stack overflow"); \
        const int32_t bytes = callee->frame_bytes;                                      \
        if (reinterpret_cast<uintptr_t>(state.locals) + static_cast<uintptr_t>(bytes) > \
            loop.locals_end) [[unlikely]]                                               \
            RefuseEntry(state, st, "PR_ExecuteProgram: locals stack overflow\n");       \
        PR_Word* o = callee->frame;                                                     \
        SaveFrame_##words(state.locals, o, bytes);                                      \
        state.locals = BytesOn(state.locals, bytes);                                    \
        MoveParams_##shape(o, g);                                                       \
        state.function = callee;                                                        \
        st = callee->entry;                                                             \
        JIT_AT_ENTRY(callee);                                                           \
        JUMP();                                                                         \
    }
    PR_PARAMETER_SHAPES(PR_FRAME_CLASSES, SHAPED_ENTRY)
#undef SHAPED_ENTRY
#undef ENTER_SHAPE

#if PR_COMPUTED_GOTO
    // The handlers of the fused pairs, one PAIR_CASE a row of
    // PR_FUSED_PAIRS (exec/pr_pairs.h), in its order: the first
    // statement's work, the second started by SECOND_OF_PAIR (or, for a
    // GOTO, TARGET_OF_PAIR), then the second's work in place. A compare
    // keeps its truth for the test of its IF or IFNOT, a value its word for
    // the store that copies it.
#define COMPARE_IFNOT(truth_of)                 \
    {                                           \
        const bool truth = truth_of(FA, FB);    \
        SET_TRUTH(truth);                       \
        SECOND_OF_PAIR();                       \
        BRANCH_IF(!truth);                      \
    }
#define COMPARE_IF(truth_of)                    \
    {                                           \
        const bool truth = truth_of(FA, FB);    \
        SET_TRUTH(truth);                       \
        SECOND_OF_PAIR();                       \
        BRANCH_IF(truth);                       \
    }
    PAIR_CASE(LT_IFNOT) COMPARE_IFNOT(PR_FloatLess)
    PAIR_CASE(LT_IF) COMPARE_IF(PR_FloatLess)
    PAIR_CASE(LE_IFNOT) COMPARE_IFNOT(PR_FloatLessEqual)
    PAIR_CASE(LE_IF) COMPARE_IF(PR_FloatLessEqual)
    PAIR_CASE(GT_IFNOT) COMPARE_IFNOT(PR_FloatGreater)
    PAIR_CASE(GT_IF) COMPARE_IF(PR_FloatGreater)
    PAIR_CASE(GE_IFNOT) COMPARE_IFNOT(PR_FloatGreaterEqual)
    PAIR_CASE(GE_IF) COMPARE_IF(PR_FloatGreaterEqual)
    PAIR_CASE(EQ_F_IFNOT) COMPARE_IFNOT(PR_FloatEqual)
    PAIR_CASE(EQ_F_IF) COMPARE_IF(PR_FloatEqual)
    PAIR_CASE(NE_F_IFNOT) COMPARE_IFNOT(!PR_FloatEqual)
    PAIR_CASE(NE_F_IF) COMPARE_IF(!PR_FloatEqual)
#undef COMPARE_IFNOT
#undef COMPARE_IF
#define VALUE_STORE(value)                      \
    {                                           \
        PR_Word word;                           \
        word.f = (value);                       \
        *OPC = word;                            \
        SECOND_OF_PAIR();                       \
        *OPB = word;                            \
        NEXT();                                 \
    }
    PAIR_CASE(ADD_F_STORE) VALUE_STORE(PR_Add(FA, FB))
    PAIR_CASE(SUB_F_STORE) VALUE_STORE(PR_Subtract(FA, FB))
    PAIR_CASE(MUL_F_STORE) VALUE_STORE(PR_Multiply(FA, FB))
    PAIR_CASE(DIV_STORE) VALUE_STORE(PR_Divide(FA, FB))
    PAIR_CASE(MUL_V_STORE) VALUE_STORE(PR_DotProduct(OPA, OPB))
#undef VALUE_STORE
#define VECTOR_STORE_V(work)                    \
    {                                           \
        work(OPC, OPA, OPB);                    \
        SECOND_OF_PAIR();                       \
        CopyVector(OPB, OPA);                   \
        NEXT();                                 \
    }
    PAIR_CASE(ADD_V_STORE_V) VECTOR_STORE_V(PR_AddVector)
    PAIR_CASE(SUB_V_STORE_V) VECTOR_STORE_V(PR_SubtractVector)
    PAIR_CASE(MUL_FV_STORE_V) VECTOR_STORE_V(PR_MultiplyFloatVector)
    PAIR_CASE(MUL_VF_STORE_V) VECTOR_STORE_V(PR_MultiplyVectorFloat)
#undef VECTOR_STORE_V
    PAIR_CASE(STORE_CALL) {
        *OPB = *OPA;
        SECOND_OF_PAIR();
        CALL_BODY();
    }
    PAIR_CASE(STORE_V_CALL) {
        CopyVector(OPB, OPA);
        SECOND_OF_PAIR();
        CALL_BODY();
    }
    PAIR_CASE(STORE_GOTO) {
        *OPB = *OPA;
        SECOND_OF_PAIR();
        BRANCH();
    }
    PAIR_CASE(STORE_V_GOTO) {
        CopyVector(OPB, OPA);
        SECOND_OF_PAIR();
        BRANCH();
    }
    // A GOTO and the compare it branches to: the branch, the compare
    // started, then a direct jump to the handler the target has.
    PAIR_CASE(GOTO_LT) { TARGET_OF_PAIR(); goto op_LT; }
    PAIR_CASE(GOTO_LT_IFNOT) { TARGET_OF_PAIR(); goto fused_LT_IFNOT; }
    PAIR_CASE(GOTO_LT_IF) { TARGET_OF_PAIR(); goto fused_LT_IF; }
    PAIR_CASE(GOTO_LE) { TARGET_OF_PAIR(); goto op_LE; }
    PAIR_CASE(GOTO_LE_IFNOT) { TARGET_OF_PAIR(); goto fused_LE_IFNOT; }
    PAIR_CASE(GOTO_LE_IF) { TARGET_OF_PAIR(); goto fused_LE_IF; }
    PAIR_CASE(GOTO_GT) { TARGET_OF_PAIR(); goto op_GT; }
    PAIR_CASE(GOTO_GT_IFNOT) { TARGET_OF_PAIR(); goto fused_GT_IFNOT; }
    PAIR_CASE(GOTO_GT_IF) { TARGET_OF_PAIR(); goto fused_GT_IF; }
    PAIR_CASE(GOTO_GE) { TARGET_OF_PAIR(); goto op_GE; }
    PAIR_CASE(GOTO_GE_IFNOT) { TARGET_OF_PAIR(); goto fused_GE_IFNOT; }
    PAIR_CASE(GOTO_GE_IF) { TARGET_OF_PAIR(); goto fused_GE_IF; }
    PAIR_CASE(GOTO_EQ_F) { TARGET_OF_PAIR(); goto op_EQ_F; }
    PAIR_CASE(GOTO_EQ_F_IFNOT) { TARGET_OF_PAIR(); goto fused_EQ_F_IFNOT; }
    PAIR_CASE(GOTO_EQ_F_IF) { TARGET_OF_PAIR(); goto fused_EQ_F_IF; }
    PAIR_CASE(GOTO_NE_F) { TARGET_OF_PAIR(); goto op_NE_F; }
    PAIR_CASE(GOTO_NE_F_IFNOT) { TARGET_OF_PAIR(); goto fused_NE_F_IFNOT; }
    PAIR_CASE(GOTO_NE_F_IF) { TARGET_OF_PAIR(); goto fused_NE_F_IF; }
    // An op past the last in the handler table's instance (the loader
    // refuses them; a statement changed after loading).
unknown_op: __attribute__((unused));
    RAISE("Bad opcode %i", st->op);
    // A statement's first run in the handler table's instance: its
    // entry, the resolve step until now, made its own handler, then the
    // jump to it. The statement is counted already.
resolve_handler: __attribute__((unused));
    if constexpr (kHandlers) {
        void** entry = reinterpret_cast<void**>(reinterpret_cast<uintptr_t>(st) + handler_delta);
        *entry = StatementHandler(static_cast<int32_t>(st - statements), dispatch_table, fused_table);
#if PR_JIT
        if constexpr (kJit) {
            // A statement whose handler ends with a backward branch (alone,
            // or the second of its fused pair) is where a loop's round ends:
            // its entry gets the step into compiled code, its own handler
            // the row behind.
            const int32_t s = STATEMENT_INDEX();
            const int pair = StatementPair(s);
            const bool both = pair < FUSED_PAIR_COUNT && st->op != OP_GOTO;
            if (PR_JitLoopEnd(s, both ? 2 : 1) >= 0) {
                entry[progs.header->statement_count + 1] = *entry;
                *entry = &&jit_unit;
            }
        }
#endif
        goto** entry;
    }
#if PR_JIT
    // The step into compiled code at the statement whose handler ends a
    // loop's round (the statement counted already): counts the round toward
    // the loop's heat and, once it is hot, runs the loop from this
    // statement; then the statement's own handler, unless compiled code ran.
    // A loop that is refused gets its own handler back in the entry, so it
    // costs nothing more.
jit_unit: __attribute__((unused));
    if constexpr (kHandlers && kJit) {
        void* const* own = reinterpret_cast<void**>(reinterpret_cast<uintptr_t>(st) + handler_delta);
        own += progs.header->statement_count + 1;
        if (--pr_jit.heat[STATEMENT_INDEX()] != 0) goto** own;
        goto jit_enter;
    }
jit_enter: PR_COLD_LABEL;
    if constexpr (kHandlers && kJit) {
        void** entry = reinterpret_cast<void**>(reinterpret_cast<uintptr_t>(st) + handler_delta);
        void** const own = entry + progs.header->statement_count + 1;
        const int32_t given = left + 1;  // the statement given back uncounted
        pr_jit.unit_exit = (static_cast<uint64_t>(static_cast<uint32_t>(given)) << 32) |
                           static_cast<uint32_t>(STATEMENT_INDEX());
        PR_JitRunUnit();
        const uint64_t jit_exit = pr_jit.unit_exit;
        if (pr_jit.unhook) {
            pr_jit.unhook = false;
            *entry = *own;
        }
        JIT_LOOP_CALLS_TAKEN();
        const Statement* const to = statements + static_cast<int32_t>(static_cast<uint32_t>(jit_exit));
        const int32_t now = static_cast<int32_t>(jit_exit >> 32);
        if (to == st && now == given) goto** own;
        st = to;
        left = now;
        JUMP();
    }
#endif
#endif
#undef CALL_BODY

ran_past_end:
    builtin_call.call = nullptr;
    StoreCallState(state);
    current_statement = STATEMENT_INDEX() - 1;
    PR_RuntimeError("PR_ExecuteProgram: execution ran past the last statement");

#undef OPA
#undef OPB
#undef OPC
#undef FA
#undef FB
#undef IA
#undef IB
#undef SET_FC
#undef SET_TRUTH
#undef STATEMENT_INDEX
#undef RAISE
#undef CHECK_STATEMENT
#undef COUNT_STATEMENT
#undef BEGIN_STATEMENT
#undef NEXT
#undef JUMP
#undef JIT_AT_BRANCH
#undef JIT_AT_ENTRY
#undef BRANCH_IF
#undef BRANCH
#undef PAIR_CASE
#undef HANDLER_GOTO
#undef WATCH_EVENT
#undef BEGIN_STATEMENT_BY_OP
#undef SECOND_OF_PAIR
#undef TARGET_OF_PAIR
#undef CASE
#undef DECODE
#undef DECODE_BY_OP
#undef FIELD_IN_RECORD
#undef CALL_KIND_JUMP
#undef RESTORE_JUMP
#undef LEAVE_INVOCATION
}

// True when a whole record starting at byte [ref] lies inside the pool.
bool RecordInPool(int32_t ref) {
    return edict_pool && ref >= 0 && ref <= progs.edict_area_bytes - progs.edict_size;
}

}  // namespace

// Runs function [fnum] to its end. A nested invocation returns when the
// call depth is back at the depth it found.
void PR_ExecuteProgram(int32_t fnum) {
    WriteBuiltinCallState();  // when a builtin starts it
    if (fnum <= 0 || fnum >= progs.header->function_count) {
        // The current entity is shown only when its record lies in the pool.
        int32_t self = progs.globals[GLOBAL_CURRENT_ENTITY].i;
        if (self != 0 && RecordInPool(self)) ED_PrintEntity(ED_RefToEdict(self));
        FatalError("PR_ExecuteProgram: NULL function");
    }
    trace_enabled = 0;
    FunctionRecord* f = &progs.functions[fnum];
    if (f->entry_statement < 0)
        PR_RuntimeError("PR_ExecuteProgram: function %i (%s) is a builtin, not compiled code", fnum,
                        progs.strings + f->name);
    int32_t entry_depth = call_depth;
    int32_t s = PR_PushCall(f);
    if (pr_hooks.mask & PR_HOOK_RUN_EVENTS) {
        if (pr_hooks.mask & PR_HOOK_CALL) PR_CallHooks({PR_HOOK_CALL, -1, fnum, nullptr, nullptr});
        RunStatements<true, true>(entry_depth, s + 1);
    } else if (progs.last_statement_falls_through)
        RunStatements<true>(entry_depth, s + 1);
    else
        RunStatements<false>(entry_depth, s + 1);
}

// The point of the statement the hook is called for, in the statement
// table's terms.
PR_RunPoint PR_HookRunPoint(int32_t s) {
    PR_RunPoint point;
    point.statement = s;
    point.started = watched.limit - watched.left;
    point.entry_call = watched.entry_call ? static_cast<int32_t>(watched.entry_call - progs.statements) : -1;
    point.trace = trace_enabled;
    return point;
}

// Starts the watched instance at [point] over the call state put back: the
// outermost invocation, whose entry frame is frame 0.
void PR_ResumeExecution(const PR_RunPoint& point) {
    if (!(pr_hooks.mask & PR_HOOK_STATEMENT) || call_depth < 1 || point.statement < 0 ||
        point.statement >= progs.header->statement_count || point.started < 1)
        FatalError("PR_ResumeExecution: no run to resume at statement %d", point.statement);
    builtin_call = {};
    // As at the start of the outermost invocation: no invocation around this one.
    loop.entry_frame = nullptr;
    loop.limit = loop.profile_left = loop.trace = 0;
    call_stack[0].call = point.entry_call >= 0 ? progs.statements + point.entry_call : nullptr;
    trace_enabled = point.trace;
    watched.resume_started = point.started - 1;  // the first statement is counted again
    RunStatements<true, true>(0, point.statement);
}

// Enters compiled function [f]; the loop does the same in place.
int32_t PR_PushCall(FunctionRecord* f) {
    WriteBuiltinCallState();
    CallState state = LoadCallState();
    int32_t s = EnterFunction(state, progs.globals, progs.statements + current_statement, DescriptorOf(f));
    StoreCallState(state);
    return s;
}

// Leaves the current function, refusing a return with no frame or with
// fewer saved words than its frame; the loop does the same in place, where
// neither can happen.
int32_t PR_PopCall() {
    WriteBuiltinCallState();
    CallState state = LoadCallState();
    if (state.frame <= call_stack) FatalError("prog stack underflow");
    const FunctionRecord* f = state.function->record;
    const int32_t n = f->frame_words;
    if (n > state.locals - locals_stack) {
        locals_used -= n;
        PR_RuntimeError("PR_ExecuteProgram: locals stack underflow\n");
    }
    state.locals -= n;
    CopyFrameWords(progs.globals + f->frame_start, state.locals, n);
    state.frame--;
    state.function = state.frame->caller;
    StoreCallState(state);
    return static_cast<int32_t>(state.frame->call - progs.statements);
}

// Push p (0 the oldest) entered the caller of frame p + 1, or the running
// function for the newest; push p's saved words begin where those of the
// pushes before it end. A push whose function is unknown or has a negative
// frame makes the sum unknown: then no word is saved as far as this knows.
PR_Word* PR_SavedWord(int32_t frame, int32_t word) {
    WriteBuiltinCallState();
    const int32_t depth = call_depth;
    if (frame <= 0 || depth <= 0 || depth > pr_limits.call_depth) return nullptr;
    const int32_t newer = frame < depth ? depth - frame : 0;  // the oldest push newer than [frame]
    int64_t offset = 0;
    int64_t found = -1;
    for (int32_t p = 0; p < depth; p++) {
        const FunctionRecord* f = current_function;
        if (p + 1 < depth) f = call_stack[p + 1].caller ? call_stack[p + 1].caller->record : nullptr;
        if (!f || f->frame_words < 0) return nullptr;
        if (p >= newer && found < 0 && word >= f->frame_start &&
            word < static_cast<int64_t>(f->frame_start) + f->frame_words)
            found = offset + (word - f->frame_start);
        offset += f->frame_words;
    }
    if (found < 0 || offset != locals_used || offset > pr_limits.locals_words) return nullptr;
    return locals_stack + found;
}

// Prints the failing statement, the stack trace and the message formatted
// from [format], then ends the run with "Program error".
void PR_RuntimeError(const char* format, ...) {
    WriteBuiltinCallState();  // when a builtin reports
    if (host_report_hook) host_report_hook();
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // Outside a run of a loaded program there is no statement to show.
    if (progs.header && current_statement >= 0 && current_statement < progs.header->statement_count)
        PR_TraceStatement(progs.statements + current_statement);
    PR_PrintCallStack();
    printf("%s\n", message);
    if (pr_hooks.runtime_error) pr_hooks.runtime_error(message);
    call_depth = 0;
    // For the hooks' fatal event, which takes it back at once (exec/pr_hooks.cpp).
    if (pr_hooks.mask & PR_HOOK_FATAL) pending_run_error = message;
    FatalError("Program error");
}

namespace {
void PrintFunction(const FunctionRecord* f) {
    if (!f) {
        printf("<NO FUNCTION>\n");
        return;
    }
    printf("%12s : %s\n", progs.strings + f->source_file, progs.strings + f->name);
}
}  // namespace

int32_t PR_CallDepth() {
    WriteBuiltinCallState();
    return call_depth;
}

int32_t PR_CurrentStatement() {
    WriteBuiltinCallState();
    return current_statement;
}

int32_t PR_LocalsUsed() {
    WriteBuiltinCallState();
    return locals_used;
}

CallFrame PR_CallFrameAt(int32_t i) {
    WriteBuiltinCallState();
    if (i < 0 || i >= pr_limits.call_depth) return {nullptr, nullptr};
    CallFrame frame = call_stack[i];
    // The loop's marks: no CALL of the table, in either instance.
    if (frame.call == END_OF_INVOCATION ||
        (!progs.last_statement_falls_through && frame.call == progs.statements + progs.header->statement_count - 1))
        frame.call = nullptr;
    return frame;
}

// Prints the running function and then the function of every saved frame, newest first.
void PR_PrintCallStack() {
    WriteBuiltinCallState();
    if (pr_hooks.call_stack) return pr_hooks.call_stack();
    if (call_depth == 0) {
        printf("<NO STACK>\n");
        return;
    }
    PrintFunction(current_function);
    for (int32_t i = call_depth - 1; i >= 0; i--)
        PrintFunction(call_stack[i].caller ? call_stack[i].caller->record : nullptr);
}

void PR_ResetExecution() {
    current_function = nullptr;
    pending_run_error = nullptr;
    current_statement = 0;
    call_depth = 0;
    locals_used = 0;
    trace_enabled = 0;
    builtin_argc = 0;
    builtin_call = {};
    PR_SetLimits(PR_DEFAULT_LIMITS);
    memset(call_stack, 0, static_cast<size_t>(pr_limits.call_depth) * sizeof(CallFrame));
    memset(locals_stack, 0, static_cast<size_t>(pr_limits.locals_words + PR_FRAME_COPY_SPARE_WORDS) * sizeof(PR_Word));
}

void PR_SetLimits(const PR_Limits& limits) {
    if (!(limits.statements == PR_NO_STATEMENT_LIMIT ||
          (limits.statements >= 1 && limits.statements <= PR_STATEMENTS_LIMIT_MAX)) ||
        limits.call_depth < 1 || limits.call_depth > PR_CALL_DEPTH_MAX || limits.locals_words < 0 ||
        limits.locals_words > PR_LOCALS_WORDS_MAX)
        FatalError("PR_SetLimits: a limit out of range (%d statements, depth %d, %d locals words)",
                   limits.statements, limits.call_depth, limits.locals_words);
    if (call_depth != 0 || locals_used != 0) FatalError("PR_SetLimits: the limits change while a function is active");
    pr_limits = limits;
    statement_span = limits.statements == PR_NO_STATEMENT_LIMIT ? UNLIMITED_SPAN : limits.statements;
    loop.call_stack_end = call_stack + limits.call_depth;
    loop.locals_end = reinterpret_cast<uintptr_t>(locals_stack + limits.locals_words);
}
