// exec/pr_exec.cpp: the statement loop of PR_ExecuteProgram with every
// instruction, entering and leaving compiled functions, and the run-time error report.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "builtins/builtins.h"
#include "entity/edict.h"
#include "exec/exec.h"
#include "host/host.h"
#include "progs/pr_strings.h"

FunctionRecord* current_function;
int32_t current_statement;
int32_t call_depth;
CallFrame call_stack[MAX_CALL_DEPTH];
int32_t locals_used;
PR_Word locals_stack[LOCALS_STACK_WORDS];
int trace_enabled;
int32_t builtin_argc;

namespace {

// Float truth of the logic instructions and zero tests: zero of either sign
// and NaN are false. The comparison is ordered, so a NaN fails both halves.
inline bool FloatTrue(float x) { return x < 0.0f || x > 0.0f; }

// a = b, or the comparison is unordered (a NaN on either side).
inline bool FloatEqualOrUnordered(float a, float b) { return !(a < b || a > b); }

// The integral conversion of BITAND and BITOR: truncate toward zero to 64
// bits and keep the low 32 as a signed integer; a NaN or a magnitude of
// 2^63 or more gives 0.
inline int32_t IntegralBits(float x) {
    if (!(std::fabs(x) < 9223372036854775808.0f)) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(x))));
}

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

// The call state that entering and leaving a function changes. The loop
// keeps it in locals and writes it back (StoreCallState) before anything
// outside the loop can look at it: a builtin, a run-time error report, the
// end of the invocation.
struct CallState {
    FunctionRecord* function;  // current_function
    int32_t depth;             // call_depth
    int32_t used;              // locals_used
};
inline CallState LoadCallState() { return {current_function, call_depth, locals_used}; }
inline void StoreCallState(const CallState& state) {
    current_function = state.function;
    call_depth = state.depth;
    locals_used = state.used;
}

// Enters compiled function [f] from [state]: saves the caller on the call
// stack and the function's frame words on the locals stack, then packs the
// arguments from their three-word slots into the frame, word by word in
// ascending order. [one_word] is the loader's mark for a function whose
// parameters are all one word. The frame is pushed before either limit is
// tested, so a refused call is reported with it in place. Returns the
// statement before f's first.
inline __attribute__((always_inline)) int32_t EnterFunction(CallState& state, PR_Word* const g, FunctionRecord* f,
                                                            bool one_word) {
    call_stack[state.depth] = {current_statement, state.function};
    state.depth++;
    if (state.depth >= MAX_CALL_DEPTH) [[unlikely]] {
        StoreCallState(state);
        PR_RuntimeError("stack overflow");
    }

    // The record's fields are read once: stores into the global store may
    // alias anything as far as the compiler knows.
    const int32_t n = f->frame_words;
    const int32_t start = f->frame_start;
    const int32_t params = f->param_count;
    uint8_t param_words[8];
    memcpy(param_words, f->param_words, sizeof param_words);
    if (state.used + n > LOCALS_STACK_WORDS) [[unlikely]] {
        StoreCallState(state);
        PR_RuntimeError("PR_ExecuteProgram: locals stack overflow\n");
    }

    CopyFrameWords(locals_stack + state.used, g + start, n);
    state.used += n;

    PR_Word* o = g + start;
    if (one_word) {
        // Ascending as in the loop below: a frame over the parameter slots
        // reads each slot after the writes before it.
#define PARM(i) o[i] = g[GLOBAL_PARM(i)]
        switch (params) {
        case 1: PARM(0); break;
        case 2: PARM(0); PARM(1); break;
        case 3: PARM(0); PARM(1); PARM(2); break;
        case 4: PARM(0); PARM(1); PARM(2); PARM(3); break;
        case 5: PARM(0); PARM(1); PARM(2); PARM(3); PARM(4); break;
        case 6: PARM(0); PARM(1); PARM(2); PARM(3); PARM(4); PARM(5); break;
        case 7: PARM(0); PARM(1); PARM(2); PARM(3); PARM(4); PARM(5); PARM(6); break;
        case 8: PARM(0); PARM(1); PARM(2); PARM(3); PARM(4); PARM(5); PARM(6); PARM(7); break;
        default: break;
        }
#undef PARM
    } else {
        for (int32_t i = 0; i < params; i++) {
            const PR_Word* slot = g + GLOBAL_PARM(i);
            for (int32_t j = 0; j < param_words[i]; j++) *o++ = slot[j];
        }
    }

    state.function = f;
    return f->entry_statement - 1;
}

// Leaves the current function of [state]: restores its frame words and the
// caller. Returns the statement held in the frame removed.
inline __attribute__((always_inline)) int32_t LeaveFunction(CallState& state, PR_Word* const g) {
    if (state.depth <= 0) [[unlikely]] FatalError("prog stack underflow");
    const FunctionRecord* f = state.function;
    const int32_t n = f->frame_words;
    const int32_t start = f->frame_start;
    state.used -= n;
    if (state.used < 0) [[unlikely]] {
        StoreCallState(state);
        PR_RuntimeError("PR_ExecuteProgram: locals stack underflow\n");
    }
    CopyFrameWords(g + start, locals_stack + state.used, n);
    state.depth--;
    state.function = call_stack[state.depth].function;
    return call_stack[state.depth].statement;
}

// The loop's limit on the statements it starts before it takes the slow
// path: the runaway limit, or 0 while tracing is on so that every statement
// is printed.
inline int32_t SlowPathLimit() { return trace_enabled ? 0 : RUNAWAY_LIMIT; }

// GCC merges the identical tails of the instruction cases into one shared
// dispatch jump, which costs the threaded dispatch its point; keep them apart.
#if PR_COMPUTED_GOTO && defined(__GNUC__) && !defined(__clang__)
#define PR_LOOP_ATTRIBUTES __attribute__((optimize("no-crossjumping")))
#else
#define PR_LOOP_ATTRIBUTES
#endif

// Runs the function just entered from statement [first] on until the call
// depth is back at [entry_depth]. [kGuardEnd] adds the test for running past
// the last statement; only files whose last statement can fall through need
// it, so the common instance has no such test. [kWatched] is the instance
// that a tool's statement hook gets: every statement takes the slow path and
// is shown to the hook there, so the other instances carry no test for it.
template <bool kGuardEnd, bool kWatched = false>
PR_LOOP_ATTRIBUTES void RunStatements(const int32_t entry_depth, const int32_t first) {
    Statement* const statements = progs.statements;
    const Statement* const statements_end = statements + progs.header->statement_count;
    PR_Word* const g = progs.globals;
    FunctionRecord* const functions = progs.functions;
    const int32_t function_count = progs.header->function_count;
    const uint8_t* const one_word_params = progs.one_word_params;
    uint8_t* const pool = edict_pool;
    const uint32_t area = static_cast<uint32_t>(progs.edict_area_bytes);
    const int32_t field_words = progs.header->entity_field_words;
    const Modulus record_bytes = MakeModulus(static_cast<uint32_t>(progs.edict_size));

    const Statement* st = statements + first;  // the statement about to run, s
    // The statements started by this invocation are counted down from the
    // limit, so one decrement and sign test per statement covers the runaway
    // limit and tracing: statements_run = limit - left at every point.
    int32_t limit = kWatched ? 0 : SlowPathLimit();
    int32_t left = limit;          // statements the loop may start before the slow path
    int32_t profile_left = limit;  // left at the latest CALL (statements_run then: limit - profile_left)
    CallState state = LoadCallState();

// Operands: word a, b or c of the global store, and their readings.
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
        StoreCallState(state);                  \
        current_statement = STATEMENT_INDEX();  \
        PR_RuntimeError(__VA_ARGS__);           \
    } while (0)
// Starts statement st: the end guard, then the count whose limit test also
// covers tracing (the slow path sorts the two out), then the op.
#define BEGIN_STATEMENT()                                                        \
    do {                                                                         \
        if (kGuardEnd && st == statements_end) [[unlikely]] goto ran_past_end;   \
        if (--left < 0) [[unlikely]] goto slow_statement;                        \
        DECODE();                                                                \
    } while (0)
// Ends an instruction that goes on with the next statement.
#define NEXT()               \
    do {                     \
        st++;                \
        BEGIN_STATEMENT();   \
    } while (0)
// Ends an instruction that has set st to the statement to run next.
#define JUMP() BEGIN_STATEMENT()

#if PR_COMPUTED_GOTO
    static void* const dispatch_table[OP_COUNT] = {
#define OPCODE(num, name, printed, a, b, c) &&op_##name,
#include "progs/pr_opcodes.def"
#undef OPCODE
    };
#define CASE(name) op_##name:
#if PR_LOOP_CHECKS_OPCODES
#define DECODE()                                                \
    do {                                                        \
        if (st->op >= OP_COUNT) [[unlikely]] goto bad_opcode;   \
        goto* dispatch_table[st->op];                           \
    } while (0)
#else
#define DECODE() goto* dispatch_table[st->op]
#endif
#else
#define CASE(name) case OP_##name:
#define DECODE() goto decode
#endif

    BEGIN_STATEMENT();

slow_statement:
    if (limit - left > RUNAWAY_LIMIT) RAISE("runaway loop error");
    if constexpr (kWatched) {
        StoreCallState(state);
        pr_hooks.statement(STATEMENT_INDEX());
    }
    if (trace_enabled) PR_TraceStatement(st);
#if PR_COMPUTED_GOTO
    DECODE();
#else
decode:
    switch (st->op) {
#endif

    /* OP_MUL_F  a b c
    ** c := a * b
    */
    CASE(MUL_F) {
        SET_FC(FA * FB);
        NEXT();
    }

    /* OP_MUL_V  a b c
    ** c := a0*b0 + a1*b1 + a2*b2
    ** Summed in that order in double precision and rounded once when stored,
    ** so (2^24, 1, -2^24) . (1, 1, 1) gives 1.
    */
    CASE(MUL_V) {
        const PR_Word* a = OPA;
        const PR_Word* b = OPB;
        double sum = static_cast<double>(a[0].f) * b[0].f + static_cast<double>(a[1].f) * b[1].f;
        sum += static_cast<double>(a[2].f) * b[2].f;
        SET_FC(sum);
        NEXT();
    }

    /* OP_MUL_FV  a b c
    ** ci := a * bi, i = 0, 1, 2
    ** Each component reads a and bi just before it writes ci: a result that
    ** overlaps the float multiplies later components by the fresh c0.
    */
    CASE(MUL_FV) {
        PR_Word* c = OPC;
        c[0].f = FA * OPB[0].f;
        c[1].f = FA * OPB[1].f;
        c[2].f = FA * OPB[2].f;
        NEXT();
    }

    /* OP_MUL_VF  a b c
    ** ci := b * ai, i = 0, 1, 2, each read just before its write
    */
    CASE(MUL_VF) {
        PR_Word* c = OPC;
        c[0].f = FB * OPA[0].f;
        c[1].f = FB * OPA[1].f;
        c[2].f = FB * OPA[2].f;
        NEXT();
    }

    /* OP_DIV  a b c
    ** c := a / b
    ** b == 0 gives an infinity, or a NaN for 0/0; nothing is reported.
    */
    CASE(DIV) {
        SET_FC(FA / FB);
        NEXT();
    }

    /* OP_ADD_F  a b c
    ** c := a + b
    */
    CASE(ADD_F) {
        SET_FC(FA + FB);
        NEXT();
    }

    /* OP_ADD_V  a b c
    ** ci := ai + bi, i = 0, 1, 2, each read just before its write
    */
    CASE(ADD_V) {
        PR_Word* c = OPC;
        c[0].f = OPA[0].f + OPB[0].f;
        c[1].f = OPA[1].f + OPB[1].f;
        c[2].f = OPA[2].f + OPB[2].f;
        NEXT();
    }

    /* OP_SUB_F  a b c
    ** c := a - b
    */
    CASE(SUB_F) {
        SET_FC(FA - FB);
        NEXT();
    }

    /* OP_SUB_V  a b c
    ** ci := ai - bi, i = 0, 1, 2, each read just before its write
    */
    CASE(SUB_V) {
        PR_Word* c = OPC;
        c[0].f = OPA[0].f - OPB[0].f;
        c[1].f = OPA[1].f - OPB[1].f;
        c[2].f = OPA[2].f - OPB[2].f;
        NEXT();
    }

    /* OP_EQ_F  a b c
    ** c := a == b
    ** Unordered (a NaN on either side) counts as equal; -0 equals +0.
    */
    CASE(EQ_F) {
        SET_TRUTH(FloatEqualOrUnordered(FA, FB));
        NEXT();
    }

    /* OP_EQ_V  a b c
    ** c := every component pair equal or unordered
    */
    CASE(EQ_V) {
        const PR_Word* a = OPA;
        const PR_Word* b = OPB;
        SET_TRUTH(FloatEqualOrUnordered(a[0].f, b[0].f) && FloatEqualOrUnordered(a[1].f, b[1].f) &&
                  FloatEqualOrUnordered(a[2].f, b[2].f));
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
    CASE(EQ_E)
    CASE(EQ_FNC) {
        SET_TRUTH(IA == IB);
        NEXT();
    }

    /* OP_NE_F  a b c
    ** c := a != b, ordered: always the opposite of OP_EQ_F
    */
    CASE(NE_F) {
        SET_TRUTH(!FloatEqualOrUnordered(FA, FB));
        NEXT();
    }

    /* OP_NE_V  a b c
    ** c := some component pair differs, ordered: the opposite of OP_EQ_V
    */
    CASE(NE_V) {
        const PR_Word* a = OPA;
        const PR_Word* b = OPB;
        SET_TRUTH(!(FloatEqualOrUnordered(a[0].f, b[0].f) && FloatEqualOrUnordered(a[1].f, b[1].f) &&
                    FloatEqualOrUnordered(a[2].f, b[2].f)));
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
        int order = strcmp(a, b);
        SET_FC((order > 0) - (order < 0));
        NEXT();
    }

    /* OP_NE_E, OP_NE_FNC  a b c
    ** c := bits a != bits b
    */
    CASE(NE_E)
    CASE(NE_FNC) {
        SET_TRUTH(IA != IB);
        NEXT();
    }

    /* OP_LE  a b c
    ** c := a <= b, or unordered
    */
    CASE(LE) {
        SET_TRUTH(!(FA > FB));
        NEXT();
    }

    /* OP_GE  a b c
    ** c := a >= b, ordered
    */
    CASE(GE) {
        SET_TRUTH(FA >= FB);
        NEXT();
    }

    /* OP_LT  a b c
    ** c := a < b, or unordered
    */
    CASE(LT) {
        SET_TRUTH(!(FA >= FB));
        NEXT();
    }

    /* OP_GT  a b c
    ** c := a > b, ordered
    */
    CASE(GT) {
        SET_TRUTH(FA > FB);
        NEXT();
    }

    /* OP_INDIRECT_F, _S, _ENT, _FLD, _FNC  a b c
    ** c := field b of entity a, the pool word at byte a + 4 + 4b
    ** The entity test admits any byte offset below the pool's size; an
    ** offset inside the last record whose field word would lie past the
    ** pool's end is refused with a message of its own.
    */
    CASE(INDIRECT_F)
    CASE(INDIRECT_S)
    CASE(INDIRECT_ENT)
    CASE(INDIRECT_FLD)
    CASE(INDIRECT_FNC) {
        int32_t e = IA;
        if (static_cast<uint32_t>(e) >= area) [[unlikely]]
            RAISE("Progs attempted to read an out of bounds edict number\n");
        int32_t f = IB;
        if (f < 0 || f >= field_words) [[unlikely]]
            RAISE("Progs attempted to read an invalid field in an edict\n");
        uint32_t at = static_cast<uint32_t>(e) + 4 + 4 * static_cast<uint32_t>(f);
        if (at + 4 > area) [[unlikely]]
            RAISE("Progs attempted to read a field past the end of the edict pool\n");
        *OPC = *reinterpret_cast<const PR_Word*>(pool + at);
        NEXT();
    }

    /* OP_INDIRECT_V  a b c
    ** c..c+2 := fields b..b+2 of entity a
    ** All three words must be field words of the record; e and f are taken
    ** once, before c is written. Past the pool's end as for one word.
    */
    CASE(INDIRECT_V) {
        int32_t e = IA;
        if (static_cast<uint32_t>(e) >= area) [[unlikely]]
            RAISE("Progs attempted to read an out of bounds edict number\n");
        int32_t f = IB;
        if (f < 0 || static_cast<int64_t>(f) + 2 >= field_words) [[unlikely]]
            RAISE("Progs attempted to read an invalid field in an edict\n");
        uint32_t at = static_cast<uint32_t>(e) + 4 + 4 * static_cast<uint32_t>(f);
        if (at + 12 > area) [[unlikely]]
            RAISE("Progs attempted to read a field past the end of the edict pool\n");
        const PR_Word* from = reinterpret_cast<const PR_Word*>(pool + at);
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
        if (static_cast<uint32_t>(e) >= area) [[unlikely]]
            RAISE("Progs attempted to address an out of bounds edict\n");
        if (e == 0) [[unlikely]] RAISE("assignment to world entity");
        int32_t f = IB;
        if (f < 0 || f >= field_words) [[unlikely]]
            RAISE("Progs attempted to address an invalid field in an edict\n");
        uint32_t at = static_cast<uint32_t>(e) + 4 + 4 * static_cast<uint32_t>(f);
        if (at + 4 > area) [[unlikely]]
            RAISE("Progs attempted to address a field past the end of the edict pool\n");
        OPC->i = static_cast<int32_t>(at);
        NEXT();
    }

    /* OP_STORE_F, _S, _ENT, _FLD, _FNC  a b
    ** b := a, the word copied as it is
    */
    CASE(STORE_F)
    CASE(STORE_S)
    CASE(STORE_ENT)
    CASE(STORE_FLD)
    CASE(STORE_FNC) {
        *OPB = *OPA;
        NEXT();
    }

    /* OP_STORE_V  a b
    ** b+i := a+i, i = 0, 1, 2 in that order
    ** A destination one word after the source fills all three words with a0.
    */
    CASE(STORE_V) {
        const PR_Word* a = OPA;
        PR_Word* b = OPB;
        b[0] = a[0];
        b[1] = a[1];
        b[2] = a[2];
        NEXT();
    }

    /* OP_STOREP_F, _S, _ENT, _FLD, _FNC  a b
    ** the four pool bytes from byte b on := word a
    ** b must leave room for the word and must not fall in a record's free
    ** flag word. Pointers need not be multiples of 4.
    */
    CASE(STOREP_F)
    CASE(STOREP_S)
    CASE(STOREP_ENT)
    CASE(STOREP_FLD)
    CASE(STOREP_FNC) {
        int32_t p = IB;
        if (p < 0 || static_cast<uint32_t>(p) > area - 4) [[unlikely]]
            RAISE("Progs attempted to write to an out of bounds edict\n");
        if (Remainder(record_bytes, static_cast<uint32_t>(p)) < 4) [[unlikely]]
            RAISE("Progs attempted to write to an engine edict field\n");
        *reinterpret_cast<PR_Word*>(pool + p) = *OPA;
        NEXT();
    }

    /* OP_STOREP_V  a b
    ** the three pool words from byte b on := a, a+1, a+2 in that order
    ** No free flag test: a pointer at a record's start writes its flag.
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
        NEXT();
    }

    /* OP_DONE, OP_RETURN  a
    ** words 1, 2, 3 := a, a+1, a+2, each read after the write before it;
    ** then leave the function
    ** The invocation returns when the depth is back where it began;
    ** otherwise the caller goes on after its CALL.
    */
    CASE(DONE)
    CASE(RETURN) {
        const PR_Word* a = OPA;
        g[GLOBAL_RETURN] = a[0];
        g[GLOBAL_RETURN + 1] = a[1];
        g[GLOBAL_RETURN + 2] = a[2];
        int32_t s = LeaveFunction(state, g);
        if (state.depth == entry_depth) {
            StoreCallState(state);
            return;
        }
        st = statements + s + 1;
        JUMP();
    }

    /* OP_NOT_F  a c
    ** c := a is false: zero of either sign, or a NaN
    */
    CASE(NOT_F) {
        SET_TRUTH(!FloatTrue(FA));
        NEXT();
    }

    /* OP_NOT_V  a c
    ** c := all three components false
    */
    CASE(NOT_V) {
        const PR_Word* a = OPA;
        SET_TRUTH(!FloatTrue(a[0].f) && !FloatTrue(a[1].f) && !FloatTrue(a[2].f));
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
    CASE(NOT_ENT)
    CASE(NOT_FNC) {
        SET_TRUTH(IA == 0);
        NEXT();
    }

    /* OP_IF  a b
    ** if bits a != 0: s += b (signed)
    ** All 32 bits count: -0 and NaN words branch.
    */
    CASE(IF) {
        if (OPA->u)
            st += static_cast<int16_t>(st->b);
        else
            st++;
        JUMP();
    }

    /* OP_IFNOT  a b
    ** if bits a == 0: s += b (signed)
    */
    CASE(IFNOT) {
        if (!OPA->u)
            st += static_cast<int16_t>(st->b);
        else
            st++;
        JUMP();
    }

    /* OP_CALL0 .. OP_CALL8  a
    ** call function a with 0..8 arguments
    ** Charges the caller's statements since its previous CALL, records the
    ** statement for reports, then runs a builtin in place or enters a
    ** compiled function. Function 0 is "NULL function"; a number outside
    ** the function table is refused with a message of its own.
    */
    CASE(CALL0)
    CASE(CALL1)
    CASE(CALL2)
    CASE(CALL3)
    CASE(CALL4)
    CASE(CALL5)
    CASE(CALL6)
    CASE(CALL7)
    CASE(CALL8) {
        state.function->profile_count = static_cast<int32_t>(
            static_cast<uint32_t>(state.function->profile_count) + static_cast<uint32_t>(profile_left - left));
        profile_left = left;
        current_statement = STATEMENT_INDEX();
        builtin_argc = st->op - OP_CALL0;
        int32_t fn = IA;
        if (fn == 0) [[unlikely]] RAISE("NULL function");
        if (fn < 0 || fn >= function_count) [[unlikely]] RAISE("Bad function number %i", fn);
        FunctionRecord* f = functions + fn;
        int32_t entry = f->entry_statement;
        if (entry < 0) {
            if (entry <= -builtin_count) [[unlikely]] RAISE("Bad builtin call number");
            StoreCallState(state);  // builtins report errors and nested runs use it
            builtin_table[-entry]();
            {
                // Only builtins switch tracing; the count run so far stays.
                int32_t next_limit = kWatched ? 0 : SlowPathLimit();
                left += next_limit - limit;
                profile_left = left;
                limit = next_limit;
            }
            NEXT();
        }
        EnterFunction(state, g, f, one_word_params[fn]);
        st = statements + entry;
        JUMP();
    }

    /* OP_STATE  a b
    ** not supported: ends the run without a report
    */
    CASE(STATE) {
        FatalError("OP_STATE not supported by this interpretter");
    }

    /* OP_GOTO  a
    ** s += a (signed)
    */
    CASE(GOTO) {
        st += static_cast<int16_t>(st->a);
        JUMP();
    }

    /* OP_AND  a b c
    ** c := a and b both true as floats (zero of either sign and NaN are false)
    */
    CASE(AND) {
        SET_TRUTH(FloatTrue(FA) && FloatTrue(FB));
        NEXT();
    }

    /* OP_OR  a b c
    ** c := a or b true as floats
    */
    CASE(OR) {
        SET_TRUTH(FloatTrue(FA) || FloatTrue(FB));
        NEXT();
    }

    /* OP_BITAND  a b c
    ** c := int a & int b, each truncated through a 64-bit integer to its low
    ** 32 bits; a NaN or a magnitude of 2^63 or more converts to 0
    */
    CASE(BITAND) {
        SET_FC(IntegralBits(FA) & IntegralBits(FB));
        NEXT();
    }

    /* OP_BITOR  a b c
    ** c := int a | int b, converted as for OP_BITAND
    */
    CASE(BITOR) {
        SET_FC(IntegralBits(FA) | IntegralBits(FB));
        NEXT();
    }

#if !PR_COMPUTED_GOTO
    default:
        goto bad_opcode;
    }
#endif

#if PR_LOOP_CHECKS_OPCODES
bad_opcode:
    RAISE("Bad opcode %i", st->op);
#endif

ran_past_end:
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
#undef BEGIN_STATEMENT
#undef NEXT
#undef JUMP
#undef CASE
#undef DECODE
}

// True when a whole record starting at byte [ref] lies inside the pool.
bool RecordInPool(int32_t ref) {
    return edict_pool && ref >= 0 && ref <= progs.edict_area_bytes - progs.edict_size;
}

}  // namespace

// Runs function [fnum] to its end. A nested invocation returns when the
// call depth is back at the depth it found.
void PR_ExecuteProgram(int32_t fnum) {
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
    if (pr_hooks.statement)
        RunStatements<true, true>(entry_depth, s + 1);
    else if (progs.last_statement_falls_through)
        RunStatements<true>(entry_depth, s + 1);
    else
        RunStatements<false>(entry_depth, s + 1);
}

// Enters compiled function [f]; the loop does the same in place.
int32_t PR_PushCall(FunctionRecord* f) {
    CallState state = LoadCallState();
    int32_t s = EnterFunction(state, progs.globals, f, progs.one_word_params[PR_FunctionIndex(f)]);
    StoreCallState(state);
    return s;
}

// Leaves the current function; the loop does the same in place.
int32_t PR_PopCall() {
    CallState state = LoadCallState();
    int32_t s = LeaveFunction(state, progs.globals);
    StoreCallState(state);
    return s;
}

// Prints the failing statement, the stack trace and the message formatted
// from [format], then ends the run with "Program error".
void PR_RuntimeError(const char* format, ...) {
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

// Prints the running function and then the function of every saved frame, newest first.
void PR_PrintCallStack() {
    if (pr_hooks.call_stack) return pr_hooks.call_stack();
    if (call_depth == 0) {
        printf("<NO STACK>\n");
        return;
    }
    PrintFunction(current_function);
    for (int32_t i = call_depth - 1; i >= 0; i--) PrintFunction(call_stack[i].function);
}

void PR_ResetExecution() {
    current_function = nullptr;
    current_statement = 0;
    call_depth = 0;
    locals_used = 0;
    trace_enabled = 0;
    builtin_argc = 0;
    memset(call_stack, 0, sizeof call_stack);
    memset(locals_stack, 0, sizeof locals_stack);
}
