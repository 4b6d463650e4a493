// Hot loops as machine code against the interpreter alone: each program runs
// twice in a child, compiled code off and on (every loop compiled at once), and
// output, status, every word of the store, the pool and the profile must agree.
#include <pthread.h>
#include <sys/mman.h>

#include <fstream>

#include "exec/pr_jit.h"
#include "test_engine_fixture.h"

#if PR_JIT
namespace {

// Global words of the programs below.
enum : uint16_t {
    I = 50, ONE, N, C, ACC, HALF, T, NAN_WORD, NEG_ZERO, B, ZERO, FIVE,  // floats
    E = 62, P, X, FIELD_HEALTH, FIELD_ORIGIN, FIELD_NEXT, FIELD_POINTER, PRINT, FTOS, TEXT_REF, NL,
    STOV, TEXT_VECTOR,  // a builtin whose result is a vector, a text it reads as one
    V = 80, W = 83, U = 86, S = 89,  // vectors, three words each
    FRAME = 100,                    // main's frame: 8 words
    TV1 = 110, TV2 = 113, BACK = 116,  // vector temporaries and a constant vector
    TF = 119, C2, BIG,                 // a float temporary, a second truth, a bound
    QUIET, STRCAT, STRLEN, SUBSTRING, TEXT_X,  // builtins without and with direct entries, a text
    CALLED,                                    // a function word the loop below rewrites
};
constexpr int32_t FIELDS = 8;          // field words of a record: health 0, origin 1..3, next 4, pointer 5
constexpr int32_t RECORD = 4 + 4 * FIELDS;

// A program with the store above and main beginning at the next statement.
struct Program {
    ProgramWriter w;
    int32_t main;
    Program() {
        w.globals.resize(128);
        w.entity_field_words = FIELDS;
        w.Op(OP_DONE);
        w.SetFloat(ONE, 1);
        w.SetFloat(HALF, 0.5f);
        w.SetFloat(FIVE, 5);
        w.SetInt(NAN_WORD, 0x7FC00001);
        w.SetInt(NEG_ZERO, static_cast<int32_t>(0x80000000u));
        w.SetInt(FIELD_HEALTH, 0);
        w.SetInt(FIELD_ORIGIN, 1);
        w.SetInt(FIELD_NEXT, 4);
        w.SetInt(FIELD_POINTER, 5);
        w.SetFloat(V, 3), w.SetFloat(V + 1, -5), w.SetFloat(V + 2, 7);
        w.SetFloat(W, 1), w.SetFloat(W + 1, 0.25f), w.SetFloat(W + 2, -2);
        w.SetInt(PRINT, w.Builtin("print", 8));
        w.SetInt(FTOS, w.Builtin("ftos", 9));
        w.SetInt(NL, w.String("\n"));
        w.SetInt(QUIET, w.Builtin("traceoff", 13));  // only a general entry: its CALL leaves compiled code
        w.SetInt(STRCAT, w.Builtin("strcat", 36));
        w.SetInt(STRLEN, w.Builtin("strlen", 35));
        w.SetInt(SUBSTRING, w.Builtin("substring", 37));
        w.SetInt(TEXT_X, w.String("x"));
        w.SetInt(STOV, w.Builtin("stov", 39));
        w.SetInt(TEXT_VECTOR, w.String("1 2 3"));
        main = w.Function("main", FRAME, 8);
        w.Main(main);
    }
    int Here() const { return static_cast<int>(w.statements.size()); }
    // A branch at [from] to [to], as the op's offset operand.
    static uint16_t To(int from, int to) { return static_cast<uint16_t>(static_cast<int16_t>(to - from)); }
    // Sets the offset of the IF or IFNOT at [at] to reach [to].
    void Patch(int at, int to) { w.statements[static_cast<size_t>(at)].b = To(at, to); }
};

// Floats, truths, bit operations and both branch kinds: every statement the
// compiler takes that works on one word, NaN and -0 among the values.
Program ArithmeticLoop(float rounds) {
    Program p;
    ProgramWriter& w = p.w;
    w.SetFloat(N, rounds);
    const int head = w.Op(OP_LT, I, N, C);
    const int exit = w.Op(OP_IFNOT, C, 0);
    w.Op(OP_ADD_F, I, ONE, I);
    w.Op(OP_MUL_F, I, HALF, T);
    w.Op(OP_ADD_F, ACC, T, ACC);
    w.Op(OP_DIV, ACC, I, T);
    w.Op(OP_SUB_F, T, HALF, T);
    w.Op(OP_BITAND, I, N, B);
    w.Op(OP_BITOR, B, T, B);
    w.Op(OP_EQ_F, T, NAN_WORD, C);
    w.Op(OP_NE_F, T, NEG_ZERO, X);
    w.Op(OP_ADD_F, X, C, X);
    w.Op(OP_LE, I, NAN_WORD, C);
    w.Op(OP_GE, I, NAN_WORD, FRAME);
    w.Op(OP_GT, T, I, FRAME + 1);
    w.Op(OP_NOT_F, NEG_ZERO, 0, FRAME + 2);
    w.Op(OP_AND, NAN_WORD, ONE, FRAME + 3);
    w.Op(OP_OR, NEG_ZERO, ZERO, FRAME + 4);
    w.Op(OP_EQ_E, NEG_ZERO, ZERO, FRAME + 5);
    w.Op(OP_NE_FNC, NEG_ZERO, ZERO, FRAME + 6);
    w.Op(OP_NOT_ENT, NEG_ZERO, 0, FRAME + 7);
    w.Op(OP_NOT_FNC, ZERO, 0, C);
    w.Op(OP_STORE_F, B, FRAME + 1);
    const int skip = w.Op(OP_IF, NAN_WORD, 0);  // NaN bits are not zero: always taken
    w.Op(OP_SUB_F, ACC, ACC, ACC);
    p.Patch(skip, p.Here());
    w.Op(OP_GOTO, Program::To(p.Here(), head));
    p.Patch(exit, p.Here());
    w.Op(OP_RETURN, ACC);
    return p;
}

// Vectors: sums, products, compares, the store one word on (STORE_V's
// overlap), each round's values from the round's count, all of them finite.
Program VectorLoop() {
    Program p;
    ProgramWriter& w = p.w;
    w.SetFloat(N, 300);
    const int head = w.Op(OP_ADD_F, I, ONE, I);
    w.Op(OP_ADD_V, V, W, U);
    w.Op(OP_MUL_FV, I, U, S);
    w.Op(OP_MUL_V, S, W, T);
    w.Op(OP_MUL_VF, S, HALF, U);
    w.Op(OP_SUB_V, U, V, FRAME);
    w.Op(OP_EQ_V, V, W, C);
    w.Op(OP_NE_V, V, U, X);
    w.Op(OP_NOT_V, FRAME, 0, B);
    w.Op(OP_STORE_V, W, W + 1);  // w1, w2 := w0
    w.Op(OP_STORE_V, S, FRAME + 3);
    w.Op(OP_MUL_V, FRAME, V, ACC);
    w.Op(OP_LT, I, N, C);
    w.Op(OP_IF, C, Program::To(p.Here(), head));
    w.Op(OP_RETURN, FRAME + 3);
    return p;
}

// Sums and products of two NaNs of different signs and payloads, whose
// result is the loop's own choice of operand order: compiled code leaves
// each such statement to the loop. With [written], the loop writes the
// NaN words itself (a store onto themselves), so the code tests each
// statement; without, they keep their value while the code runs, and the
// code tests them once on the way in and leaves at once.
Program NaNLoop(bool written) {
    Program p;
    ProgramWriter& w = p.w;
    w.SetFloat(N, 200);
    w.SetInt(V, static_cast<int32_t>(0xFFFFFFFFu)), w.SetInt(V + 1, 0x7FFFFFFF), w.SetFloat(V + 2, 2);
    w.SetInt(W, 0x7FC00005), w.SetInt(W + 1, static_cast<int32_t>(0xFFC00009u)), w.SetFloat(W + 2, 1);
    const int head = w.Op(OP_ADD_F, I, ONE, I);
    if (written) {
        w.Op(OP_STORE_V, V, V);
        w.Op(OP_STORE_V, W, W);
    }
    w.Op(OP_MUL_V, V, W, ACC);
    w.Op(OP_ADD_F, V, W, T);
    w.Op(OP_MUL_F, V + 1, W + 1, X);
    w.Op(OP_ADD_V, V, W, U);
    w.Op(OP_MUL_FV, V, W, S);
    w.Op(OP_MUL_VF, W, V + 1, S);
    w.Op(OP_SUB_F, V, W, B);
    // The same as fused pairs: each value with the store of its result.
    w.Op(OP_MUL_V, W, V, T);
    w.Op(OP_STORE_F, T, FRAME);
    w.Op(OP_ADD_F, W, V, T);
    w.Op(OP_STORE_F, T, FRAME + 1);
    w.Op(OP_MUL_F, W + 1, V + 1, T);
    w.Op(OP_STORE_F, T, FRAME + 2);
    w.Op(OP_ADD_V, W, V, U);
    w.Op(OP_STORE_V, U, S);
    w.Op(OP_MUL_FV, W + 1, V, U);
    w.Op(OP_STORE_V, U, S);
    w.Op(OP_MUL_VF, V, W, U);
    w.Op(OP_STORE_V, U, FRAME + 3);
    w.Op(OP_LT, I, N, C);
    w.Op(OP_IF, C, Program::To(p.Here(), head));
    w.Op(OP_RETURN, ACC);
    return p;
}

// Entity records in a chain through field next: each visit reads health
// and origin and writes both back through pointers. The chain is laid in
// the child (LayChain); its last link names [last_next], and the pointer
// field of the last record holds [last_pointer].
Program EntityLoop() {
    Program p;
    ProgramWriter& w = p.w;
    const int head = w.Op(OP_NOT_ENT, E, 0, C);
    const int exit = w.Op(OP_IF, C, 0);
    w.Op(OP_ADDRESS, E, FIELD_HEALTH, P);
    w.Op(OP_INDIRECT_F, E, FIELD_HEALTH, X);
    w.Op(OP_ADD_F, X, ONE, X);
    w.Op(OP_STOREP_F, X, P);
    w.Op(OP_ADD_F, ACC, X, ACC);
    w.Op(OP_INDIRECT_V, E, FIELD_ORIGIN, V);
    w.Op(OP_ADD_V, V, W, V);
    w.Op(OP_ADDRESS, E, FIELD_ORIGIN, P);
    w.Op(OP_STOREP_V, V, P);
    w.Op(OP_INDIRECT_FLD, E, FIELD_POINTER, P);
    w.Op(OP_STOREP_ENT, E, P);
    w.Op(OP_INDIRECT_ENT, E, FIELD_NEXT, E);
    w.Op(OP_GOTO, Program::To(p.Here(), head));
    p.Patch(exit, p.Here());
    w.Op(OP_RETURN, ACC);
    return p;
}

// Lays the chain of EntityLoop over records 1 to [records], whose last
// link is [last_next] and whose last pointer field [last_pointer]; every
// other pointer field points at its record's own health word.
void LayChain(int32_t records, int32_t last_next, int32_t last_pointer) {
    progs.globals[E].i = RECORD;
    for (int32_t r = 1; r <= records; r++) {
        PR_Word* fields = reinterpret_cast<PR_Word*>(edict_pool + r * RECORD + 4);
        fields[4].i = r < records ? (r + 1) * RECORD : last_next;
        fields[5].i = r < records ? r * RECORD + 4 : last_pointer;
    }
}

// A loop of vector stores into record 3, from its rounds 50 on over its
// start, which writes its free flag (1.0, free), then a spawn: the pool
// hears of the store and hands out record 3, the lowest free one.
Program FlagLoop() {
    Program p;
    ProgramWriter& w = p.w;
    w.SetFloat(N, 100);
    w.SetFloat(HALF, 50);
    w.SetFloat(V, 1);
    w.SetInt(P, 3 * RECORD + 4);
    w.SetInt(X, 3 * RECORD);
    w.SetInt(TEXT_REF, w.Builtin("spawn", 5));
    const int head = w.Op(OP_ADD_F, I, ONE, I);
    w.Op(OP_LT, I, HALF, C);
    const int skip = w.Op(OP_IF, C, 0);
    w.Op(OP_STORE_FLD, X, P);
    p.Patch(skip, p.Here());
    w.Op(OP_STOREP_V, V, P);
    w.Op(OP_LT, I, N, C);
    w.Op(OP_IF, C, Program::To(p.Here(), head));
    w.Op(OP_CALL0, TEXT_REF);
    w.Op(OP_STORE_ENT, GLOBAL_RETURN, E);
    w.Op(OP_RETURN, ACC);
    return p;
}

// A loop that prints every 64th round: a builtin call leaves the compiled
// code and comes back at the next backward branch.
Program PrintingLoop() {
    Program p;
    ProgramWriter& w = p.w;
    w.SetFloat(N, 700);
    w.SetFloat(FIVE, 63);
    const int head = w.Op(OP_ADD_F, I, ONE, I);
    w.Op(OP_BITAND, I, FIVE, B);
    const int skip = w.Op(OP_IF, B, 0);
    w.Op(OP_STORE_F, I, GLOBAL_PARM0);
    w.Op(OP_CALL1, FTOS);
    w.Op(OP_STORE_S, GLOBAL_RETURN, GLOBAL_PARM0);
    w.Op(OP_STORE_S, NL, GLOBAL_PARM(1));
    w.Op(OP_CALL2, PRINT);
    p.Patch(skip, p.Here());
    w.Op(OP_LT, I, N, C);
    w.Op(OP_IF, C, Program::To(p.Here(), head));
    w.Op(OP_RETURN, I);
    return p;
}

// A loop that takes a text's length every 64th round, of the text that the
// round's count names as a reference: the first names none, so the direct
// entry of strlen sends its CALL on to the builtin, which reports it.
Program TextLengthLoop() {
    Program p;
    ProgramWriter& w = p.w;
    w.SetFloat(N, 700);
    w.SetFloat(FIVE, 63);
    w.SetInt(TEXT_REF, w.Builtin("strlen", 35));
    const int head = w.Op(OP_ADD_F, I, ONE, I);
    w.Op(OP_BITAND, I, FIVE, B);
    const int skip = w.Op(OP_IF, B, 0);
    w.Op(OP_STORE_F, I, GLOBAL_PARM0);
    w.Op(OP_CALL1, TEXT_REF);
    w.Op(OP_ADD_F, ACC, GLOBAL_RETURN, ACC);
    p.Patch(skip, p.Here());
    w.Op(OP_LT, I, N, C);
    w.Op(OP_IF, C, Program::To(p.Here(), head));
    w.Op(OP_RETURN, I);
    return p;
}

// Text work in every round, as a compiler writes it: a float to text, a
// concatenation, a length and a substring, each builtin's result read by
// the statement right after its CALL. The loop's code calls them itself.
// From round [bad_round] on, the substring's text is the round's count read
// as a reference, which designates none: its entry refuses in the code.
Program TextWorkLoop(float bad_round) {
    Program p;
    ProgramWriter& w = p.w;
    w.SetFloat(N, 700);
    w.SetFloat(BIG, bad_round);
    const int head = w.Op(OP_ADD_F, I, ONE, I);
    w.Op(OP_STORE_F, I, GLOBAL_PARM0);
    w.Op(OP_CALL1, FTOS);
    w.Op(OP_STORE_S, GLOBAL_RETURN, GLOBAL_PARM(1));
    w.Op(OP_STORE_S, TEXT_X, GLOBAL_PARM0);
    w.Op(OP_STORE_S, TEXT_X, GLOBAL_PARM(2));
    w.Op(OP_CALL3, STRCAT);
    w.Op(OP_STORE_S, GLOBAL_RETURN, GLOBAL_PARM0);
    w.Op(OP_STORE_S, GLOBAL_RETURN, T);
    w.Op(OP_CALL1, STRLEN);
    w.Op(OP_ADD_F, ACC, GLOBAL_RETURN, ACC);
    w.Op(OP_GE, I, BIG, C2);
    const int good = w.Op(OP_IFNOT, C2, 0);
    w.Op(OP_STORE_F, I, T);
    p.Patch(good, p.Here());
    w.Op(OP_STORE_S, T, GLOBAL_PARM0);
    w.Op(OP_STORE_F, ONE, GLOBAL_PARM(1));
    w.Op(OP_STORE_F, ONE, GLOBAL_PARM(2));
    w.Op(OP_CALL3, SUBSTRING);
    w.Op(OP_STORE_S, GLOBAL_RETURN, GLOBAL_PARM0);
    w.Op(OP_CALL1, STRLEN);
    w.Op(OP_ADD_F, ACC, GLOBAL_RETURN, ACC);
    w.Op(OP_LT, I, N, C);
    w.Op(OP_IF, C, Program::To(p.Here(), head));
    w.Op(OP_RETURN, ACC);
    return p;
}
Program TextWork() { return TextWorkLoop(1e9f); }

// A CALL whose function word names strlen in odd rounds and ftos in even
// ones: the code made for the one it named first leaves at it for the other.
Program SwitchedBuiltinLoop() {
    Program p;
    ProgramWriter& w = p.w;
    w.SetFloat(N, 700);
    const int head = w.Op(OP_ADD_F, I, ONE, I);
    w.Op(OP_BITAND, I, ONE, B);
    w.Op(OP_STORE_FNC, STRLEN, CALLED);
    const int odd = w.Op(OP_IF, B, 0);
    w.Op(OP_STORE_FNC, FTOS, CALLED);
    p.Patch(odd, p.Here());
    w.Op(OP_STORE_S, TEXT_X, GLOBAL_PARM0);
    w.Op(OP_CALL1, CALLED);
    w.Op(OP_STORE_S, GLOBAL_RETURN, T);
    w.Op(OP_LT, I, N, C);
    w.Op(OP_IF, C, Program::To(p.Here(), head));
    w.Op(OP_RETURN, I);
    return p;
}
Program TextWorkRefused() { return TextWorkLoop(300); }

// A sum written over RETURN in every round and read back after a CALL of
// [builtin] on [text] in between. strlen's result takes only RETURN's first
// word: the other two keep the sum's, which the loop's code may hold in
// registers alone; stov's takes all three.
Program VectorOverResultLoop(uint16_t builtin, uint16_t text) {
    Program p;
    ProgramWriter& w = p.w;
    w.SetFloat(N, 700);
    w.SetFloat(BACK, 30), w.SetFloat(BACK + 1, 20), w.SetFloat(BACK + 2, 10);
    const int head = w.Op(OP_ADD_F, I, ONE, I);
    w.Op(OP_ADD_V, TV1, BACK, GLOBAL_RETURN);
    w.Op(OP_STORE_S, text, GLOBAL_PARM0);
    w.Op(OP_CALL1, builtin);
    w.Op(OP_STORE_V, GLOBAL_RETURN, TV1);
    w.Op(OP_LT, I, N, C);
    w.Op(OP_IF, C, Program::To(p.Here(), head));
    w.Op(OP_RETURN, I);
    return p;
}
Program FloatBesideASum() { return VectorOverResultLoop(STRLEN, TEXT_X); }
Program VectorOverASum() { return VectorOverResultLoop(STOV, TEXT_VECTOR); }

// A loop without end: only the runaway limit stops it.
Program EndlessLoop() {
    Program p;
    ProgramWriter& w = p.w;
    const int head = w.Op(OP_ADD_F, I, ONE, I);
    w.Op(OP_MUL_F, I, HALF, T);
    w.Op(OP_GE, T, FIVE, C);
    const int skip = w.Op(OP_IFNOT, C, 0);
    w.Op(OP_SUB_F, T, FIVE, T);
    w.Op(OP_STORE_F, T, ACC);
    p.Patch(skip, p.Here());
    w.Op(OP_GOTO, Program::To(p.Here(), head));
    return p;
}

#if PR_JIT_FUNCTIONS
// Words of the recursive programs: fib's frame (n, t, a), its function
// word, a constant 2.
enum : uint16_t { FIB_N = 110, FIB_T, FIB_A, FIB, TWO };

// fib([depth]) by recursion, called from main: every call and return of fib
// inside its compiled code. With [print_leaves], each leaf prints its n (a
// builtin call inside the code); with [bad_leaf], the first leaf prints a
// text reference that designates no text, a run-time error of the builtin;
// with [trace_leaf], every leaf switches tracing on; with [builtin_first],
// each call that recurses calls fib(n - 2) first, then runs a text
// instruction, which leaves the code, and a builtin in the interpreter
// before fib(n - 1); with [print_result], main prints the result (calls
// of the interpreter after compiled code returned to it).
Program Recursion(float depth, bool print_leaves, bool bad_leaf, bool trace_leaf = false, bool builtin_first = false,
                  bool print_result = false) {
    Program p;
    ProgramWriter& w = p.w;
    w.SetFloat(N, depth);
    w.SetFloat(TWO, 2);
    w.SetInt(TEXT_REF, 0x7FFFFFF0);
    w.SetInt(B, w.Builtin("traceon", 12));
    w.Op(OP_STORE_F, N, GLOBAL_PARM0);
    w.Op(OP_CALL1, FIB);
    w.Op(OP_STORE_F, GLOBAL_RETURN, ACC);
    if (print_result) {
        w.Op(OP_STORE_F, ACC, GLOBAL_PARM0);
        w.Op(OP_CALL1, FTOS);
        w.Op(OP_STORE_S, GLOBAL_RETURN, GLOBAL_PARM0);
        w.Op(OP_STORE_S, NL, GLOBAL_PARM(1));
        w.Op(OP_CALL2, PRINT);
    }
    w.Op(OP_RETURN, ACC);
    w.SetInt(FIB, w.Function("fib", FIB_N, 3, {1}));
    w.Op(OP_LT, FIB_N, TWO, FIB_T);
    const int recurse = w.Op(OP_IFNOT, FIB_T, 0);
    if (print_leaves) {
        w.Op(OP_STORE_F, FIB_N, GLOBAL_PARM0);
        w.Op(OP_CALL1, FTOS);
        w.Op(OP_STORE_S, GLOBAL_RETURN, GLOBAL_PARM0);
        w.Op(OP_STORE_S, NL, GLOBAL_PARM(1));
        w.Op(OP_CALL2, PRINT);
    }
    if (bad_leaf) {
        w.Op(OP_STORE_S, TEXT_REF, GLOBAL_PARM0);
        w.Op(OP_CALL1, PRINT);
    }
    if (trace_leaf) w.Op(OP_CALL0, B);
    w.Op(OP_RETURN, FIB_N);
    p.Patch(recurse, p.Here());
    w.Op(OP_SUB_F, FIB_N, builtin_first ? uint16_t{TWO} : uint16_t{ONE}, FIB_T);
    w.Op(OP_STORE_F, FIB_T, GLOBAL_PARM0);
    w.Op(OP_CALL1, FIB);
    w.Op(OP_STORE_F, GLOBAL_RETURN, FIB_A);
    if (builtin_first) {
        w.Op(OP_NOT_S, NL, 0, X);
        w.Op(OP_STORE_F, FIB_N, GLOBAL_PARM0);
        w.Op(OP_CALL1, FTOS);
    }
    w.Op(OP_SUB_F, FIB_N, builtin_first ? uint16_t{ONE} : uint16_t{TWO}, FIB_T);
    w.Op(OP_STORE_F, FIB_T, GLOBAL_PARM0);
    w.Op(OP_CALL1, FIB);
    w.Op(OP_ADD_F, FIB_A, GLOBAL_RETURN, FIB_T);
    w.Op(OP_RETURN, FIB_T);
    return p;
}
// fib([depth]) with a frame of nine or ten [words], as a compiler lays
// one out: each CALL saves words the code has just stored, some still in
// registers (2n and n - 1, then the first result and n - 2), some only in
// the store (the compare's truth, the argument), beside words it has not
// touched, and after the calls reads them again. The seventh and ninth
// words get n added by a block laid out after the return, which the code
// runs before the first call: that call saves them (the ninth alone, or
// in a pair with the tenth) as words no statement before it wrote.
enum : uint16_t { WIDE_N = 128, WIDE_FIB = 138 };
Program WideFib(float depth, uint16_t words) {
    Program p;
    ProgramWriter& w = p.w;
    w.globals.resize(WIDE_FIB + 1);
    const auto f = [](int k) { return static_cast<uint16_t>(WIDE_N + k); };
    w.SetFloat(N, depth);
    w.SetFloat(TWO, 2);
    w.Op(OP_STORE_F, N, GLOBAL_PARM0);
    w.Op(OP_CALL1, WIDE_FIB);
    w.Op(OP_STORE_F, GLOBAL_RETURN, ACC);
    w.Op(OP_RETURN, ACC);
    w.SetInt(WIDE_FIB, w.Function("wide_fib", WIDE_N, words, {1}));
    w.Op(OP_LT, f(0), TWO, f(1));
    const int recurse = w.Op(OP_IFNOT, f(1), 0);
    w.Op(OP_RETURN, f(0));
    p.Patch(recurse, p.Here());
    w.Op(OP_MUL_F, f(0), TWO, f(2));
    w.Op(OP_SUB_F, f(0), ONE, f(3));
    const int away = w.Op(OP_GOTO, 0);
    const int back = w.Op(OP_STORE_F, f(3), GLOBAL_PARM0);
    w.Op(OP_CALL1, WIDE_FIB);
    w.Op(OP_STORE_F, GLOBAL_RETURN, f(4));
    w.Op(OP_ADD_F, f(4), f(8), f(4));
    w.Op(OP_ADD_F, f(4), f(6), f(4));
    w.Op(OP_SUB_F, f(3), ONE, f(5));
    w.Op(OP_STORE_F, f(5), GLOBAL_PARM0);
    w.Op(OP_CALL1, WIDE_FIB);
    // the first result and the second + 2n - 2n + the truth (0) + (n - 2 + 2 - n + n - 1 - (n - 2) - 1).
    w.Op(OP_ADD_F, f(4), GLOBAL_RETURN, f(7));
    w.Op(OP_ADD_F, f(7), f(2), f(7));
    w.Op(OP_SUB_F, f(7), f(2), f(7));
    w.Op(OP_ADD_F, f(7), f(1), f(7));
    w.Op(OP_ADD_F, f(5), TWO, f(6));
    w.Op(OP_SUB_F, f(6), f(0), f(6));
    w.Op(OP_ADD_F, f(6), f(3), f(6));
    w.Op(OP_SUB_F, f(6), f(5), f(6));
    w.Op(OP_SUB_F, f(6), ONE, f(6));
    w.Op(OP_ADD_F, f(7), f(6), f(7));
    w.Op(OP_RETURN, f(7));
    w.statements[static_cast<size_t>(away)].a = Program::To(away, p.Here());
    w.Op(OP_ADD_F, f(8), f(0), f(8));
    w.Op(OP_ADD_F, f(6), f(0), f(6));
    w.Op(OP_GOTO, Program::To(p.Here(), back));
    return p;
}
Program WideFib15() { return WideFib(15, 9); }
Program WideFib15TenWords() { return WideFib(15, 10); }
Program Fib15() { return Recursion(15, false, false); }
Program Fib40() { return Recursion(40, false, false); }
Program PrintingFib() { return Recursion(7, true, false); }
Program FailingFib() { return Recursion(9, false, true); }
Program TracingFib() { return Recursion(6, false, false, true); }
Program Fib40AfterABuiltin() { return Recursion(40, false, false, false, true); }
Program PrintedFib() { return Recursion(15, false, false, false, false, true); }

// A recursion to depth 20 whose every RETURN names word 0, just below the
// return words, after storing n (or the sum) there: the three words are
// copied one after the other, each read after the write before it, so all
// three hold that value, and each caller adds the third to its n.
Program ReturnsBelowTheReturnWords() {
    Program p;
    ProgramWriter& w = p.w;
    w.SetFloat(N, 20);
    w.Op(OP_STORE_F, N, GLOBAL_PARM0);
    w.Op(OP_CALL1, FIB);
    w.Op(OP_STORE_F, GLOBAL_RETURN + 2, ACC);
    w.Op(OP_RETURN, ACC);
    w.SetInt(FIB, w.Function("down", FIB_N, 3, {1}));
    w.Op(OP_LT, FIB_N, ONE, FIB_T);
    const int recurse = w.Op(OP_IFNOT, FIB_T, 0);
    w.Op(OP_STORE_F, FIB_N, 0);
    w.Op(OP_RETURN, 0);
    p.Patch(recurse, p.Here());
    w.Op(OP_SUB_F, FIB_N, ONE, FIB_T);
    w.Op(OP_STORE_F, FIB_T, GLOBAL_PARM0);
    w.Op(OP_CALL1, FIB);
    w.Op(OP_ADD_F, GLOBAL_RETURN + 2, FIB_N, FIB_A);
    w.Op(OP_STORE_F, FIB_A, 0);
    w.Op(OP_RETURN, 0);
    return p;
}
#endif

// A loop in the shape a compiler writes: every result through a temporary
// and then stored, the compares' truths tested by the IF right behind (one
// leaving the loop, one skipping inside it, and that truth read again
// later), a vector sum whose result overlaps its operand one word on, and
// the round ended by a store and the GOTO back.
Program CompilerShapedLoop() {
    Program p;
    ProgramWriter& w = p.w;
    w.SetFloat(N, 400);
    w.SetFloat(BIG, 40);
    w.SetFloat(BACK, 30), w.SetFloat(BACK + 1, 20), w.SetFloat(BACK + 2, 10);
    const int head = w.Op(OP_LT, I, N, C);
    const int exit = w.Op(OP_IFNOT, C, 0);
    w.Op(OP_ADD_V, V, W, TV1);
    w.Op(OP_STORE_V, TV1, V);
    w.Op(OP_MUL_V, V, W, TF);
    w.Op(OP_STORE_F, TF, T);
    w.Op(OP_GE, T, BIG, C2);
    const int skip = w.Op(OP_IFNOT, C2, 0);
    w.Op(OP_SUB_V, V, BACK, TV2);
    w.Op(OP_STORE_V, TV2, V);
    p.Patch(skip, p.Here());
    w.Op(OP_ADD_V, U, W, U + 1);
    w.Op(OP_NE_F, C2, ZERO, X);
    w.Op(OP_ADD_F, ACC, X, ACC);
    w.Op(OP_ADD_F, I, ONE, TF);
    w.Op(OP_STORE_F, TF, I);
    w.Op(OP_GOTO, Program::To(p.Here(), head));
    p.Patch(exit, p.Here());
    w.Op(OP_RETURN, ACC);
    return p;
}

// A loop with a loop inside: the inner one compiled on its own, the outer
// one counted block by block, since its rounds have no bound. With
// [sum_after_inner], the inner loop's sum stands between it and the outer
// one's test: the outer round ends in a pair (LT, IF) inside a block, so the
// loop is entered at its LT, part way through that block.
Program NestedLoopsWith(bool sum_after_inner) {
    Program p;
    ProgramWriter& w = p.w;
    w.SetFloat(N, 300);
    const int outer = w.Op(OP_ADD_F, I, ONE, I);
    w.Op(OP_STORE_F, ZERO, T);
    const int inner = w.Op(OP_ADD_F, T, ONE, T);
    if (!sum_after_inner) w.Op(OP_ADD_F, ACC, T, ACC);
    w.Op(OP_LT, T, FIVE, C);
    w.Op(OP_IF, C, Program::To(p.Here(), inner));
    if (sum_after_inner) w.Op(OP_ADD_F, ACC, T, ACC);
    w.Op(OP_LT, I, N, C);
    w.Op(OP_IF, C, Program::To(p.Here(), outer));
    w.Op(OP_RETURN, ACC);
    return p;
}
Program NestedLoops() { return NestedLoopsWith(false); }
Program NestedLoopsEndingInABlock() { return NestedLoopsWith(true); }

// A loop of more much-used words than the registers hold, so that X and
// P stay in the store: each is copied from a word in a register (B, ACC),
// which a bit operation or a sum then rewrites in its register, and read
// back in the same block: the register no longer holds the copy.
Program CopiesOfHotWords() {
    Program p;
    ProgramWriter& w = p.w;
    w.SetFloat(N, 300);
    const int head = w.Op(OP_ADD_F, I, ONE, I);
    for (uint16_t k = 0; k < 8; k++) {
        w.Op(OP_ADD_F, FRAME + k, ONE, FRAME + k);
        w.Op(OP_ADD_F, ACC, FRAME + k, ACC);
    }
    w.Op(OP_ADD_F, B, ONE, B);
    w.Op(OP_STORE_F, B, X);
    w.Op(OP_BITAND, I, N, B);
    w.Op(OP_ADD_F, X, HALF, T);
    w.Op(OP_STORE_F, ACC, P);
    w.Op(OP_ADD_F, ACC, T, ACC);
    w.Op(OP_ADD_F, P, HALF, TF);
    w.Op(OP_LT, I, N, C);
    w.Op(OP_IF, C, Program::To(p.Here(), head));
    w.Op(OP_RETURN, ACC);
    return p;
}

// A loop with a one-statement loop inside, an IF onto itself that spins
// once the fifth round has set its truth: only the runaway limit stops it,
// and the compiled loop around it must test the count at each turn.
Program SpinningLoop() {
    Program p;
    ProgramWriter& w = p.w;
    const int head = w.Op(OP_ADD_F, I, ONE, I);
    w.Op(OP_GE, I, FIVE, C);
    w.Op(OP_IF, C, 0);  // onto itself
    w.Op(OP_GOTO, Program::To(p.Here(), head));
    return p;
}

// A loop that leaves at a builtin call in 63 rounds of 64: its code is
// tried, then left to the interpreter.
Program MostlyCallingLoop() {
    Program p;
    ProgramWriter& w = p.w;
    w.SetFloat(N, 5000);
    w.SetFloat(FIVE, 63);
    const int head = w.Op(OP_ADD_F, I, ONE, I);
    w.Op(OP_BITAND, I, FIVE, B);
    const int skip = w.Op(OP_IFNOT, B, 0);
    w.Op(OP_CALL0, QUIET);
    p.Patch(skip, p.Here());
    w.Op(OP_LT, I, N, C);
    w.Op(OP_IF, C, Program::To(p.Here(), head));
    w.Op(OP_RETURN, I);
    return p;
}

// What the child prints when the run ends, either way: every word of the
// store, the pool, each function's profile count and the statement shown.
void DumpState() {
    printf("\nstore:");
    for (int32_t k = 0; k < progs.header->global_count; k++) printf(" %08x", progs.globals[k].u);
    uint64_t hash = 1469598103934665603ull;
    for (int32_t k = 0; k < progs.edict_area_bytes; k++) hash = (hash ^ edict_pool[k]) * 1099511628211ull;
    printf("\npool: %016llx\nprofile:", static_cast<unsigned long long>(hash));
    for (int32_t f = 0; f < progs.header->function_count; f++) printf(" %d", progs.functions[f].profile_count);
    printf("\nstatement: %d\n", PR_CurrentStatement());
    // Whether compiled code ran: on the last line, which the comparison drops.
    printf("compiled runs: %s\n", pr_jit.runs > 0 ? "some" : "none");
}

struct JitRun {
    ChildResult result;
    std::string compiled;  // "some" or "none"
};

// Runs [prepare] then main in a child with compiled code [on] or off,
// using the three-operand float forms where the processor has them when
// [three_operand].
JitRun RunProgram(bool on, int32_t statement_limit, const std::function<void()>& prepare, bool three_operand = true) {
    ChildResult r = RunInChild([&] {
        pr_jit.enabled = on;
        pr_jit.threshold = 1;
        pr_jit.three_operand = three_operand;
        PR_SetLimits({statement_limit, MAX_CALL_DEPTH, LOCALS_STACK_WORDS});
        prepare();
        atexit(DumpState);
        PR_ExecuteProgram(progs.globals[GLOBAL_MAIN_FUNCTION].i);
        exit(0);
    });
    const size_t last = r.output.rfind("compiled runs: ");
    std::string compiled = last == std::string::npos ? "" : r.output.substr(last + 15);
    if (last != std::string::npos) r.output.erase(last);
    return {r, compiled};
}

struct JitCase {
    const char* name;
    Program (*program)();
    int32_t statement_limit;
    std::function<void()> prepare;
    const char* ends_with;  // the last words of the output before the dump; "" for none at all
};

void PrintTo(const JitCase& c, std::ostream* os) { *os << c.name; }

Program Arithmetic() { return ArithmeticLoop(5000); }
Program NaNsKept() { return NaNLoop(false); }
Program NaNsWritten() { return NaNLoop(true); }

class JitDifferential : public ::testing::TestWithParam<JitCase> {};

TEST_P(JitDifferential, CompiledCodeLeavesWhatTheInterpreterLeaves) {
    const JitCase& c = GetParam();
    LoadEngineProgram(c.program().w);
    const JitRun interpreted = RunProgram(false, c.statement_limit, c.prepare);
    const JitRun compiled = RunProgram(true, c.statement_limit, c.prepare);
    const JitRun two_operand = RunProgram(true, c.statement_limit, c.prepare, false);
    EXPECT_EQ(interpreted.compiled, "none\n");
    EXPECT_EQ(compiled.compiled, "some\n") << "no loop ran as machine code";
    EXPECT_EQ(compiled.result, interpreted.result);
    EXPECT_EQ(two_operand.result, interpreted.result) << "without the three-operand forms";
    const std::string& out = interpreted.result.output;
    const std::string tail = out.substr(0, out.find("\nstore:"));
    if (!*c.ends_with) {
        EXPECT_EQ(tail, "");
    }
    EXPECT_TRUE(tail.size() >= strlen(c.ends_with) &&
                tail.compare(tail.size() - strlen(c.ends_with), std::string::npos, c.ends_with) == 0)
        << tail;
}

const auto no_preparation = [] {};

INSTANTIATE_TEST_SUITE_P(
    Loops, JitDifferential,
    ::testing::Values(
        JitCase{"arithmetic", Arithmetic, RUNAWAY_LIMIT, no_preparation, ""},
        JitCase{"vectors", VectorLoop, RUNAWAY_LIMIT, no_preparation, ""},
        JitCase{"nan_operands", NaNsKept, RUNAWAY_LIMIT, no_preparation, ""},
        JitCase{"nan_operands_written", NaNsWritten, RUNAWAY_LIMIT, no_preparation, ""},
        JitCase{"entity_chain", EntityLoop, RUNAWAY_LIMIT, [] { LayChain(200, 0, 200 * RECORD + 4); }, ""},
        JitCase{"vector_store_over_a_free_flag", FlagLoop, RUNAWAY_LIMIT,
                [] {
                    for (int k = 0; k < 10; k++) ED_Alloc();
                },
                ""},
        JitCase{"builtin_calls_inside", PrintingLoop, RUNAWAY_LIMIT, no_preparation, "640\n"},
        JitCase{"leaves_in_most_rounds", MostlyCallingLoop, RUNAWAY_LIMIT, no_preparation, ""},
        JitCase{"compiler_shape", CompilerShapedLoop, RUNAWAY_LIMIT, no_preparation, ""},
        // A NaN in a vector the loop never writes: the code leaves on the
        // way in, every time.
        JitCase{"compiler_shape_nan_constant", CompilerShapedLoop, RUNAWAY_LIMIT,
                [] {
                    progs.globals[V + 1].u = 0xFFC00009u;
                    progs.globals[W + 1].u = 0x7FC00005u;
                },
                ""},
        // NaNs in the words it writes: a sum with the constant vector keeps
        // the one NaN; the dot product of two NaN components, and each sum
        // with the NaN total (tested at the statement), are left to the
        // interpreter.
        JitCase{"compiler_shape_nan_operands", CompilerShapedLoop, RUNAWAY_LIMIT,
                [] {
                    progs.globals[V].u = 0xFFC00009u;
                    progs.globals[V + 1].u = 0x7FC00005u;
                    progs.globals[ACC].u = 0xFFC00003u;
                },
                ""},
        // The round's count is tested once at the head: near the limit the
        // interpreter runs the last rounds, and the statement that meets it.
        JitCase{"compiler_shape_limit_inside", CompilerShapedLoop, 2011, no_preparation,
                "runaway loop error\nError:Program error\n"},
        JitCase{"compiler_shape_limit_at_the_store", CompilerShapedLoop, 2013, no_preparation,
                "runaway loop error\nError:Program error\n"},
        // ... and in a round that takes the longest way, by the skipped statements.
        JitCase{"compiler_shape_limit_in_a_long_round", CompilerShapedLoop, 2019, no_preparation,
                "runaway loop error\nError:Program error\n"},
        JitCase{"copies_of_hot_words", CopiesOfHotWords, RUNAWAY_LIMIT, no_preparation, ""},
        JitCase{"nested_loops", NestedLoops, RUNAWAY_LIMIT, no_preparation, ""},
        JitCase{"spin_inside_a_loop", SpinningLoop, 3001, no_preparation, "runaway loop error\nError:Program error\n"},
        JitCase{"nested_loops_limit_inside", NestedLoops, 1003, no_preparation,
                "runaway loop error\nError:Program error\n"},
        // Entered part way through a block with fewer statements left than
        // the rest of it: the interpreter runs them and meets the limit.
        JitCase{"nested_loops_limit_in_the_entered_block", NestedLoopsEndingInABlock, 999, no_preparation,
                "runaway loop error\nError:Program error\n"},
        // The limit falls inside a block of the compiled loop: the interpreter
        // starts the statement that meets it.
        JitCase{"runaway_limit_inside", EndlessLoop, 10007, no_preparation, "runaway loop error\nError:Program error\n"},
        JitCase{"runaway_limit_at_block_start", EndlessLoop, 10003, no_preparation,
                "runaway loop error\nError:Program error\n"},
        // Run-time errors inside compiled code: the interpreter runs the
        // failing statement again and reports it.
        JitCase{"error_field_read", EntityLoop, RUNAWAY_LIMIT, [] { LayChain(150, 0x7FFFFF00, 150 * RECORD + 4); },
                "Progs attempted to address an out of bounds edict\n\nError:Program error\n"},
        JitCase{"error_store_on_free_flag", EntityLoop, RUNAWAY_LIMIT, [] { LayChain(120, 0, 7 * RECORD); },
                "Progs attempted to write to an engine edict field\n\nError:Program error\n"},
        JitCase{"error_store_over_a_free_flag", EntityLoop, RUNAWAY_LIMIT, [] { LayChain(120, 0, 7 * RECORD + 3); },
                "Progs attempted to write to an engine edict field\n\nError:Program error\n"},
        JitCase{"error_store_outside_pool", EntityLoop, RUNAWAY_LIMIT, [] { LayChain(90, 0, -4); },
                "Progs attempted to write to an out of bounds edict\n\nError:Program error\n"},
        // 64.0 read as a reference designates no text.
        JitCase{"error_in_a_direct_builtin", TextLengthLoop, RUNAWAY_LIMIT, no_preparation,
                "bad string reference 1115684864\nError:Program error\n"},
        // Builtins called by the loop's code itself: their results, the
        // profile and the latest CALL as the interpreter leaves them.
        JitCase{"direct_builtins_inside", TextWork, RUNAWAY_LIMIT, no_preparation, ""},
        JitCase{"direct_builtin_word_rewritten", SwitchedBuiltinLoop, RUNAWAY_LIMIT, no_preparation, ""},
        JitCase{"direct_builtin_beside_a_vector_result", FloatBesideASum, RUNAWAY_LIMIT, no_preparation, ""},
        JitCase{"direct_builtin_with_a_vector_result", VectorOverASum, RUNAWAY_LIMIT, no_preparation, ""},
        // A refusal inside the code: the interpreter runs that CALL and reports.
        JitCase{"direct_builtin_refused_inside", TextWorkRefused, RUNAWAY_LIMIT, no_preparation,
                "Error:Program error\n"},
        // The runaway limit on CALLs of a round (22 statements, from the
        // first: round 100's third, seventh, tenth and twentieth), and on
        // the statement after one.
        JitCase{"limit_on_a_direct_call", TextWork, 2202, no_preparation, "runaway loop error\nError:Program error\n"},
        JitCase{"limit_on_a_direct_call_mid_block", TextWork, 2206, no_preparation,
                "runaway loop error\nError:Program error\n"},
        JitCase{"limit_after_a_direct_call", TextWork, 2207, no_preparation,
                "runaway loop error\nError:Program error\n"},
        JitCase{"limit_on_a_direct_call_late", TextWork, 2209, no_preparation,
                "runaway loop error\nError:Program error\n"},
        JitCase{"limit_on_the_last_direct_call", TextWork, 2219, no_preparation,
                "runaway loop error\nError:Program error\n"}),
    [](const ::testing::TestParamInfo<JitCase>& info) { return std::string(info.param.name); });

#if PR_JIT_FUNCTIONS
// Compiled functions calling one another: the same store, output, profile
// and report as the interpreter's, the limits met inside the code included.
INSTANTIATE_TEST_SUITE_P(
    Functions, JitDifferential,
    ::testing::Values(
        JitCase{"recursion", Fib15, RUNAWAY_LIMIT, no_preparation, ""},
        JitCase{"returns_below_the_return_words", ReturnsBelowTheReturnWords, RUNAWAY_LIMIT, no_preparation, ""},
        JitCase{"recursion_with_a_compilers_frame", WideFib15, RUNAWAY_LIMIT, no_preparation, ""},
        JitCase{"recursion_with_a_compilers_frame_ending_in_a_pair", WideFib15TenWords, RUNAWAY_LIMIT, no_preparation, ""},
        // The caller goes on in the interpreter with its own frame and
        // profile once the compiled code has returned to it.
        JitCase{"caller_goes_on_after_the_return", PrintedFib, RUNAWAY_LIMIT, no_preparation, "610\n"},
        JitCase{"builtin_calls_inside", PrintingFib, RUNAWAY_LIMIT, no_preparation, "1\n0\n1\n"},
        // The runaway limit falls inside compiled code some calls deep.
        JitCase{"runaway_limit_inside", Fib15, 3001, no_preparation, "runaway loop error\nError:Program error\n"},
        JitCase{"runaway_limit_at_block_start", Fib15, 3000, no_preparation,
                "runaway loop error\nError:Program error\n"},
        // The depth limit refuses a call of the compiled code: the interpreter
        // runs the CALL again and reports it.
        JitCase{"depth_limit", Fib40, RUNAWAY_LIMIT, no_preparation, "stack overflow\nError:Program error\n"},
        // The same after a builtin call in the interpreter: the report
        // shows the refused CALL and the whole call stack, not what the
        // builtin call left.
        JitCase{"depth_limit_after_a_builtin", Fib40AfterABuiltin, RUNAWAY_LIMIT, no_preparation,
                "stack overflow\nError:Program error\n"},
        JitCase{"builtin_error_inside", FailingFib, RUNAWAY_LIMIT, no_preparation, "Error:Program error\n"},
        // Tracing switched on by a builtin inside the code: the interpreter
        // prints every statement from the next one on.
        JitCase{"tracing_switched_on_inside", TracingFib, RUNAWAY_LIMIT, no_preparation, "RETURN     54(?]                \n"}),
    [](const ::testing::TestParamInfo<JitCase>& info) { return std::string(info.param.name); });
#endif

// Loops whose every statement the compiler takes stay in machine code
// from their first branch back to their end: one entry into compiled code,
// the stores through pointers into records included (the test of a store
// onto a free flag lets every other store pass).
TEST(JitStays, LoopsOfCompiledStatementsRunAsOneEntry) {
    const struct {
        const char* name;
        Program (*program)();
        std::function<void()> prepare;
    } cases[] = {
        {"arithmetic", Arithmetic, no_preparation},
        {"vectors", VectorLoop, no_preparation},
        {"entity_chain", EntityLoop, [] { LayChain(200, 0, 200 * RECORD + 4); }},
        {"direct_builtins", TextWork, no_preparation},
    };
    for (const auto& c : cases) {
        LoadEngineProgram(c.program().w);
        ChildResult r = RunInChild([&c] {
            pr_jit.threshold = 1;
            c.prepare();
            PR_ExecuteProgram(progs.globals[GLOBAL_MAIN_FUNCTION].i);
            printf("runs %d, loops compiled %d\n", pr_jit.runs, pr_jit.compiled);
        });
        EXPECT_EQ(r.output, "runs 1, loops compiled 1\n") << c.name;
    }
}

// A loop that leaves its code at a call in every round runs two statements
// an entry: after its 64 trial entries it is dropped and the interpreter
// runs the rest; one that calls every 64th round keeps its code.
TEST(JitStays, ALoopThatLeavesAtOnceIsDroppedAfterItsTrial) {
    for (const float every : {1.0f, 64.0f}) {
        Program p;
        ProgramWriter& w = p.w;
        w.SetFloat(N, 2000);
        w.SetFloat(FIVE, every - 1);
        const int head = w.Op(OP_ADD_F, I, ONE, I);
        w.Op(OP_BITAND, I, FIVE, B);
        const int skip = w.Op(OP_IF, B, 0);
        w.Op(OP_CALL0, QUIET);
        p.Patch(skip, p.Here());
        w.Op(OP_LT, I, N, C);
        w.Op(OP_IF, C, Program::To(p.Here(), head));
        w.Op(OP_RETURN, I);
        LoadEngineProgram(w);
        ChildResult r = RunInChild([] {
            pr_jit.threshold = 1;
            PR_ExecuteProgram(progs.globals[GLOBAL_MAIN_FUNCTION].i);
            printf("%g, runs %d, loops compiled %d\n", progs.globals[I].f, pr_jit.runs, pr_jit.compiled);
        });
        EXPECT_EQ(r.output, every == 1 ? "2000, runs 64, loops compiled 1\n" : "2000, runs 32, loops compiled 1\n");
    }
}

// A loop whose entries run few statements is tried for a while, then runs
// in the interpreter alone: its code is entered far fewer times than its
// rounds, and never again once it is dropped.
TEST(JitTrial, ALoopThatLeavesInMostRoundsIsDropped) {
    LoadEngineProgram(MostlyCallingLoop().w);
    const ChildResult r = RunInChild([] {
        pr_jit.enabled = true;
        pr_jit.threshold = 1;
        PR_ExecuteProgram(progs.globals[GLOBAL_MAIN_FUNCTION].i);
        const int32_t runs = pr_jit.runs;
        progs.globals[I].f = 0;
        PR_ExecuteProgram(progs.globals[GLOBAL_MAIN_FUNCTION].i);
        printf("entries %s, again %d, compiled %d\n", runs > 0 && runs <= 100 ? "some" : "wrong", pr_jit.runs - runs,
               pr_jit.compiled);
    });
    EXPECT_EQ(r.output, "entries some, again 0, compiled 1\n");
}

// Statement hook for the test below: counts the statements it is shown.
int32_t hooked_statements;
void CountHooked(const PR_HookInfo&) { hooked_statements++; }

// A hook that a tool sets between two invocations (a debugger attached
// mid-run) sees every statement of the next one, as with the interpreter
// alone: no compiled code runs while a hook watches, though the loop was
// compiled by the invocation before.
TEST(JitHooks, AHookSetBetweenInvocationsSeesEveryStatement) {
    LoadEngineProgram(ArithmeticLoop(400).w);
    auto run = [](bool on) {
        return RunInChild([on] {
            pr_jit.enabled = on;
            pr_jit.threshold = 1;
            const int32_t main = progs.globals[GLOBAL_MAIN_FUNCTION].i;
            PR_ExecuteProgram(main);
            const int32_t runs = pr_jit.runs;
            progs.globals[I].f = 0;
            PR_AddHook(CountHooked, PR_HOOK_STATEMENT);
            PR_ExecuteProgram(main);
            PR_RemoveHook(CountHooked);
            printf("first %s, hooked %d, runs after %d, acc %08x\n", runs > 0 ? "compiled" : "interpreted",
                   hooked_statements, pr_jit.runs - runs, progs.globals[ACC].u);
        });
    };
    const ChildResult interpreted = run(false);
    const ChildResult compiled = run(true);
    ASSERT_EQ(compiled.status, 0);
    EXPECT_EQ(compiled.output.substr(0, 15), "first compiled,");
    EXPECT_EQ(compiled.output.substr(15), interpreted.output.substr(18));
    EXPECT_NE(compiled.output.find("runs after 0,"), std::string::npos);
}

#if PR_JIT_FUNCTIONS
// The same for compiled functions: the code that the first invocation
// compiled runs no more once a hook watches.
TEST(JitHooks, AHookSetBetweenInvocationsSeesEveryCall) {
    LoadEngineProgram(Recursion(12, false, false).w);
    auto run = [](bool on) {
        return RunInChild([on] {
            pr_jit.enabled = on;
            pr_jit.threshold = 1;
            const int32_t main = progs.globals[GLOBAL_MAIN_FUNCTION].i;
            PR_ExecuteProgram(main);
            const int32_t runs = pr_jit.runs;
            hooked_statements = 0;
            PR_AddHook(CountHooked, PR_HOOK_STATEMENT);
            PR_ExecuteProgram(main);
            PR_RemoveHook(CountHooked);
            printf("first %s, hooked %d, runs after %d, acc %08x\n", runs > 0 ? "compiled" : "interpreted",
                   hooked_statements, pr_jit.runs - runs, progs.globals[ACC].u);
        });
    };
    const ChildResult interpreted = run(false);
    const ChildResult compiled = run(true);
    ASSERT_EQ(compiled.status, 0);
    EXPECT_EQ(compiled.output.substr(0, 15), "first compiled,");
    EXPECT_EQ(compiled.output.substr(15), interpreted.output.substr(18));
    EXPECT_NE(compiled.output.find("runs after 0,"), std::string::npos);
}

// down([depth]): a recursion [depth] calls deep, each adding 1 on its way back.
Program DeepRecursion(float depth) {
    Program p;
    ProgramWriter& w = p.w;
    w.SetFloat(N, depth);
    w.Op(OP_STORE_F, N, GLOBAL_PARM0);
    w.Op(OP_CALL1, FIB);
    w.Op(OP_STORE_F, GLOBAL_RETURN, ACC);
    w.Op(OP_RETURN, ACC);
    w.SetInt(FIB, w.Function("down", FIB_N, 2, {1}));
    const int base = w.Op(OP_IFNOT, FIB_N, 0);
    w.Op(OP_SUB_F, FIB_N, ONE, FIB_T);
    w.Op(OP_STORE_F, FIB_T, GLOBAL_PARM0);
    w.Op(OP_CALL1, FIB);
    w.Op(OP_ADD_F, GLOBAL_RETURN, ONE, FIB_T);
    w.Op(OP_RETURN, FIB_T);
    p.Patch(base, p.Here());
    w.Op(OP_RETURN, FIB_N);
    return p;
}

// Compiled functions calling one another take no more machine stack than
// the thread has: a recursion 30,000 calls deep, on a thread whose stack is
// 512 KiB, runs to its end as with the interpreter alone (the calls past
// the compiled code's share of the stack go on in the interpreter).
TEST(JitStack, ADeepRecursionFitsASmallStack) {
    LoadEngineProgram(DeepRecursion(30000).w);
    auto run = [](bool on) {
        return RunInChild([on] {
            pr_jit.enabled = on;
            pr_jit.threshold = 1;
            PR_SetLimits({RUNAWAY_LIMIT, PR_CALL_DEPTH_MAX, PR_LOCALS_WORDS_MAX});
            pthread_attr_t attr;
            pthread_attr_init(&attr);
            pthread_attr_setstacksize(&attr, 512 << 10);
            pthread_t thread;
            auto body = [](void*) -> void* {
                PR_ExecuteProgram(progs.globals[GLOBAL_MAIN_FUNCTION].i);
                return nullptr;
            };
            if (pthread_create(&thread, &attr, body, nullptr) != 0) abort();
            pthread_join(thread, nullptr);
            printf("%g, compiled runs %s\n", progs.globals[ACC].f, pr_jit.runs > 0 ? "some" : "none");
        });
    };
    EXPECT_EQ(run(false).output, "30000, compiled runs none\n");
    EXPECT_EQ(run(true).output, "30000, compiled runs some\n");
}

// A call without parameters is a call to the compiler too: a recursion
// made of CALL0s runs in machine code from its one entry by the loop.
TEST(JitCalls, ACallWithoutParametersStaysInCompiledCode) {
    Program p;
    ProgramWriter& w = p.w;
    w.SetFloat(N, 20);
    w.Op(OP_CALL0, FIB);
    w.Op(OP_RETURN, ACC);
    w.SetInt(FIB, w.Function("down", FIB_N, 1));
    const int base = w.Op(OP_IFNOT, N, 0);
    w.Op(OP_SUB_F, N, ONE, N);
    w.Op(OP_CALL0, FIB);
    w.Op(OP_ADD_F, ACC, ONE, ACC);
    p.Patch(base, p.Here());
    w.Op(OP_RETURN, ACC);
    LoadEngineProgram(w);
    ChildResult r = RunInChild([] {
        pr_jit.enabled = true;
        pr_jit.threshold = 1;
        PR_ExecuteProgram(progs.globals[GLOBAL_MAIN_FUNCTION].i);
        printf("%g, runs %d\n", progs.globals[ACC].f, pr_jit.runs);
    });
    EXPECT_EQ(r.output, "20, runs 1\n");
}

// The compiled calls' share of the stack is taken anew at each outermost
// entry, on the stack it runs on: an invocation on the main thread, then
// one on a thread of its own (whose stack lies elsewhere), both run
// compiled code.
TEST(JitStack, EachInvocationTakesTheStackOfItsOwnThread) {
    LoadEngineProgram(Fib15().w);
    ChildResult r = RunInChild([] {
        pr_jit.enabled = true;
        pr_jit.threshold = 1;
        PR_ExecuteProgram(progs.globals[GLOBAL_MAIN_FUNCTION].i);
        const int32_t main_runs = pr_jit.runs;
        pthread_t thread;
        auto body = [](void*) -> void* {
            PR_ExecuteProgram(progs.globals[GLOBAL_MAIN_FUNCTION].i);
            return nullptr;
        };
        if (pthread_create(&thread, nullptr, body, nullptr) != 0) abort();
        pthread_join(thread, nullptr);
        printf("%g, main thread %s, own thread %s\n", progs.globals[ACC].f, main_runs > 0 ? "compiled" : "interpreted",
               pr_jit.runs > main_runs ? "compiled" : "interpreted");
    });
    EXPECT_EQ(r.output, "610, main thread compiled, own thread compiled\n");
}

// Spawn functions of an entity text, each invocation nested in the reading
// of the text, call a compiled function: the code made in the first serves
// the others.
TEST(JitSpawn, SpawnFunctionsCallCompiledFunctions) {
    Program p = Recursion(10, false, false);
    ProgramWriter& w = p.w;
    w.FieldDef(TYPE_STRING, 0, "classname");
    w.FieldDef(TYPE_FLOAT, 5, "health");
    w.Function("worldspawn");
    w.Op(OP_RETURN, 0);
    w.Function("counter");
    w.Op(OP_ADDRESS, GLOBAL_CURRENT_ENTITY, FIELD_POINTER, P);
    w.Op(OP_INDIRECT_F, GLOBAL_CURRENT_ENTITY, FIELD_POINTER, X);
    w.Op(OP_ADD_F, X, N, X);
    w.Op(OP_STORE_F, X, GLOBAL_PARM0);
    w.Op(OP_CALL1, FIB);
    w.Op(OP_STOREP_F, GLOBAL_RETURN, P);
    w.Op(OP_RETURN, 0);
    LoadEngineProgram(w);
    auto run = [](bool on) {
        return RunInChild([on] {
            pr_jit.enabled = on;
            pr_jit.threshold = 1;
            ED_LoadFromFile(
                "{ \"classname\" \"worldspawn\" }\n"
                "{ \"classname\" \"counter\" \"health\" \"3\" }\n"
                "{ \"classname\" \"counter\" \"health\" \"-7\" }\n"
                "{ \"classname\" \"counter\" }\n");
            for (int32_t r = 1; r <= 3; r++) printf("%g ", reinterpret_cast<PR_Word*>(edict_pool + r * RECORD + 24)->f);
            printf("functions compiled %d\n", pr_jit.functions);
        });
    };
    EXPECT_EQ(run(false).output, "0 entities inhibited\n233 2 55 functions compiled 0\n");
    EXPECT_EQ(run(true).output, "0 entities inhibited\n233 2 55 functions compiled 1\n");
}
#endif

// Tracing switched on by the program inside a hot loop prints every later
// statement, each once, exactly as the interpreter does.
TEST(JitHooks, TracingSwitchedOnMidLoopPrintsEveryStatement) {
    Program p;
    ProgramWriter& w = p.w;
    w.SetFloat(N, 300);
    w.SetFloat(FIVE, 250);
    w.SetInt(TEXT_REF, w.Builtin("traceon", 12));
    const int head = w.Op(OP_ADD_F, I, ONE, I);
    w.Op(OP_EQ_F, I, FIVE, C);
    const int skip = w.Op(OP_IFNOT, C, 0);
    w.Op(OP_CALL0, TEXT_REF);
    p.Patch(skip, p.Here());
    w.Op(OP_LT, I, N, C);
    w.Op(OP_IF, C, Program::To(p.Here(), head));
    w.Op(OP_RETURN, I);
    LoadEngineProgram(w);
    const JitRun interpreted = RunProgram(false, RUNAWAY_LIMIT, no_preparation);
    const JitRun compiled = RunProgram(true, RUNAWAY_LIMIT, no_preparation);
    EXPECT_EQ(compiled.compiled, "some\n");
    EXPECT_EQ(compiled.result, interpreted.result);
    EXPECT_GT(interpreted.result.output.size(), 50u * 5);  // 50 rounds traced
}

// Spawn functions of an entity text run hot loops, each invocation nested
// in the reading of the text: the code compiled in the first serves the
// others, each with its own record.
TEST(JitSpawn, SpawnFunctionsRunCompiledLoops) {
    Program p;
    ProgramWriter& w = p.w;
    w.FieldDef(TYPE_STRING, 0, "classname");
    w.FieldDef(TYPE_FLOAT, 5, "health");  // the field that FIELD_POINTER names
    w.SetFloat(N, 50);
    w.Function("worldspawn");
    w.Op(OP_RETURN, 0);
    w.Function("counter");
    w.Op(OP_STORE_F, ZERO, I);
    const int head = w.Op(OP_ADD_F, I, ONE, I);
    w.Op(OP_ADDRESS, GLOBAL_CURRENT_ENTITY, FIELD_POINTER, P);
    w.Op(OP_INDIRECT_F, GLOBAL_CURRENT_ENTITY, FIELD_POINTER, X);
    w.Op(OP_ADD_F, X, I, X);
    w.Op(OP_STOREP_F, X, P);
    w.Op(OP_LT, I, N, C);
    w.Op(OP_IF, C, Program::To(p.Here(), head));
    w.Op(OP_RETURN, 0);
    LoadEngineProgram(w);
    auto run = [](bool on) {
        return RunInChild([on] {
            pr_jit.enabled = on;
            pr_jit.threshold = 1;
            ED_LoadFromFile(
                "{ \"classname\" \"worldspawn\" }\n"
                "{ \"classname\" \"counter\" \"health\" \"3\" }\n"
                "{ \"classname\" \"counter\" \"health\" \"-7\" }\n"
                "{ \"classname\" \"counter\" }\n");
            for (int32_t r = 1; r <= 3; r++) printf("%g ", reinterpret_cast<PR_Word*>(edict_pool + r * RECORD + 24)->f);
            printf("runs %s, loops compiled %d\n", pr_jit.runs >= 3 ? "3 or more" : "fewer", pr_jit.compiled);
        });
    };
    const ChildResult interpreted = run(false);
    const ChildResult compiled = run(true);
    EXPECT_EQ(interpreted.output, "0 entities inhibited\n1278 1268 1275 runs fewer, loops compiled 0\n");
    EXPECT_EQ(compiled.output, "0 entities inhibited\n1278 1268 1275 runs 3 or more, loops compiled 1\n");
}

// A program loaded after another that ran compiled loops starts with tables
// of its own: the loop at the same statement of the second program, with
// another body and a longer statement table, is compiled anew.
TEST(JitLoads, ASecondProgramGetsItsOwnLoops) {
    auto loop_program = [](uint16_t op, int padding) {
        Program p;
        ProgramWriter& w = p.w;
        w.SetFloat(N, 300);
        const int head = w.Op(OP_ADD_F, I, ONE, I);
        w.Op(op, ACC, HALF, ACC);
        w.Op(OP_LT, I, N, C);
        w.Op(OP_IF, C, Program::To(p.Here(), head));
        for (int k = 0; k < padding; k++) w.Op(OP_DONE);
        w.Op(OP_RETURN, ACC);
        return p;
    };
    const Program first = loop_program(OP_ADD_F, 0);
    const Program second = loop_program(OP_SUB_F, 5000);
    auto run = [&](bool on) {
        return RunInChild([&, on] {
            pr_jit.enabled = on;
            pr_jit.threshold = 1;
            LoadInProcess(first.w);
            PR_ExecuteProgram(progs.globals[GLOBAL_MAIN_FUNCTION].i);
            printf("first %g, ", progs.globals[ACC].f);
            LoadInProcess(second.w);
            PR_ExecuteProgram(progs.globals[GLOBAL_MAIN_FUNCTION].i);
            printf("second %g, loops compiled %d\n", progs.globals[ACC].f, pr_jit.compiled);
        });
    };
    EXPECT_EQ(run(false).output, "first 150, second -150, loops compiled 0\n");
    EXPECT_EQ(run(true).output, "first 150, second -150, loops compiled 1\n");
}

// progsvm's own threshold: a loop is compiled once 1,000 of its rounds
// have run, so a loop of 999 rounds runs interpreted and one of 1,000 is
// compiled. The switch-dispatch loop counts the branches back, one fewer
// than the rounds, so there the loop of 1,001 rounds is the first compiled.
TEST(JitLoads, ALoopIsCompiledAtItsThousandthRound) {
    const int first_compiled = PR_COMPUTED_GOTO ? 1000 : 1001;
    for (int rounds : {first_compiled - 1, first_compiled}) {
        Program p;
        ProgramWriter& w = p.w;
        w.SetFloat(N, static_cast<float>(rounds));
        const int head = w.Op(OP_ADD_F, I, ONE, I);
        w.Op(OP_LT, I, N, C);
        w.Op(OP_IF, C, Program::To(p.Here(), head));
        w.Op(OP_RETURN, I);
        LoadEngineProgram(w);
        ChildResult r = RunInChild([] {
            PR_ExecuteProgram(progs.globals[GLOBAL_MAIN_FUNCTION].i);
            printf("%g, loops compiled %d, runs %d\n", progs.globals[I].f, pr_jit.compiled, pr_jit.runs);
        });
        EXPECT_EQ(pr_jit.threshold, PR_JIT_DEFAULT_THRESHOLD);
        EXPECT_EQ(r.output, std::to_string(rounds) + (rounds < first_compiled ? ", loops compiled 0, runs 0\n"
                                                                      : ", loops compiled 1, runs 1\n"));
    }
}

// The code pages: no mapping of the process is writable and executable at
// once after a loop was compiled and ran.
TEST(JitPages, NoPageIsWritableAndExecutable) {
    LoadEngineProgram(ArithmeticLoop(50).w);
    ChildResult r = RunInChild([] {
        pr_jit.enabled = true;
        pr_jit.threshold = 1;
        PR_ExecuteProgram(progs.globals[GLOBAL_MAIN_FUNCTION].i);
        std::ifstream maps("/proc/self/maps");
        std::string line;
        while (std::getline(maps, line)) {
            const std::string perms = line.substr(line.find(' ') + 1, 4);
            if (perms[1] == 'w' && perms[2] == 'x') printf("writable and executable: %s\n", line.c_str());
        }
        printf("runs %s\n", pr_jit.runs > 0 ? "some" : "none");
    });
    EXPECT_EQ(r.output, "runs some\n");
}

}  // namespace
#endif
