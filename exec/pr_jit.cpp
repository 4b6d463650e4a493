// exec/pr_jit.cpp: the compiler of hot loops and hot functions to x86-64 machine code, its code
// pages and the heat counts that decide what to compile; the loop calls it at backward branches and entries.
#include "exec/pr_jit.h"

PR_JitState pr_jit = {true, PR_JIT_DEFAULT_THRESHOLD, true, nullptr, 0, 0, 0, false, 0};
PR_JitLoopCall pr_jit_loop_call = {nullptr, 0};

#if PR_JIT
#include <asmjit/x86.h>

#include <pthread.h>
#if defined(__clang__) && !defined(_Bool)
// The C library's processor header spells its results with C's boolean
// type, which clang does not take in C++.
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "builtins/builtins.h"
#include "entity/edict.h"
#include "exec/exec.h"
#include "exec/pr_state.h"
#include "progs/pr_calls.h"
#include "progs/pr_strings.h"
#include "host/host.h"

// The compiled form of a loop, in the words of the loop (exec/pr_exec.cpp):
//   - One function per loop, entered from the interpreter with the
//     statements left before the slow path: at its head (after a backward
//     branch, in the instances that dispatch by the switch), or at the
//     statement whose handler ends the round (the handler instance's
//     jit_unit, the statement given back uncounted). The words the loop's
//     statements name most (HOT_WORDS) live in registers: loaded on the
//     way in, and those the loop writes written back on every way out.
//     Every other word stays in the global store and is read and written
//     there as a memory operand, with the register that holds a word just
//     read or written reused within its block; a compare's word that only
//     the IF right behind reads is stored by that IF as 1.0 or 0.0 on
//     each of its ways (on the way out, when the way leaves the loop), so
//     the store holds every word at every exit. Then it returns where the
//     interpreter goes on and the count left.
//   - Its statements are those from the head up to the backward branch.
//     Each straight run of them (a block: from a head, a branch target or
//     the statement after a branch to the next) counts its statements at
//     once. When no way through a round comes back to a statement inside
//     the loop but the head, the count is tested once a round, at the
//     head, against the longest way through it; otherwise at every block.
//     With fewer left than that, the code leaves at the head (or the
//     block), so the interpreter starts each of those statements itself,
//     and the statement that meets the limit, every trace line and the
//     profile are its own.
//   - A statement the compiler does not take (a call, a return, a text
//     compare, anything that can reach a builtin or the hooks), a branch out
//     of the loop or the end of the loop's statements leaves for the
//     interpreter at that statement, uncounted. A statement that may fail
//     (an entity field outside its record, a pointer store outside the pool
//     or onto a free flag) or that the pool must hear of (a vector store
//     over a free flag) tests the fast case only and otherwise leaves at
//     itself, so the interpreter runs it again and does all it does.
//     A commutative sum or product with a NaN operand leaves the same way
//     (LeaveOnNaN; a vector sum or a dot product by its NaN result), so
//     that which NaN it gives is the loop's own choice; one whose operand
//     no statement of the loop writes (a constant of the frame) needs no
//     test, since that operand is tested once on the way in (NaNFree).
//   - Nothing in the code is a value of the program file but the operands
//     chosen here: the displacements of global words, branch labels, the
//     pool's bounds as immediates.
// The code pages come from the library's runtime with dual mapping: the
// code is written through one mapping that is readable and writable and
// runs through another that is readable and executable, so no page is ever
// writable and executable at once. Where the system refuses dual mapping,
// nothing is compiled and the interpreter runs alone.

extern "C" void* __libc_stack_end;  // the C library's: the top of the main thread's stack

namespace {

using namespace asmjit;

// The compiled loop: the global store, the entity pool, the count left and
// the statement it starts at (the head, or the second way in); returns
// (left << 32) | the statement to go on with.
using CompiledLoop = uint64_t (*)(PR_Word* g, uint8_t* pool, int32_t left, int32_t start);

// The code of the loaded program.
struct JitCode {
    JitRuntime* runtime;            // owns the code pages; null until the first compile
    const Statement* statements;    // the statement table the tables below are for
    int32_t count;                  // its statements
    // Per statement, for the loop whose heat count is there (its head, or
    // in the handler instance the statement that ends its round):
    CompiledLoop* loops;            // its code, or null
    uint8_t* refused;               // it cannot be compiled or does not pay
    struct Runs {
        uint32_t entries;           // entries into the loop's code
        uint64_t statements;        // statements its code ran in all
    }* runs;
    Runs* function_runs;            // per function: its entries from the loop
    int32_t functions;              // the functions function_runs has room for
    bool unusable;                  // the runtime refused code pages: never compile again
};
JitCode jit;

// A compiled loop is kept when its code runs, on average over its first
// TRIAL_ENTRIES entries, at least PAYING_STATEMENTS statements an entry: an
// entry loads every word the loop names and the way out writes back those it
// writes, so a loop that leaves at once (at a call in most of its rounds)
// runs faster in the interpreter alone.
constexpr uint32_t TRIAL_ENTRIES = 64;
constexpr uint64_t PAYING_STATEMENTS = 24;

// The roles of an instruction's operands as the compiler reads them.
enum Role : uint8_t { ROLE_N, ROLE_W, ROLE_V, ROLE_J };
struct OpShape {
    Role a, b, c;
    uint32_t flags;
};
constexpr Role ROLE_OF_N = ROLE_N, ROLE_OF_W = ROLE_W, ROLE_OF_V = ROLE_V, ROLE_OF_J = ROLE_J;
constexpr OpShape op_shapes[OP_COUNT] = {
#define OPCODE(num, name, printed, ra, rb, rc, flags) {ROLE_OF_##ra, ROLE_OF_##rb, ROLE_OF_##rc, flags},
#include "progs/pr_opcodes.def"
#undef OPCODE
};

// Whether the compiler takes [op]; every other op leaves for the interpreter.
bool Compiles(uint16_t op) {
    switch (op) {
    case OP_MUL_F: case OP_MUL_V: case OP_MUL_FV: case OP_MUL_VF: case OP_DIV: case OP_ADD_F: case OP_ADD_V:
    case OP_SUB_F: case OP_SUB_V: case OP_EQ_F: case OP_EQ_V: case OP_EQ_E: case OP_EQ_FNC: case OP_NE_F:
    case OP_NE_V: case OP_NE_E: case OP_NE_FNC: case OP_LE: case OP_GE: case OP_LT: case OP_GT:
    case OP_INDIRECT_F: case OP_INDIRECT_V: case OP_INDIRECT_S: case OP_INDIRECT_ENT: case OP_INDIRECT_FLD:
    case OP_INDIRECT_FNC: case OP_ADDRESS: case OP_STORE_F: case OP_STORE_V: case OP_STORE_S: case OP_STORE_ENT:
    case OP_STORE_FLD: case OP_STORE_FNC: case OP_STOREP_F: case OP_STOREP_V: case OP_STOREP_S:
    case OP_STOREP_ENT: case OP_STOREP_FLD: case OP_STOREP_FNC: case OP_NOT_F: case OP_NOT_V: case OP_NOT_ENT:
    case OP_NOT_FNC: case OP_IF: case OP_IFNOT: case OP_GOTO: case OP_AND: case OP_OR: case OP_BITAND:
    case OP_BITOR:
        return true;
    default:
        return false;
    }
}

// The longest loop compiled, in statements.
constexpr int32_t MAX_LOOP_STATEMENTS = 4096;

// Records an error of the emitter; the loop is then not compiled.
struct EmitErrors : ErrorHandler {
    bool failed = false;
    void handleError(Error, const char*, BaseEmitter*) override { failed = true; }
};

// The words kept in registers across the loop: the most used ones, at most
// this many, so that the statements' own temporaries find registers too
// (16 in all) and nothing goes to the machine stack.
constexpr size_t HOT_WORDS = 11;

// The state of one compile.
struct Emit {
    x86::Compiler* cc;
    int32_t head;                                  // the loop's first statement
    int32_t count;                                 // its statements: head to head + count - 1
    int32_t from;                                  // the second way in (the statement a unit's round ends at), or head
    x86::Gp g, pool, left, resume, start;          // the arguments, and where the code goes on
    // The words of the loop's statements that live in registers, loaded on
    // the way in; every other word stays in the global store and is read
    // and written there as a memory operand, so that only the hot words
    // that the loop writes go back on the way out.
    std::unordered_map<int32_t, x86::Xmm> hot;
    std::vector<int32_t> hot_order;                // the hot words, in the order they are loaded
    std::vector<int32_t> hot_written;              // those some statement may write
    // Within a block: the registers that hold a store word's value just read
    // or written, so that the next statement reads no memory for it.
    std::vector<std::pair<int32_t, x86::Xmm>> held;
    // A function's code: the store words written one at a time since the
    // latest call, in the order the code is laid out (any way there may
    // have written them).
    bool saves = false;
    std::unordered_set<int32_t> stored;
    std::vector<bool> leader;                      // per statement of the loop: a block begins there
    std::vector<Label> labels;                     // per statement of the loop, then its end
    struct Exit {
        int32_t statement;  // where the interpreter goes on
        int32_t uncount;    // statements counted in the block but not run
        int32_t truth;      // a compare's word to store on the way, or -1
        uint32_t bits;      // its value
        Label label;
    };
    std::vector<Exit> exits;
    Label leave;                                   // writes the words back and returns
    int32_t truth_word = -1;                       // the word whose truth the flags hold, or -1
    x86::CondCode truth_condition{};               // the condition on the flags that is that truth
    bool truth_stored = true;                      // false: the compare left the word's store to its IF
    bool avx = false;                              // the processor has the three-operand float instructions
    // The words no statement of the loop writes, which keep their value
    // while its code runs, and those of them that the code takes to hold
    // no NaN: tested once on the way in, which leaves at once when one does.
    std::unordered_set<int32_t> invariant;
    std::vector<int32_t> nan_free;
};

// Whether the processor and the system give the three-operand float
// instructions: the C library's record of the processor, made at start-up,
// since probing it again costs tens of microseconds on a virtual machine.
bool HasAvx() {
    static const bool avx = CPU_FEATURE_ACTIVE(AVX);
    return avx;
}

// The operand of global word [w] in the store.
x86::Mem At(Emit& e, int32_t w) { return x86::dword_ptr(e.g, 4 * w); }

// Whether word [w] lives in a register.
bool IsHot(const Emit& e, int32_t w) { return e.hot.count(w) != 0; }

// The register that holds word [w] in this block, or null.
const x86::Xmm* Held(const Emit& e, int32_t w) {
    if (auto it = e.hot.find(w); it != e.hot.end()) return &it->second;
    for (const auto& [word, reg] : e.held)
        if (word == w) return &reg;
    return nullptr;
}

// Forgets what register [r] held: it is about to change.
void Clobber(Emit& e, const x86::Xmm& r) {
    std::erase_if(e.held, [&](const auto& h) { return h.second.id() == r.id(); });
}

// Forgets the register that held cold word [w]: the word changes.
void Forget(Emit& e, int32_t w) {
    std::erase_if(e.held, [&](const auto& h) { return h.first == w; });
}

// A register with the value of word [w].
x86::Xmm Read(Emit& e, int32_t w) {
    if (const x86::Xmm* r = Held(e, w)) return *r;
    x86::Xmm t = e.cc->newXmmSs();
    e.cc->movss(t, At(e, w));
    e.held.push_back({w, t});
    return t;
}

// Word [w] as a source operand: its register, or its place in the store.
Operand Source(Emit& e, int32_t w) {
    if (const x86::Xmm* r = Held(e, w)) return *r;
    return At(e, w);
}

// Word [w] := [value]. A hot word's register is [value] itself when the
// statement computed in place.
void Write(Emit& e, int32_t w, const x86::Xmm& value) {
    if (auto it = e.hot.find(w); it != e.hot.end()) {
        if (it->second.id() == value.id()) return;
        Clobber(e, it->second);
        e.cc->movaps(it->second, value);
        return;
    }
    e.cc->movss(At(e, w), value);
    Forget(e, w);
    e.held.push_back({w, value});
    if (e.saves) e.stored.insert(w);
}

// Word [w] := the 32 bits of [bits].
void WriteBits(Emit& e, int32_t w, const x86::Gp& bits) {
    if (auto it = e.hot.find(w); it != e.hot.end()) {
        Clobber(e, it->second);
        e.cc->movd(it->second, bits);
        return;
    }
    e.cc->mov(At(e, w), bits);
    Forget(e, w);
    if (e.saves) e.stored.insert(w);
}

// The register that a statement writing word [c] computes into: c's own
// when it is hot and no source [sources] is in it, else a new one.
x86::Xmm Destination(Emit& e, int32_t c, std::initializer_list<Operand> sources) {
    auto it = e.hot.find(c);
    if (it == e.hot.end()) return e.cc->newXmmSs();
    for (const Operand& o : sources)
        if (o.isReg() && o.id() == it->second.id()) return e.cc->newXmmSs();
    return it->second;
}

// The label of the exit to statement [s] with [uncount] statements to give
// back and, when [truth] is a word, its value [bits] stored on the way.
Label ExitTo(Emit& e, int32_t s, int32_t uncount, int32_t truth = -1, uint32_t bits = 0) {
    for (const Emit::Exit& x : e.exits)
        if (x.statement == s && x.uncount == uncount && x.truth == truth && x.bits == bits) return x.label;
    Label l = e.cc->newLabel();
    e.exits.push_back({s, uncount, truth, bits, l});
    return l;
}

// Whether statement [s] lies in the loop.
bool Inside(const Emit& e, int32_t s) { return s >= e.head && s < e.head + e.count; }

// The label of statement [s] when it lies in the loop, else the exit to it.
Label BranchTo(Emit& e, int32_t s) {
    if (Inside(e, s)) return e.labels[static_cast<size_t>(s - e.head)];
    return ExitTo(e, s, 0);
}

// [to] := the bits of hot or held register [from]. The register allocator
// may leave a value in its stack slot, and no movd reads memory into a
// general register, so the bits pass through a register defined right here.
void BitsOf(Emit& e, x86::Gp to, x86::Xmm from) {
    x86::Xmm t = e.cc->newXmmSs();
    e.cc->movaps(t, from);
    e.cc->movd(to, t);
}

// The word's bits in the gp register [t].
x86::Gp Bits(Emit& e, int32_t w, x86::Gp t) {
    if (const x86::Xmm* r = Held(e, w))
        BitsOf(e, t, *r);
    else
        e.cc->mov(t, At(e, w));
    return t;
}

// The word's bits in a new gp register.
x86::Gp Bits(Emit& e, int32_t w) { return Bits(e, w, e.cc->newGpd()); }

// A gp register holding 1.0's bits when the flags pass [cond], else 0.
// Moves only: the flags stay.
x86::Gp TruthBits(Emit& e, x86::CondCode cond) {
    x86::Compiler& cc = *e.cc;
    x86::Gp t = cc.newGpd();
    cc.mov(t, 0);
    x86::Gp one = cc.newGpd();
    cc.mov(one, 0x3F800000);
    cc.cmov(cond, t, one);
    return t;
}

// A gp register holding 1 when the flags pass [cond], else 0.
x86::Gp FlagBit(Emit& e, x86::CondCode cond) {
    x86::Gp t = e.cc->newGpd();
    e.cc->set(cond, t.r8());
    e.cc->movzx(t, t.r8());
    return t;
}

// Word [c] := 1.0 when [bit] (0 or 1) is 1, else 0.0.
void WriteTruthBit(Emit& e, int32_t c, x86::Gp bit) {
    e.cc->imul(bit, bit, 0x3F800000);
    WriteBits(e, c, bit);
}

// A zeroed register.
x86::Xmm Zero(Emit& e) {
    x86::Xmm z = e.cc->newXmmSs();
    e.cc->xorps(z, z);
    return z;
}

// A gp register holding 1 when word [w] is true as a float (not zero, not a NaN).
x86::Gp FloatTrueBit(Emit& e, int32_t w) {
    x86::Xmm z = Zero(e);
    e.cc->ucomiss(Read(e, w), z);
    return FlagBit(e, x86::CondCode::kNE);
}

// A gp register holding 1 when the vectors at [a] and [b] are equal or
// unordered in every component.
x86::Gp VectorEqualBit(Emit& e, int32_t a, int32_t b) {
    x86::Gp all = e.cc->newGpd();
    e.cc->mov(all, 1);
    for (int32_t k = 0; k < 3; k++) {
        e.cc->emit(x86::Inst::kIdUcomiss, Read(e, a + k), Source(e, b + k));
        x86::Gp bit = FlagBit(e, x86::CondCode::kE);
        e.cc->and_(all, bit);
    }
    return all;
}

// The three-operand form of the float instruction [inst] (addss, subss,
// mulss, divss).
InstId ThreeOperand(InstId inst) {
    switch (inst) {
    case x86::Inst::kIdAddss: return x86::Inst::kIdVaddss;
    case x86::Inst::kIdSubss: return x86::Inst::kIdVsubss;
    case x86::Inst::kIdMulss: return x86::Inst::kIdVmulss;
    default: return x86::Inst::kIdVdivss;
    }
}

// A new register := [a] op [b] (a held register or a memory operand), by
// the float instruction [inst]: in one instruction where the processor has
// the three-operand forms.
x86::Xmm FloatValue(Emit& e, const x86::Xmm& a, const Operand& b, InstId inst) {
    x86::Xmm t = e.cc->newXmmSs();
    if (e.avx) {
        e.cc->emit(ThreeOperand(inst), t, a, b);
    } else {
        e.cc->movaps(t, a);
        e.cc->emit(inst, t, b);
    }
    return t;
}

// [c] := [a] op [b] for a float instruction [inst] that takes its second
// operand in place.
void FloatOp(Emit& e, int32_t a, int32_t b, int32_t c, InstId inst) {
    const x86::Xmm x = Read(e, a);
    const Operand y = Source(e, b);
    if (e.avx) {  // the sources are read before the result is written: any of them may be c's register
        auto it = e.hot.find(c);
        const x86::Xmm t = it != e.hot.end() ? it->second : e.cc->newXmmSs();
        if (it != e.hot.end()) Clobber(e, t);
        e.cc->emit(ThreeOperand(inst), t, x, y);
        Write(e, c, t);
        return;
    }
    const x86::Xmm t = Destination(e, c, {y});
    if (IsHot(e, c) && t.id() == e.hot.at(c).id()) Clobber(e, t);
    if (t.id() != x.id()) e.cc->movaps(t, x);
    e.cc->emit(inst, t, y);
    Write(e, c, t);
}

// The fast test of an entity field access, as the loop's: the record wholly
// in the pool and the field (or the last of a vector's) inside it; else the
// code leaves at the statement [fail]. Returns the byte offset of the field
// from the pool's start, in a 64-bit register.
x86::Gp FieldOffset(Emit& e, int32_t a, int32_t b, uint32_t fields, Label fail) {
    x86::Compiler& cc = *e.cc;
    const uint32_t last_record = static_cast<uint32_t>(progs.edict_area_bytes - progs.edict_size);
    x86::Gp entity = cc.newGpq();
    x86::Gp field = cc.newGpq();
    Bits(e, a, entity.r32());
    Bits(e, b, field.r32());
    cc.cmp(entity.r32(), last_record);
    cc.ja(fail);
    cc.cmp(field.r32(), fields);
    cc.jae(fail);
    x86::Gp at = cc.newGpq();
    cc.lea(at, x86::ptr(entity, field, 2, 4));
    return at;
}

// Leaves at [fail] when any of the words [words] holds a NaN. Which of two
// NaN operands a commutative sum or product gives is the processor's rule
// applied to the operand order the C++ compiler chose for the loop, so such
// a statement is left to the loop itself; a NaN that only one operand
// brings, or that the operation makes, is the same either way.
void LeaveOnNaN(Emit& e, std::initializer_list<int32_t> words, Label fail) {
    const int32_t* w = words.begin();
    for (size_t k = 0; k < words.size(); k += 2) {
        const int32_t x = w[k], y = k + 1 < words.size() ? w[k + 1] : w[k];
        e.cc->emit(x86::Inst::kIdUcomiss, Read(e, x), Source(e, y));  // unordered (PF) when either is a NaN
        e.cc->jp(fail);
    }
}

// Whether the [n] words from [w] keep their value while the code runs
// and are taken to hold no NaN (tested on the way in): then a sum or
// product with them meets at most one NaN, the other operand's, and gives
// that one whatever the operand order.
bool NaNFree(Emit& e, int32_t w, int32_t n) {
    for (int32_t k = 0; k < n; k++)
        if (!e.invariant.count(w + k)) return false;
    for (int32_t k = 0; k < n; k++)
        if (std::find(e.nan_free.begin(), e.nan_free.end(), w + k) == e.nan_free.end()) e.nan_free.push_back(w + k);
    return true;
}

// Whether the vector result at [c] overlaps the vector operand [a] or [b]
// shifted by a word or two, so that a later component reads an earlier
// one's result.
bool ShiftedOverlap(int32_t a, int32_t b, int32_t c) {
    for (int32_t j = 0; j < 2; j++)
        for (int32_t k = j + 1; k < 3; k++)
            if (c + j == a + k || c + j == b + k) return true;
    return false;
}

// Whether the statement after [s] is an IF or IFNOT of word [c] in the same
// block: then a compare's truth goes to it on the flags.
bool TestedNext(const Emit& e, int32_t s, int32_t c) {
    if (!Inside(e, s + 1) || e.leader[static_cast<size_t>(s + 1 - e.head)] || s + 1 == e.from) return false;
    const Statement& next = progs.statements[s + 1];
    return (next.op == OP_IF || next.op == OP_IFNOT) && next.a == c;
}

void TruthOnFlags(Emit& e, int32_t s, int32_t c, x86::CondCode condition);

// [c] := the truth of [a] and [b] compared by the flags' [condition] after
// ucomiss a, b. When the next statement tests c, the flags keep the truth
// for it, and a word in the store is written by that IF on each of its ways.
void Compare(Emit& e, int32_t s, int32_t a, int32_t b, int32_t c, x86::CondCode condition) {
    e.cc->emit(x86::Inst::kIdUcomiss, Read(e, a), Source(e, b));
    TruthOnFlags(e, s, c, condition);
}

// [c] := the truth that the flags' [condition] gives, for statement [s]:
// kept on the flags for an IF or IFNOT of c right behind, as Compare does.
void TruthOnFlags(Emit& e, int32_t s, int32_t c, x86::CondCode condition) {
    const bool tested = TestedNext(e, s, c);
    if (!tested || IsHot(e, c)) WriteBits(e, c, TruthBits(e, condition));  // moves only: the flags stay
    if (!tested) return;
    Forget(e, c);
    e.truth_word = c;
    e.truth_condition = condition;
    e.truth_stored = IsHot(e, c);
}

// Emits statement [s]; [fail] is the exit for a statement that leaves at itself.
void EmitStatement(Emit& e, int32_t s, Label fail) {
    x86::Compiler& cc = *e.cc;
    const Statement& st = progs.statements[s];
    const int32_t a = st.a, b = st.b, c = st.c;
    const int32_t truth_word = e.truth_word;  // what the statement before left on the flags
    e.truth_word = -1;
    switch (st.op) {
    case OP_ADD_F:
        if (!NaNFree(e, a, 1) && !NaNFree(e, b, 1)) LeaveOnNaN(e, {a, b}, fail);
        FloatOp(e, a, b, c, x86::Inst::kIdAddss);
        break;
    case OP_SUB_F: FloatOp(e, a, b, c, x86::Inst::kIdSubss); break;
    case OP_MUL_F:
        if (!NaNFree(e, a, 1) && !NaNFree(e, b, 1)) LeaveOnNaN(e, {a, b}, fail);
        FloatOp(e, a, b, c, x86::Inst::kIdMulss);
        break;
    case OP_DIV: FloatOp(e, a, b, c, x86::Inst::kIdDivss); break;
    case OP_ADD_V:
        if (NaNFree(e, a, 3) || NaNFree(e, b, 3)) {
            for (int32_t k = 0; k < 3; k++) FloatOp(e, a + k, b + k, c + k, x86::Inst::kIdAddss);
            break;
        }
        if (ShiftedOverlap(a, b, c)) {
            LeaveOnNaN(e, {a, b, a + 1, b + 1, a + 2, b + 2}, fail);
            for (int32_t k = 0; k < 3; k++) FloatOp(e, a + k, b + k, c + k, x86::Inst::kIdAddss);
            break;
        }
        {
            // The three sums first: a NaN among them is a NaN operand (or
            // one the sum makes), and the statement is left at once.
            x86::Xmm t[3];
            for (int32_t k = 0; k < 3; k++) t[k] = FloatValue(e, Read(e, a + k), Source(e, b + k), x86::Inst::kIdAddss);
            cc.ucomiss(t[0], t[1]);
            cc.jp(fail);
            cc.ucomiss(t[2], t[2]);
            cc.jp(fail);
            for (int32_t k = 0; k < 3; k++) Write(e, c + k, t[k]);
        }
        break;
    case OP_SUB_V:
        for (int32_t k = 0; k < 3; k++) FloatOp(e, a + k, b + k, c + k, x86::Inst::kIdSubss);
        break;
    case OP_MUL_FV:  // ci := a * bi, a read afresh for each component
        if (!NaNFree(e, a, 1) && !NaNFree(e, b, 3)) LeaveOnNaN(e, {a, b, b + 1, b + 2}, fail);
        for (int32_t k = 0; k < 3; k++) FloatOp(e, a, b + k, c + k, x86::Inst::kIdMulss);
        break;
    case OP_MUL_VF:  // ci := b * ai
        if (!NaNFree(e, b, 1) && !NaNFree(e, a, 3)) LeaveOnNaN(e, {b, a, a + 1, a + 2}, fail);
        for (int32_t k = 0; k < 3; k++) FloatOp(e, b, a + k, c + k, x86::Inst::kIdMulss);
        break;
    case OP_MUL_V: {  // summed in double in the loop's order, rounded once
        // A NaN sum is a NaN operand (or one the products make): left.
        x86::Xmm sum = cc.newXmmSd(), x = cc.newXmmSd(), y = cc.newXmmSd();
        for (int32_t k = 0; k < 3; k++) {
            cc.emit(x86::Inst::kIdCvtss2sd, k == 0 ? sum : x, Source(e, a + k));
            cc.emit(x86::Inst::kIdCvtss2sd, y, Source(e, b + k));
            if (k == 0) {
                cc.mulsd(sum, y);
            } else {
                cc.mulsd(x, y);
                cc.addsd(sum, x);
            }
        }
        cc.ucomisd(sum, sum);
        cc.jp(fail);
        const x86::Xmm t = Destination(e, c, {});
        if (IsHot(e, c)) Clobber(e, t);
        cc.cvtsd2ss(t, sum);
        Write(e, c, t);
        break;
    }
    // ucomiss a, b: unordered sets ZF, PF and CF; a < b CF; a = b ZF.
    case OP_EQ_F: Compare(e, s, a, b, c, x86::CondCode::kE); break;
    case OP_NE_F: Compare(e, s, a, b, c, x86::CondCode::kNE); break;
    case OP_LE: Compare(e, s, a, b, c, x86::CondCode::kBE); break;
    case OP_GE: Compare(e, s, a, b, c, x86::CondCode::kAE); break;
    case OP_LT: Compare(e, s, a, b, c, x86::CondCode::kB); break;
    case OP_GT: Compare(e, s, a, b, c, x86::CondCode::kA); break;
    case OP_EQ_V: WriteTruthBit(e, c, VectorEqualBit(e, a, b)); break;
    case OP_NE_V: {
        x86::Gp bit = VectorEqualBit(e, a, b);
        cc.xor_(bit, 1);
        WriteTruthBit(e, c, bit);
        break;
    }
    case OP_EQ_E: case OP_EQ_FNC: case OP_NE_E: case OP_NE_FNC: {
        x86::Gp x = Bits(e, a);
        if (Held(e, b))
            cc.cmp(x, Bits(e, b));
        else
            cc.cmp(x, At(e, b));
        const bool equal = st.op == OP_EQ_E || st.op == OP_EQ_FNC;
        TruthOnFlags(e, s, c, equal ? x86::CondCode::kE : x86::CondCode::kNE);
        break;
    }
    case OP_NOT_F: {
        x86::Xmm z = Zero(e);
        cc.ucomiss(Read(e, a), z);
        TruthOnFlags(e, s, c, x86::CondCode::kE);
        break;
    }
    case OP_NOT_V: {
        x86::Gp any = FloatTrueBit(e, a);
        cc.or_(any, FloatTrueBit(e, a + 1));
        cc.or_(any, FloatTrueBit(e, a + 2));
        cc.xor_(any, 1);
        WriteTruthBit(e, c, any);
        break;
    }
    case OP_NOT_ENT: case OP_NOT_FNC: {
        if (Held(e, a)) {
            x86::Gp x = Bits(e, a);
            cc.test(x, x);
        } else {
            cc.cmp(At(e, a), 0);
        }
        TruthOnFlags(e, s, c, x86::CondCode::kE);
        break;
    }
    case OP_AND: case OP_OR: {
        x86::Gp x = FloatTrueBit(e, a);
        x86::Gp y = FloatTrueBit(e, b);
        if (st.op == OP_AND)
            cc.and_(x, y);
        else
            cc.or_(x, y);
        WriteTruthBit(e, c, x);
        break;
    }
    case OP_BITAND: case OP_BITOR: {
        // Truncated through 64 bits, the low 32 kept: out of range and NaN
        // give 0x8000000000000000, whose low 32 bits are 0.
        x86::Gp x = cc.newGpq(), y = cc.newGpq();
        cc.emit(x86::Inst::kIdCvttss2si, x, Source(e, a));
        cc.emit(x86::Inst::kIdCvttss2si, y, Source(e, b));
        if (st.op == OP_BITAND)
            cc.and_(x.r32(), y.r32());
        else
            cc.or_(x.r32(), y.r32());
        const x86::Xmm t = Destination(e, c, {});
        if (IsHot(e, c)) Clobber(e, t);
        cc.cvtsi2ss(t, x.r32());
        Write(e, c, t);
        break;
    }
    case OP_STORE_F: case OP_STORE_S: case OP_STORE_ENT: case OP_STORE_FLD: case OP_STORE_FNC:
    case OP_STORE_V:
        for (int32_t k = 0; k < (st.op == OP_STORE_V ? 3 : 1); k++) {
            if (IsHot(e, b + k) && !Held(e, a + k)) {  // straight from the store into the register
                const x86::Xmm r = e.hot.at(b + k);
                Clobber(e, r);
                cc.movss(r, At(e, a + k));
            } else {
                Write(e, b + k, Read(e, a + k));
            }
        }
        break;
    case OP_INDIRECT_F: case OP_INDIRECT_S: case OP_INDIRECT_ENT: case OP_INDIRECT_FLD: case OP_INDIRECT_FNC: {
        x86::Gp at = FieldOffset(e, a, b, static_cast<uint32_t>(progs.header->entity_field_words), fail);
        const x86::Xmm t = Destination(e, c, {});
        if (IsHot(e, c)) Clobber(e, t);
        cc.movss(t, x86::dword_ptr(e.pool, at));
        Write(e, c, t);
        break;
    }
    case OP_INDIRECT_V: {
        const int32_t fields = progs.header->entity_field_words;
        x86::Gp at = FieldOffset(e, a, b, fields >= 2 ? static_cast<uint32_t>(fields - 2) : 0, fail);
        for (int32_t k = 0; k < 3; k++) {
            const x86::Xmm t = Destination(e, c + k, {});
            if (IsHot(e, c + k)) Clobber(e, t);
            cc.movss(t, x86::dword_ptr(e.pool, at, 0, 4 * k));
            Write(e, c + k, t);
        }
        break;
    }
    case OP_ADDRESS: {
        x86::Gp entity = Bits(e, a);
        cc.test(entity, entity);
        cc.jz(fail);
        x86::Gp at = FieldOffset(e, a, b, static_cast<uint32_t>(progs.header->entity_field_words), fail);
        WriteBits(e, c, at.r32());
        break;
    }
    case OP_STOREP_F: case OP_STOREP_S: case OP_STOREP_ENT: case OP_STOREP_FLD: case OP_STOREP_FNC:
    case OP_STOREP_V: {
        const bool vector = st.op == OP_STOREP_V;
        const uint32_t area = static_cast<uint32_t>(progs.edict_area_bytes);
        if (area < (vector ? 12u : 4u)) {
            cc.jmp(fail);
            break;
        }
        x86::Gp p = cc.newGpq();
        Bits(e, b, p.r32());
        cc.cmp(p.r32(), area - (vector ? 12u : 4u));  // unsigned: a negative pointer fails too
        cc.ja(fail);
        // p mod the record's bytes, by the multiplier 2^64 / d rounded up
        // (exact for every 32-bit p). A word store onto a free flag is an
        // error; a vector store that touches one (from a record's start, or
        // over its last two words into the next) must be told to the pool:
        // both are left to the interpreter.
        const uint32_t d = static_cast<uint32_t>(progs.edict_size);
        if (vector && d < 16) {
            cc.jmp(fail);
            break;
        }
        x86::Gp low = cc.newGpq(), high = cc.newGpq(), divisor = cc.newGpq();
        cc.mov(low, ~static_cast<uint64_t>(0) / d + 1);
        cc.imul(low, p);
        cc.mov(divisor, static_cast<uint64_t>(d));
        cc.mul(high, low, divisor);
        cc.cmp(high.r32(), 4);
        cc.jb(fail);
        if (vector) {
            cc.cmp(high.r32(), d - 12);
            cc.ja(fail);
        }
        for (int32_t k = 0; k < (vector ? 3 : 1); k++)
            cc.movss(x86::dword_ptr(e.pool, p, 0, 4 * k), Read(e, a + k));
        break;
    }
    case OP_GOTO: cc.jmp(BranchTo(e, s + static_cast<int16_t>(st.a))); break;
    case OP_IF: case OP_IFNOT: {
        const int32_t target = s + static_cast<int16_t>(st.b);
        if (truth_word == a) {  // the compare just before: its flags
            const x86::CondCode taken = st.op == OP_IF ? e.truth_condition : x86::negateCond(e.truth_condition);
            if (e.truth_stored) {
                cc.j(taken, BranchTo(e, target));
                break;
            }
            // The compare's word, in the store: its value on each way.
            const uint32_t taken_bits = st.op == OP_IF ? 0x3F800000u : 0u;
            if (Inside(e, target)) {
                cc.mov(At(e, a), taken_bits);  // moves keep the flags
                if (e.saves) e.stored.insert(a);
                cc.j(taken, BranchTo(e, target));
            } else {
                cc.j(taken, ExitTo(e, target, 0, a, taken_bits));
            }
            cc.mov(At(e, a), taken_bits ^ 0x3F800000u);
            if (e.saves) e.stored.insert(a);
            break;
        }
        const Label to = BranchTo(e, target);
        if (Held(e, a)) {
            x86::Gp x = Bits(e, a);
            cc.test(x, x);
        } else {
            cc.cmp(At(e, a), 0);
        }
        if (st.op == OP_IF)
            cc.jnz(to);
        else
            cc.jz(to);
        break;
    }
    default: cc.jmp(fail); break;
    }
}

// The builtin that the CALL at statement [s] names, when compiled loop code
// may call its direct entry there itself; else null. Each entry taken
// reads only its parameter words and the texts or entities they designate,
// and writes only RETURN. Not taken: spawn (N_E), which may move the pool
// that the loop's code holds, and find (EET_E), whose own walk outweighs
// what a compiled round saves (its loops cost more compiled than not).
const PR_CallDescriptor* DirectCallee(int32_t s) {
    const Statement& st = progs.statements[s];
    if (st.op < OP_CALL0 || st.op > OP_CALL8) return nullptr;
    const int32_t fn = progs.globals[st.a].i;
    if (fn <= 0 || fn >= progs.header->function_count) return nullptr;
    const PR_CallDescriptor* callee = PR_CallDescriptorOf(fn);
    if (callee->kind <= CALL_BUILTIN || callee->kind >= CALL_GENERAL || !callee->direct) return nullptr;
    if (callee->kind == CALL_BUILTIN_N_E || callee->kind == CALL_BUILTIN_EET_E) return nullptr;
    if (callee->kind == CALL_BUILTIN_FLOATS_F && st.op - OP_CALL0 < 2) return nullptr;  // refused at every call
    return callee;
}

// The words of RETURN that the direct entry of a builtin of [kind] writes:
// all three for a vector, else the first alone. The others keep what the
// loop's code left in them, which may live in registers only.
int32_t ResultWords(int kind) { return kind == CALL_BUILTIN_T_V ? 3 : 1; }

// Whether the loop compiler takes statement [s].
bool Takes(int32_t s) { return Compiles(progs.statements[s].op) || DirectCallee(s); }

// The direct entry [fn] of a builtin of kind [Kind] called as the loop's
// own entry for that kind calls it: the arguments read from the parameter
// words of [g], the result stored in RETURN. Returns 1, with nothing
// stored, where the loop's entry would go on to the builtin itself (a text
// argument that designates none, a refusal), else 0.
template <int Kind>
int32_t CallDirect(void (*fn)(), PR_Word* g, int32_t argc) {
    PR_Word* const parm = g + GLOBAL_PARM0;
    PR_Word& result = g[GLOBAL_RETURN];
    const auto text = [&](int32_t i) { return PR_StringText(parm[3 * i].i); };
    const auto refusable = [&](int32_t r) {
        if (r == PF_REFUSED) return 1;
        result.i = r;
        return 0;
    };
    if constexpr (Kind == CALL_BUILTIN_F_F) {
        result.f = reinterpret_cast<PF_Direct_F_F>(fn)(parm[0].f);
    } else if constexpr (Kind == CALL_BUILTIN_FF_F) {
        result.f = reinterpret_cast<PF_Direct_FF_F>(fn)(parm[0].f, parm[3].f);
    } else if constexpr (Kind == CALL_BUILTIN_FFF_F) {
        result.f = reinterpret_cast<PF_Direct_FFF_F>(fn)(parm[0].f, parm[3].f, parm[6].f);
    } else if constexpr (Kind == CALL_BUILTIN_FLOATS_F) {
        float values[8];
        for (int32_t i = 0; i < argc; i++) values[i] = parm[3 * i].f;
        result.f = reinterpret_cast<PF_Direct_FLOATS_F>(fn)(values, argc);
    } else if constexpr (Kind == CALL_BUILTIN_F_T) {
        result.i = reinterpret_cast<PF_Direct_F_T>(fn)(parm[0].f);
    } else if constexpr (Kind == CALL_BUILTIN_V_T) {
        result.i = reinterpret_cast<PF_Direct_V_T>(fn)(parm[0].f, parm[1].f, parm[2].f);
    } else if constexpr (Kind == CALL_BUILTIN_T_F) {
        const char* t = text(0);
        if (!t) return 1;
        result.f = reinterpret_cast<PF_Direct_T_F>(fn)(t);
    } else if constexpr (Kind == CALL_BUILTIN_T_V) {
        const char* t = text(0);
        if (!t) return 1;
        reinterpret_cast<PF_Direct_T_V>(fn)(t, &result);
    } else if constexpr (Kind == CALL_BUILTIN_TFF_T) {
        const char* t = text(0);
        if (!t) return 1;
        result.i = reinterpret_cast<PF_Direct_TFF_T>(fn)(t, parm[3].f, parm[6].f);
    } else if constexpr (Kind == CALL_BUILTIN_TEXTS_T) {
        const int32_t count = std::max(argc, 1);
        const char* texts[8];
        for (int32_t i = 0; i < count; i++)
            if (!(texts[i] = text(i))) return 1;
        return refusable(reinterpret_cast<PF_Direct_TEXTS_T>(fn)(texts, count));
    } else if constexpr (Kind == CALL_BUILTIN_E_E) {
        return refusable(reinterpret_cast<PF_Direct_E_E>(fn)(parm[0].i));
    } else if constexpr (Kind == CALL_BUILTIN_E_T) {
        result.i = reinterpret_cast<PF_Direct_E_T>(fn)(parm[0].i);
    } else if constexpr (Kind == CALL_BUILTIN_EET_E) {
        const char* t = text(2);
        if (!t) return 1;
        return refusable(reinterpret_cast<PF_Direct_EET_E>(fn)(parm[0].i, parm[3].i, t));
    }
    return 0;
}

// The caller of [kind]'s direct entry, for the kinds DirectCallee takes.
using DirectCaller = int32_t (*)(void (*)(), PR_Word*, int32_t);
DirectCaller DirectCallerOf(int kind) {
    switch (kind) {
#define CALLER_OF(name) \
    case CALL_BUILTIN_##name: return &CallDirect<CALL_BUILTIN_##name>;
        CALLER_OF(F_F) CALLER_OF(FF_F) CALLER_OF(FFF_F) CALLER_OF(FLOATS_F) CALLER_OF(F_T) CALLER_OF(V_T)
        CALLER_OF(T_F) CALLER_OF(T_V) CALLER_OF(TFF_T) CALLER_OF(TEXTS_T) CALLER_OF(E_E) CALLER_OF(E_T)
        CALLER_OF(EET_E)
#undef CALLER_OF
    default: return nullptr;
    }
}

// The CALL at loop statement [s] of builtin [callee] by its direct entry,
// [uncount] statements of its block from it on: the function word tested
// (another function leaves at the CALL), the parameter words that live in
// registers stored for the entry to read, the entry called, the words of
// RETURN that it writes read back (ResultWords); a refusal leaves at the CALL, uncounted, so the interpreter runs
// the builtin itself and reports. A call that ran notes itself and the
// count at it for the interpreter (pr_jit_loop_call).
void EmitDirectCall(Emit& e, int32_t s, const PR_CallDescriptor* callee, int32_t uncount, Label fail) {
    x86::Compiler& cc = *e.cc;
    const Statement& st = progs.statements[s];
    e.truth_word = -1;
    const int32_t fn = progs.globals[st.a].i;
    if (Held(e, st.a))
        cc.cmp(Bits(e, st.a), fn);
    else
        cc.cmp(At(e, st.a), fn);
    cc.jne(fail);
    for (int32_t w : e.hot_written)
        if (w >= GLOBAL_PARM0 && w < GLOBAL_PARM(8)) cc.movss(At(e, w), e.hot.at(w));
    x86::Gp function = cc.newGpq();
    cc.mov(function, reinterpret_cast<uint64_t>(callee->direct));
    x86::Gp argc = cc.newGpd(), refused = cc.newGpd();
    cc.mov(argc, st.op - OP_CALL0);
    InvokeNode* invoke;
    cc.invoke(&invoke, reinterpret_cast<uint64_t>(DirectCallerOf(callee->kind)),
              FuncSignatureT<int32_t, void (*)(), PR_Word*, int32_t>(CallConvId::kHost));
    invoke->setArg(0, function);
    invoke->setArg(1, e.g);
    invoke->setArg(2, argc);
    invoke->setRet(0, refused);
    cc.test(refused, refused);
    cc.jnz(fail);
    for (int32_t k = 0; k < ResultWords(callee->kind); k++) {
        const int32_t w = GLOBAL_RETURN + k;
        Forget(e, w);
        if (auto it = e.hot.find(w); it != e.hot.end()) {
            Clobber(e, it->second);
            cc.movss(it->second, At(e, w));
        }
    }
    x86::Gp note = cc.newGpq(), at = cc.newGpq();
    cc.mov(note, reinterpret_cast<uint64_t>(&pr_jit_loop_call));
    cc.mov(at, reinterpret_cast<uint64_t>(progs.statements + s));
    cc.mov(x86::qword_ptr(note, offsetof(PR_JitLoopCall, call)), at);
    x86::Gp left = cc.newGpd();
    cc.mov(left, e.left);
    if (uncount > 1) cc.add(left, uncount - 1);
    cc.mov(x86::dword_ptr(note, offsetof(PR_JitLoopCall, left)), left);
}

// Whether [op] ends a block: a branch, after which a new block begins.
bool Branches(uint16_t op) { return op == OP_GOTO || op == OP_IF || op == OP_IFNOT; }

// The statements that statement [s] may go on with: the next, a branch's target; -1 for none.
std::array<int32_t, 2> Successors(int32_t s) {
    const Statement& st = progs.statements[s];
    if (st.op == OP_GOTO) return {s + static_cast<int16_t>(st.a), -1};
    if (st.op == OP_IF || st.op == OP_IFNOT) return {s + 1, s + static_cast<int16_t>(st.b)};
    return {s + 1, -1};
}

// Whether the code of the loop from [head] to [last] can come back to its
// head without leaving: some way through its statements that the compiler
// takes, by falling through, GOTOs and either way of an IF or IFNOT, leads
// back there. A loop that must leave in every round (at a call, say) runs
// faster in the interpreter alone. [calls]: the CALLs of builtins that the
// code calls itself (DirectCallee) are ways through too.
bool Pays(int32_t head, int32_t last, bool calls) {
    std::vector<bool> seen(static_cast<size_t>(last - head + 1), false);
    std::vector<int32_t> work = {head};
    while (!work.empty()) {
        const int32_t s = work.back();
        work.pop_back();
        if (s < head || s > last || seen[static_cast<size_t>(s - head)]) continue;
        seen[static_cast<size_t>(s - head)] = true;
        if (!(calls ? Takes(s) : Compiles(progs.statements[s].op))) continue;
        for (int32_t n : Successors(s)) {
            if (n == head) return true;
            if (n >= 0) work.push_back(n);
        }
    }
    return false;
}

// Whether the loop from [head] to [last] has a loop inside: a branch back
// to a statement of it other than the head.
bool HasLoopInside(int32_t head, int32_t last) {
    for (int32_t s = head; s <= last; s++)
        for (int32_t n : Successors(s))
            if (n > head && n <= s) return true;
    return false;
}

// Whether the loop from [head] to [last] is worth its compile: a way round
// through the statements the compiler takes, or, where only the CALLs its
// code makes itself open one, a loop with none inside (an outer loop
// whose rounds leave at an inner one's call would only pay for its trial).
bool Worth(int32_t head, int32_t last) {
    return Pays(head, last, false) || (Pays(head, last, true) && !HasLoopInside(head, last));
}

// Per statement of the loop, the most statements a way from it runs before
// it comes back to the head or leaves; empty when a way goes back to a
// statement other than the head (a loop inside), whose rounds have no bound.
std::vector<int32_t> RoundLengths(const Emit& e) {
    std::vector<int32_t> most(static_cast<size_t>(e.count), 0);
    for (int32_t i = e.count - 1; i >= 0; i--) {
        const int32_t s = e.head + i;
        if (!Takes(s)) continue;  // left to the interpreter, uncounted
        int32_t after = 0;
        for (int32_t n : Successors(s)) {
            if (n < 0 || n == e.head || !Inside(e, n)) continue;
            if (n <= s) return {};
            after = std::max(after, most[static_cast<size_t>(n - e.head)]);
        }
        most[static_cast<size_t>(i)] = 1 + after;
    }
    return most;
}

// Chooses the hot words: each word the loop's statements name, by the
// times they name it; a compare's word that only the IF right behind reads
// is not counted for that IF, since the flags carry it there.
void ChooseHotWords(Emit& e) {
    std::unordered_map<int32_t, int32_t> uses;
    std::unordered_map<int32_t, bool> writes;
    auto note = [&](Role role, uint16_t w, bool written) {
        if (role != ROLE_W && role != ROLE_V) return;
        for (int32_t k = 0; k < (role == ROLE_V ? 3 : 1); k++) {
            uses[w + k]++;
            if (written) writes[w + k] = true;
        }
    };
    for (int32_t i = 0; i < e.count; i++) {
        const int32_t s = e.head + i;
        const Statement& st = progs.statements[s];
        if (!Takes(s)) continue;
        const OpShape& shape = op_shapes[st.op];
        if (const PR_CallDescriptor* callee = DirectCallee(s))  // the builtin's result
            for (int32_t k = 0; k < ResultWords(callee->kind); k++) writes[GLOBAL_RETURN + k] = true;
        const bool fused_read = (st.op == OP_IF || st.op == OP_IFNOT) && i > 0 && !e.leader[static_cast<size_t>(i)] &&
                                s != e.from &&
                                op_shapes[progs.statements[s - 1].op].c == ROLE_W &&
                                (op_shapes[progs.statements[s - 1].op].flags & OPF_WRITES_C) &&
                                progs.statements[s - 1].c == st.a;
        if (!fused_read) note(shape.a, st.a, false);
        note(shape.b, st.b, (shape.flags & OPF_WRITES_B) != 0);
        note(shape.c, st.c, (shape.flags & OPF_WRITES_C) != 0);
    }
    for (const auto& [word, n] : uses)
        if (!writes.count(word)) e.invariant.insert(word);
    std::vector<std::pair<int32_t, int32_t>> ranked(uses.begin(), uses.end());
    std::sort(ranked.begin(), ranked.end(), [](const auto& x, const auto& y) {
        return x.second != y.second ? x.second > y.second : x.first < y.first;
    });
    for (const auto& [word, n] : ranked) {
        if (e.hot.size() == HOT_WORDS || n < 2) break;
        e.hot.emplace(word, e.cc->newXmmSs());
        e.hot_order.push_back(word);
        if (writes.count(word)) e.hot_written.push_back(word);
    }
}

// Readies [code] for one compile, with [errors] as its error handler; the
// code pages' runtime (dual mapped) is made at the first compile.
void BeginCode(CodeHolder& code, EmitErrors& errors) {
    if (!jit.runtime) {
        JitAllocator::CreateParams params{};
        params.options = JitAllocatorOptions::kUseDualMapping;
        jit.runtime = new JitRuntime(&params);
    }
    code.init(jit.runtime->environment());
    code.setErrorHandler(&errors);
#ifdef PROGSVM_JIT_LOG
    static FileLogger logger(stderr);
    code.setLogger(&logger);
#endif
}

// Compiles the loop from [head] to the backward branch at [last], entered
// at [head] or at [from]; null when it cannot be compiled or would not pay.
CompiledLoop CompileLoop(int32_t head, int32_t last, int32_t from) {
    const int32_t count = last - head + 1;
    if (count <= 0 || count > MAX_LOOP_STATEMENTS || from < head || from > last ||
        !Takes(from) || !Worth(head, last))
        return nullptr;
    CodeHolder code;
    EmitErrors errors;
    BeginCode(code, errors);
    x86::Compiler cc(&code);

    Emit e{};
    e.cc = &cc;
    e.head = head;
    e.count = count;
    e.from = from;
    e.avx = pr_jit.three_operand && HasAvx();
    FuncNode* fn = cc.addFunc(FuncSignatureT<uint64_t, PR_Word*, uint8_t*, int32_t, int32_t>(CallConvId::kHost));
    e.g = cc.newGpq();
    e.pool = cc.newGpq();
    e.left = cc.newGpd();
    e.start = cc.newGpd();
    e.resume = cc.newGpd();
    fn->setArg(0, e.g);
    fn->setArg(1, e.pool);
    fn->setArg(2, e.left);
    fn->setArg(3, e.start);

    // Leaders: the head, branch targets inside the loop, what follows a
    // branch or a statement left to the interpreter. The second way in
    // enters its block in the middle, past the count of the statements
    // before it.
    e.leader.assign(static_cast<size_t>(count) + 1, false);
    e.leader[0] = true;
    for (int32_t i = 0; i < count; i++) {
        const Statement& st = progs.statements[head + i];
        const bool takes = Takes(head + i);
        if (!takes || Branches(st.op)) e.leader[static_cast<size_t>(i) + 1] = true;
        if (!takes) e.leader[static_cast<size_t>(i)] = true;
        if (takes && Branches(st.op)) {
            const int32_t to = head + i + static_cast<int16_t>(st.op == OP_GOTO ? st.a : st.b);
            if (Inside(e, to)) e.leader[static_cast<size_t>(to - head)] = true;
        }
    }
    ChooseHotWords(e);
    for (int32_t word : e.hot_order) cc.movss(e.hot.at(word), At(e, word));
    BaseNode* const way_in = cc.cursor();  // the NaN tests go here once the statements have chosen them

    e.labels.resize(static_cast<size_t>(count) + 1);
    for (Label& l : e.labels) l = cc.newLabel();
    e.leave = cc.newLabel();

    // The count: a loop whose rounds have a bound tests it once a round, at
    // the head, for the longest way through; each block then only counts
    // its statements. A loop inside the loop tests it at every block.
    const std::vector<int32_t> most = RoundLengths(e);
    const bool per_block = most.empty();
    Label second = cc.newLabel();
    if (from != head) {
        cc.cmp(e.start, from);
        cc.je(second);
    }

    int32_t block_start = 0, block_length = 0;
    for (int32_t i = 0; i < count; i++) {
        const int32_t s = head + i;
        cc.bind(e.labels[static_cast<size_t>(i)]);
        if (!Takes(s)) {
            cc.jmp(ExitTo(e, s, 0));
            continue;
        }
        if (s == from && !e.leader[static_cast<size_t>(i)]) {
            e.truth_word = -1;  // the second way in leads here
            e.held.clear();
        }
        if (e.leader[static_cast<size_t>(i)]) {
            e.truth_word = -1;  // other ways lead here, and the count's test sets the flags
            e.held.clear();
            block_start = i;
            block_length = 1;
            while (block_start + block_length < count && !e.leader[static_cast<size_t>(block_start + block_length)])
                block_length++;
            if (per_block || i == 0) {
                cc.cmp(e.left, per_block ? block_length : most[0]);
                cc.jl(ExitTo(e, s, 0));
            }
            cc.sub(e.left, block_length);
        }
        const int32_t uncount = block_length - (i - block_start);
        if (const PR_CallDescriptor* callee = DirectCallee(s))
            EmitDirectCall(e, s, callee, uncount, ExitTo(e, s, uncount));
        else
            EmitStatement(e, s, ExitTo(e, s, uncount));
    }
    cc.bind(e.labels[static_cast<size_t>(count)]);
    cc.jmp(ExitTo(e, head + count, 0));

    // The second way in: the count's test for the rest of the round (or of
    // the block), the block's statements from there counted; at the start
    // of a block, the block's own code does the counting (and in a loop
    // with a loop inside, the test).
    if (from != head) {
        const int32_t i = from - head;
        int32_t end = i + 1;
        while (end < count && !e.leader[static_cast<size_t>(end)]) end++;
        cc.bind(second);
        if (!e.leader[static_cast<size_t>(i)] || !per_block) {
            cc.cmp(e.left, per_block ? end - i : most[static_cast<size_t>(i)]);
            cc.jl(ExitTo(e, from, 0));
        }
        if (!e.leader[static_cast<size_t>(i)]) cc.sub(e.left, end - i);
        cc.jmp(e.labels[static_cast<size_t>(i)]);
    }

    // The way in: a word taken to hold no NaN that holds one leaves at once,
    // where the code was entered, with nothing run.
    if (!e.nan_free.empty()) {
        BaseNode* const end = cc.setCursor(way_in);
        Label refuse = cc.newLabel();
        for (size_t k = 0; k < e.nan_free.size(); k += 2) {
            const int32_t x = e.nan_free[k], y = e.nan_free[k + 1 < e.nan_free.size() ? k + 1 : k];
            e.held.clear();
            cc.emit(x86::Inst::kIdUcomiss, Read(e, x), Source(e, y));  // unordered when either is a NaN
            cc.jp(refuse);
        }
        e.held.clear();
        cc.setCursor(end);
        cc.bind(refuse);
        cc.mov(e.resume, e.start);
        cc.jmp(e.leave);
    }

    // The exits, out of the way of the loop, then the one write-back.
    for (size_t k = 0; k < e.exits.size(); k++) {
        const Emit::Exit x = e.exits[k];
        cc.bind(x.label);
        cc.mov(e.resume, x.statement);
        if (x.uncount) cc.add(e.left, x.uncount);
        if (x.truth >= 0) cc.mov(At(e, x.truth), x.bits);
        cc.jmp(e.leave);
    }
    cc.bind(e.leave);
    for (int32_t word : e.hot_written) cc.movss(At(e, word), e.hot.at(word));
    x86::Gp result = cc.newGpq();
    cc.mov(result.r32(), e.left);
    cc.shl(result, 32);
    x86::Gp resume64 = cc.newGpq();
    cc.mov(resume64.r32(), e.resume);
    cc.or_(result, resume64);
    cc.ret(result);
    cc.endFunc();
    if (cc.finalize() != kErrorOk || errors.failed) return nullptr;

    CompiledLoop loop = nullptr;
    if (jit.runtime->add(&loop, &code) != kErrorOk) {
        jit.unusable = true;  // no code pages: the interpreter runs alone
        return nullptr;
    }
    return loop;
}

#if PR_JIT_FUNCTIONS
// The compiled form of a function, in the words of the loop's calls:
//   - One function per compiled function, entered with the function's
//     frame already entered (by the loop, or by the compiled code of its
//     caller) at its first statement, with the count left and the call
//     state (PR_JitCall). Its statements are those from the first on to
//     the last that some way through them reaches, counted by blocks as a
//     loop's; every statement reads its words from the global store and
//     writes them back before the next, so the store is current wherever
//     the code leaves or calls out.
//   - A CALL of the function its word named when the code was made
//     (tested at each call) does what the loop's CALL does: the profile
//     charge, the note of the latest CALL, the frame pushed, the callee's
//     frame saved on the locals stack and the arguments moved, then the
//     callee's code called directly, or a builtin called with the call
//     state written for it. A CALL of another function, or one that
//     either limit refuses, leaves at itself, so the loop runs it again
//     and does all it does, its report included.
//   - A RETURN or DONE writes the three return words, restores the frame,
//     pops the caller and goes back to the code that called.
//   - Leaving for the interpreter (a statement the compiler does not take,
//     the count running out, a callee without code, the native depth
//     reached, a builtin that switched tracing) returns through every
//     compiled caller at once: the call stack in memory holds each
//     caller's place, and the loop goes on there.
// The call state lives in registers: the code is given the tops of the two
// stacks, writes them to the PR_JitCall only where it leaves for the
// interpreter, and a caller knows them again after a return (its own).
// Returns (left << 32) | 1 when the loop must go on at call->resume, or
// (left << 32) | 0 after the function returned.
using CompiledFunction = uint64_t (*)(PR_Word* g, int32_t left, PR_JitCall* call, CallFrame* frame,
                                      PR_Word* locals);

// The machine stack that compiled functions calling one another may take
// below the outermost entry into them (nested invocations, which a builtin
// starts, included); a call that would go deeper goes on in the
// interpreter, which leaves the machine stack as it found it. Each
// compiled function takes a few dozen bytes there, so any --max-depth fits.
constexpr uintptr_t NATIVE_STACK_BYTES = 1 << 20;
// What stays free above the stack's own end, for the builtins, the loop
// and the library below the last compiled call.
constexpr uintptr_t STACK_RESERVE_BYTES = 256 << 10;
int32_t native_depth;    // entries from the loop into compiled functions that have not returned
uintptr_t stack_floor;   // the lowest stack address a compiled call may start at

// The lowest address of the running thread's stack, looked up once per
// thread stack (a smaller ulimit -s or a thread's own stack shrinks it);
// 0 when the system does not say. The main thread's is its top less its
// limit (asking the thread library would read the process's maps).
uintptr_t StackLow(uintptr_t here) {
    static uintptr_t low = 0, high = 0;
    if (here < low || here >= high) {
        low = high = 0;
        const uintptr_t top = reinterpret_cast<uintptr_t>(__libc_stack_end);
        rlimit limit;
        if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && top > limit.rlim_cur &&
            here < top && here >= top - limit.rlim_cur) {
            low = top - limit.rlim_cur;
            high = top;
            return low;
        }
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* base = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attr, &base, &size) == 0) {
                low = reinterpret_cast<uintptr_t>(base);
                high = low + size;
            }
            pthread_attr_destroy(&attr);
        }
        if (here < low || here >= high) return low = high = 0;
    }
    return low;
}

// The floor for compiled calls below the outermost entry at [here]: 1 MiB
// down, and never within STACK_RESERVE_BYTES of the stack's end.
uintptr_t StackFloor(uintptr_t here) {
    uintptr_t floor = here > NATIVE_STACK_BYTES ? here - NATIVE_STACK_BYTES : 0;
    const uintptr_t low = StackLow(here);
    if (low && floor < low + STACK_RESERVE_BYTES) floor = low + STACK_RESERVE_BYTES;
    return floor;
}

// The longest function compiled, in statements.
constexpr int32_t MAX_FUNCTION_STATEMENTS = 4096;

// The most parameter words a compiled call moves itself.
constexpr int32_t MAX_MOVED_PARAMETER_WORDS = 24;

// What the code of one function needs besides the loop's Emit.
struct FunctionEmit {
    x86::Gp call;                 // the PR_JitCall
    x86::Gp frame, locals;        // the tops of the two stacks while the function runs
    const PR_CallDescriptor* d;   // the function compiled
    Label entry;                  // the code's own entry, for a call of itself
    // The rare ways of a CALL, placed after the function's statements so
    // that a call that returns falls straight through to the next statement.
    struct CallTail {
        const PR_CallDescriptor* callee;
        Label passed_on;         // the callee left for the interpreter: return its result at once
        x86::Gp result;          // that result
        Label in_interpreter;    // no code for the callee, or no machine stack left
    };
    std::vector<CallTail> call_tails;
};

// The field [field] of the PR_JitCall at [call].
x86::Mem CallField(const FunctionEmit& f, size_t offset, uint32_t size = 8) {
    return x86::ptr(f.call, static_cast<int32_t>(offset), size);
}
#define JIT_CALL(field, size) CallField(f, offsetof(PR_JitCall, field), size)

// A general register holding [address], an address of the engine's own.
x86::Gp AddressOf(Emit& e, const void* address) {
    x86::Gp r = e.cc->newGpq();
    e.cc->mov(r, reinterpret_cast<uint64_t>(address));
    return r;
}

// Returns from the compiled function with [left] and [status].
void ReturnPacked(Emit& e, x86::Gp left, uint32_t status) {
    x86::Gp result = e.cc->newGpq();
    e.cc->mov(result.r32(), left);
    e.cc->shl(result, 32);
    if (status) e.cc->or_(result, status);
    e.cc->ret(result);
}

// Copies [words] words from [from] + [from_at] bytes to [to] + [to_at]
// bytes, in ascending order, four at a time.
void CopyWords(Emit& e, x86::Gp to, int32_t to_at, x86::Gp from, int32_t from_at, int32_t words) {
    x86::Compiler& cc = *e.cc;
    if (words > 32) {
        x86::Gp i = cc.newGpq(), t = cc.newGpq();
        Label again = cc.newLabel();
        cc.xor_(i, i);
        cc.bind(again);
        cc.mov(t.r32(), x86::dword_ptr(from, i, 0, from_at));
        cc.mov(x86::dword_ptr(to, i, 0, to_at), t.r32());
        cc.add(i, 4);
        cc.cmp(i, 4 * words);
        cc.jb(again);
        return;
    }
    int32_t k = 0;
    x86::Gp t = cc.newGpq();
    x86::Xmm v = cc.newXmm();
    for (; k + 4 <= words; k += 4) {
        cc.movups(v, x86::xmmword_ptr(from, from_at + 4 * k));
        cc.movups(x86::xmmword_ptr(to, to_at + 4 * k), v);
    }
    for (; k + 2 <= words; k += 2) {
        cc.mov(t, x86::qword_ptr(from, from_at + 4 * k));
        cc.mov(x86::qword_ptr(to, to_at + 4 * k), t);
    }
    if (k < words) {
        cc.mov(t.r32(), x86::dword_ptr(from, from_at + 4 * k));
        cc.mov(x86::dword_ptr(to, to_at + 4 * k), t.r32());
    }
}

// Saves the [words] store words from [first] on at [to], four at a time.
// A group with a word the code may just have stored one at a time is put
// together in a register from the registers and the store and written at
// once: a wide read of words just stored one at a time would wait for
// those stores to reach the cache, and a save written a word at a time
// would make the callee's return wait so. A
// large frame, or a processor without the inserting moves, goes as
// CopyWords copies it.
void SaveWords(Emit& e, x86::Gp to, int32_t first, int32_t words) {
    static const bool inserts = CPU_FEATURE_ACTIVE(SSE4_1);
    x86::Compiler& cc = *e.cc;
    if (words > 32 || !inserts) {
        CopyWords(e, to, 0, e.g, 4 * first, words);
        return;
    }
    x86::Gp t = cc.newGpq();
    x86::Xmm v = cc.newXmm();
    for (int32_t k = 0; k < words;) {
        const int32_t n = words - k >= 4 ? 4 : words - k >= 2 ? 2 : 1;
        bool built = false;
        for (int32_t j = 0; j < n; j++) built = built || e.stored.count(first + k + j);
        const x86::Mem from = x86::ptr(e.g, 4 * (first + k)), at = x86::ptr(to, 4 * k);
        if (!built) {
            if (n == 4) {
                cc.movups(v, from);
                cc.movups(at, v);
            } else if (n == 2) {
                cc.mov(t, from);
                cc.mov(at, t);
            } else {
                cc.mov(t.r32(), from);
                cc.mov(at, t.r32());
            }
        } else if (const x86::Xmm* r = Held(e, first + k); n == 1 && r) {
            cc.movss(at, *r);
        } else if (n == 1) {
            cc.mov(t.r32(), from);
            cc.mov(at, t.r32());
        } else {
            x86::Xmm b = cc.newXmm();
            if (const x86::Xmm* r = Held(e, first + k)) cc.movaps(b, *r);
            else cc.movss(b, x86::dword_ptr(e.g, 4 * (first + k)));
            for (int32_t j = 1; j < n; j++) {
                if (const x86::Xmm* r = Held(e, first + k + j)) cc.insertps(b, *r, j << 4);
                else cc.insertps(b, x86::dword_ptr(e.g, 4 * (first + k + j)), j << 4);
            }
            if (n == 4) cc.movups(at, b);
            else cc.movq(at, b);
        }
        k += n;
    }
}


// The builtin that the CALL at statement [s] names, called from compiled
// code of [running] as the loop calls it: the caller charged, the CALL
// noted, the call state (the stacks' tops [frame] and [locals]) written for
// the builtin to read. Returns 1 when the interpreter must go on after the
// CALL (the builtin switched tracing or set a hook).
int32_t CallBuiltin(PR_JitCall* call, int32_t left, int32_t s, const PR_CallDescriptor* running, CallFrame* frame,
                    PR_Word* locals) {
    FunctionRecord* caller = running->record;
    caller->profile_count = static_cast<int32_t>(static_cast<uint32_t>(caller->profile_count) +
                                                 static_cast<uint32_t>(call->profile_left - left));
    call->profile_left = left;
    const Statement* st = progs.statements + s;
    call->last_call = st;
    current_function = caller;
    call_depth = static_cast<int32_t>(frame - call_stack);
    locals_used = static_cast<int32_t>(locals - locals_stack);
    current_statement = s;
    builtin_argc = st->op - OP_CALL0;
    builtin_table[progs.calls[progs.globals[st->a].i].builtin]();  // the word tested by the code
    return trace_enabled != call->trace || (pr_hooks.mask & PR_HOOK_RUN_EVENTS) != 0;
}

CompiledFunction CodeFor(PR_CallDescriptor* d);

// The loop enters [d]'s code no more: its calls are no longer counted
// (the handler instance enters it by its kind's own entry again).
void StopEntering(PR_CallDescriptor* d) {
    d->jit_heat = UINT32_MAX;
    if (pr_call_labels) PR_LabelDescriptor(*d);
}

// The code of [d] for a call from compiled code that found none: counts the
// call toward d's heat and compiles d once it is hot. Null when d has no
// code yet, or never will.
CompiledFunction CodeForCallee(PR_CallDescriptor* d) {
    if (d->jit_refused || --d->jit_heat != 0) return nullptr;
    return CodeFor(d);
}

// The signature of a compiled function's code.
using FunctionSignature = FuncSignatureT<uint64_t, PR_Word*, int32_t, PR_JitCall*, CallFrame*, PR_Word*>;

// Leaves for the interpreter at [resume] with function [running] and the
// stacks' tops [frame] and [locals]: the call state written to the
// PR_JitCall, then the return through every compiled caller.
void LeaveForInterpreter(Emit& e, FunctionEmit& f, const PR_CallDescriptor* running, x86::Gp frame, x86::Gp locals,
                         const Statement* resume) {
    x86::Compiler& cc = *e.cc;
    cc.mov(JIT_CALL(frame, 8), frame);
    cc.mov(JIT_CALL(locals, 8), locals);
    x86::Gp t = AddressOf(e, running);
    cc.mov(JIT_CALL(function, 8), t);
    x86::Gp at = AddressOf(e, resume);
    cc.mov(JIT_CALL(resume, 8), at);
    ReturnPacked(e, e.left, 1);
}

// The CALL at statement [s], the last of its block; [fail] leaves at it.
void EmitCall(Emit& e, FunctionEmit& f, int32_t s, Label fail) {
    x86::Compiler& cc = *e.cc;
    const Statement& st = progs.statements[s];
    const int32_t fn = progs.globals[st.a].i;
    if (fn <= 0 || fn >= progs.header->function_count) {
        cc.jmp(fail);
        return;
    }
    const PR_CallDescriptor* callee = PR_CallDescriptorOf(fn);
    // A builtin of a known signature is called by its general entry here,
    // which has the same effects as its direct one.
    const bool builtin = callee->kind >= CALL_BUILTIN && callee->kind < CALL_GENERAL;
    if (!builtin && callee->kind < CALL_GENERAL) {
        cc.jmp(fail);
        return;
    }
    const FunctionRecord* r = callee->record;
    int32_t moved = 0;
    for (int32_t i = 0; !builtin && i < r->param_count; i++) moved += r->param_words[i];
    if (moved > MAX_MOVED_PARAMETER_WORDS) {
        cc.jmp(fail);
        return;
    }
#ifdef PROGSVM_FUZZ
    // The fuzz builds' fatal exit unwinds by an exception, which cannot
    // pass machine code (it has no unwind tables): their builtins run from
    // the interpreter only.
    if (builtin) {
        cc.jmp(fail);
        return;
    }
#endif
    cc.cmp(x86::dword_ptr(e.g, 4 * st.a), fn);
    cc.jne(fail);
    if (builtin) {
        x86::Gp s_reg = cc.newGpd(), running = AddressOf(e, f.d), leave = cc.newGpd();
        cc.mov(s_reg, s);
        InvokeNode* invoke;
        cc.invoke(&invoke, reinterpret_cast<uint64_t>(&CallBuiltin),
                  FuncSignatureT<int32_t, PR_JitCall*, int32_t, int32_t, const PR_CallDescriptor*, CallFrame*,
                                 PR_Word*>(CallConvId::kHost));
        invoke->setArg(0, f.call);
        invoke->setArg(1, e.left);
        invoke->setArg(2, s_reg);
        invoke->setArg(3, running);
        invoke->setArg(4, f.frame);
        invoke->setArg(5, f.locals);
        invoke->setRet(0, leave);
        cc.test(leave, leave);
        cc.jnz(ExitTo(e, s + 1, 0));
        return;
    }

    // Both limits first: a refused call leaves at itself, before any change.
    // (The callee's tops are made again where they are used, so that no
    // register holds them across the work between.)
    const auto callee_tops = [&](x86::Gp& frame, x86::Gp& locals) {
        frame = cc.newGpq();
        locals = cc.newGpq();
        cc.lea(frame, x86::ptr(f.frame, static_cast<int32_t>(sizeof(CallFrame))));
        cc.lea(locals, x86::ptr(f.locals, callee->frame_bytes));
    };
    x86::Gp frame, locals;
    callee_tops(frame, locals);
    cc.cmp(frame, JIT_CALL(call_stack_end, 8));
    cc.je(fail);
    cc.cmp(locals, JIT_CALL(locals_end, 8));
    cc.ja(fail);

    // The caller charged the statements since the latest CALL, the CALL noted.
    x86::Gp charge = cc.newGpd();
    cc.mov(charge, JIT_CALL(profile_left, 4));
    cc.sub(charge, e.left);
    x86::Gp count = AddressOf(e, &f.d->record->profile_count);
    cc.add(x86::dword_ptr(count), charge);
    cc.mov(JIT_CALL(profile_left, 4), e.left);
    x86::Gp at = AddressOf(e, progs.statements + s);
    cc.mov(JIT_CALL(last_call, 8), at);

    // The frame pushed, the callee's frame words saved, the arguments moved.
    cc.mov(x86::qword_ptr(f.frame, offsetof(CallFrame, call)), at);
    x86::Gp caller = AddressOf(e, f.d);
    cc.mov(x86::qword_ptr(f.frame, offsetof(CallFrame, caller)), caller);
    SaveWords(e, f.locals, r->frame_start, r->frame_words);
    int32_t o = r->frame_start;
    x86::Gp w = cc.newGpd();
    // A slot's value from the register that holds it, where no frame word
    // moved before it can be that slot.
    const bool apart = r->frame_start >= GLOBAL_PARM(8) || r->frame_start + r->frame_words <= GLOBAL_PARM0;
    for (int32_t i = 0; i < r->param_count; i++)
        for (int32_t j = 0; j < r->param_words[i]; j++) {
            const x86::Xmm* held = Held(e, GLOBAL_PARM(i) + j);
            if (apart && held) {
                cc.movss(x86::dword_ptr(e.g, 4 * o++), *held);
                continue;
            }
            cc.mov(w, x86::dword_ptr(e.g, 4 * (GLOBAL_PARM(i) + j)));
            cc.mov(x86::dword_ptr(e.g, 4 * o++), w);
        }

    // The callee's code, or the interpreter from its first statement.
    Label in_interpreter = cc.newLabel();
    cc.cmp(x86::rsp, JIT_CALL(stack_floor, 8));
    cc.jb(in_interpreter);
    InvokeNode* invoke;
    x86::Gp args_frame, args_locals;
    if (callee == f.d) {
        callee_tops(args_frame, args_locals);
        cc.invoke(&invoke, f.entry, FunctionSignature(CallConvId::kHost));  // itself
    } else {
        Label has_code = cc.newLabel();
        x86::Gp entered = AddressOf(e, callee);
        x86::Gp code = cc.newGpq();
        cc.mov(code, x86::qword_ptr(entered, offsetof(PR_CallDescriptor, jit_code)));
        cc.test(code, code);
        cc.jnz(has_code);
        InvokeNode* lookup;
        cc.invoke(&lookup, reinterpret_cast<uint64_t>(&CodeForCallee),
                  FuncSignatureT<CompiledFunction, PR_CallDescriptor*>(CallConvId::kHost));
        lookup->setArg(0, entered);
        lookup->setRet(0, code);
        cc.test(code, code);
        cc.jz(in_interpreter);
        cc.bind(has_code);
        callee_tops(args_frame, args_locals);
        cc.invoke(&invoke, code, FunctionSignature(CallConvId::kHost));
    }
    invoke->setArg(0, e.g);
    invoke->setArg(1, e.left);
    invoke->setArg(2, f.call);
    invoke->setArg(3, args_frame);
    invoke->setArg(4, args_locals);
    x86::Gp result = cc.newGpq();
    invoke->setRet(0, result);
    Label passed_on = cc.newLabel();
    cc.test(result.r32(), result.r32());
    cc.jnz(passed_on);
    cc.shr(result, 32);
    cc.mov(e.left, result.r32());
    f.call_tails.push_back({callee, passed_on, result, in_interpreter});
}

// The rare ways of the CALLs, after the function's statements: a result
// that says the interpreter goes on where a callee left is returned at
// once; a callee without code, or a call below the machine stack's floor,
// goes on in the interpreter at the callee's first statement.
void EmitCallTails(Emit& e, FunctionEmit& f) {
    x86::Compiler& cc = *e.cc;
    for (const FunctionEmit::CallTail& t : f.call_tails) {
        cc.bind(t.passed_on);
        cc.ret(t.result);
        cc.bind(t.in_interpreter);
        x86::Gp frame = cc.newGpq(), locals = cc.newGpq();
        cc.lea(frame, x86::ptr(f.frame, static_cast<int32_t>(sizeof(CallFrame))));
        cc.lea(locals, x86::ptr(f.locals, t.callee->frame_bytes));
        LeaveForInterpreter(e, f, t.callee, frame, locals, t.callee->entry);
    }
}

// RETURN or DONE at statement [s]: the three return words, each read after
// the write before it, and the frame restored; the caller pops its frame.
// When the returned words lie apart from the return words, the order does
// not matter: a word held in a register is stored from it, two words that
// are not, and that the code has not just stored one at a time (a wide
// read of those would wait for the stores), by one 8-byte move.
void EmitReturn(Emit& e, FunctionEmit& f, int32_t s) {
    x86::Compiler& cc = *e.cc;
    const Statement& st = progs.statements[s];
    x86::Gp t = cc.newGpq();
    const bool apart = st.a + 3 <= GLOBAL_RETURN || st.a >= GLOBAL_RETURN + 3;
    for (int32_t k = 0; k < 3;) {
        const x86::Xmm* held = apart ? Held(e, st.a + k) : nullptr;
        if (held) {
            cc.movss(x86::dword_ptr(e.g, 4 * (GLOBAL_RETURN + k)), *held);
            k++;
        } else if (apart && k + 1 < 3 && !Held(e, st.a + k + 1) && !e.stored.count(st.a + k) &&
                   !e.stored.count(st.a + k + 1)) {
            cc.mov(t, x86::qword_ptr(e.g, 4 * (st.a + k)));
            cc.mov(x86::qword_ptr(e.g, 4 * (GLOBAL_RETURN + k)), t);
            k += 2;
        } else {
            cc.mov(t.r32(), x86::dword_ptr(e.g, 4 * (st.a + k)));
            cc.mov(x86::dword_ptr(e.g, 4 * (GLOBAL_RETURN + k)), t.r32());
            k++;
        }
    }
    const FunctionRecord* r = f.d->record;
    CopyWords(e, e.g, 4 * r->frame_start, f.locals, -f.d->frame_bytes, r->frame_words);
    ReturnPacked(e, e.left, 0);
}

// Whether [op] reads or writes the entity pool.
bool UsesPool(uint16_t op) {
    return (op >= OP_INDIRECT_F && op <= OP_INDIRECT_FNC) || (op >= OP_STOREP_F && op <= OP_STOREP_FNC);
}

// Whether [op] is a call.
bool Calls(uint16_t op) { return op >= OP_CALL0 && op <= OP_CALL8; }

// Whether [op] is a return.
bool Returns(uint16_t op) { return op == OP_RETURN || op == OP_DONE; }

// Emits statement [s] of a function: its words read from the store into
// registers, the statement, the words it writes stored back.
// The last statement of the function [d] that some way from its first
// through the statements the compiler takes reaches; -1 past the longest.
int32_t FunctionEnd(const PR_CallDescriptor* d) {
    const int32_t first = static_cast<int32_t>(d->entry - progs.statements);
    const int32_t count = progs.header->statement_count;
    std::vector<bool> seen(static_cast<size_t>(MAX_FUNCTION_STATEMENTS), false);
    std::vector<int32_t> work = {first};
    int32_t last = first;
    while (!work.empty()) {
        const int32_t s = work.back();
        work.pop_back();
        if (s < first || s >= count) continue;
        if (s - first >= MAX_FUNCTION_STATEMENTS) return -1;
        if (seen[static_cast<size_t>(s - first)]) continue;
        seen[static_cast<size_t>(s - first)] = true;
        last = std::max(last, s);
        const Statement& st = progs.statements[s];
        if (Returns(st.op) || !(Compiles(st.op) || Calls(st.op))) continue;
        if (st.op != OP_GOTO) work.push_back(s + 1);
        if (st.op == OP_GOTO) work.push_back(s + static_cast<int16_t>(st.a));
        if (st.op == OP_IF || st.op == OP_IFNOT) work.push_back(s + static_cast<int16_t>(st.b));
    }
    return last;
}

// Whether some statement of function [d] that its code takes is a CALL or
// a backward branch.
bool CallsOrLoops(const PR_CallDescriptor* d) {
    const int32_t first = static_cast<int32_t>(d->entry - progs.statements);
    const int32_t last = FunctionEnd(d);
    for (int32_t s = first; s <= last; s++) {
        const Statement& st = progs.statements[s];
        if (Calls(st.op)) return true;
        if (st.op == OP_GOTO && static_cast<int16_t>(st.a) <= 0) return true;
        if ((st.op == OP_IF || st.op == OP_IFNOT) && static_cast<int16_t>(st.b) <= 0) return true;
    }
    return false;
}

// Compiles function [d]; null when it cannot be compiled.
CompiledFunction CompileFunction(const PR_CallDescriptor* d) {
    const int32_t head = static_cast<int32_t>(d->entry - progs.statements);
    const uint16_t first_op = d->entry->op;
    if (!Compiles(first_op) && !Calls(first_op) && !Returns(first_op)) return nullptr;
    const int32_t last = FunctionEnd(d);
    if (last < head) return nullptr;
    const int32_t count = last - head + 1;
    CodeHolder code;
    EmitErrors errors;
    BeginCode(code, errors);
    x86::Compiler cc(&code);

    Emit e{};
    e.cc = &cc;
    e.head = head;
    e.count = count;
    FunctionEmit f{};
    f.d = d;
    FuncNode* fn = cc.addFunc(FunctionSignature(CallConvId::kHost));
    f.entry = fn->label();
    e.g = cc.newGpq();
    e.left = cc.newGpd();
    f.call = cc.newGpq();
    f.frame = cc.newGpq();
    f.locals = cc.newGpq();
    fn->setArg(0, e.g);
    fn->setArg(1, e.left);
    fn->setArg(2, f.call);
    fn->setArg(3, f.frame);
    fn->setArg(4, f.locals);
    e.from = head;
    e.avx = pr_jit.three_operand && HasAvx();
    // The caller has just stored the arguments in the frame, a word at a time.
    e.saves = true;
    for (int32_t i = 0, w = d->record->frame_start; i < d->record->param_count; i++)
        for (int32_t j = 0; j < d->record->param_words[i]; j++) e.stored.insert(w++);
    // The pool's address, for a function that reads or writes records.
    e.pool = cc.newGpq();
    for (int32_t i = 0; i < count; i++)
        if (UsesPool(progs.statements[head + i].op)) {
            cc.mov(e.pool, reinterpret_cast<uint64_t>(&edict_pool));
            cc.mov(e.pool, x86::qword_ptr(e.pool));
            break;
        }

    // Leaders: the first statement, branch targets, what follows a branch,
    // a call, a return or a statement left to the interpreter.
    e.leader.assign(static_cast<size_t>(count) + 1, false);
    std::vector<bool>& leader = e.leader;
    leader[0] = true;
    for (int32_t i = 0; i < count; i++) {
        const Statement& st = progs.statements[head + i];
        const bool takes = Compiles(st.op) || Calls(st.op) || Returns(st.op);
        if (!takes || Branches(st.op) || Calls(st.op) || Returns(st.op)) leader[static_cast<size_t>(i) + 1] = true;
        if (!takes) leader[static_cast<size_t>(i)] = true;
        if (takes && Branches(st.op)) {
            const int32_t to = head + i + static_cast<int16_t>(st.op == OP_GOTO ? st.a : st.b);
            if (to >= head && to < head + count) leader[static_cast<size_t>(to - head)] = true;
        }
    }
    e.labels.resize(static_cast<size_t>(count) + 1);
    for (Label& l : e.labels) l = cc.newLabel();

    int32_t block_start = 0, block_length = 0;
    for (int32_t i = 0; i < count; i++) {
        const int32_t s = head + i;
        const uint16_t op = progs.statements[s].op;
        cc.bind(e.labels[static_cast<size_t>(i)]);
        if (!Compiles(op) && !Calls(op) && !Returns(op)) {
            cc.jmp(ExitTo(e, s, 0));
            continue;
        }
        if (leader[static_cast<size_t>(i)]) {
            e.truth_word = -1;
            e.held.clear();  // other ways lead here
            block_start = i;
            block_length = 1;
            while (block_start + block_length < count && !leader[static_cast<size_t>(block_start + block_length)])
                block_length++;
            cc.sub(e.left, block_length);
            cc.jl(ExitTo(e, s, block_length));
        }
        const Label fail = ExitTo(e, s, block_length - (i - block_start));
        if (Calls(op)) {
            e.truth_word = -1;
            EmitCall(e, f, s, fail);
            // The callee may write any word; its return writes the frame back
            // four words at a time.
            e.held.clear(), e.stored.clear();
        } else if (Returns(op)) {
            EmitReturn(e, f, s);
        } else {
            EmitStatement(e, s, fail);  // no word is hot: every word is read and written in the store
        }
    }
    cc.bind(e.labels[static_cast<size_t>(count)]);
    cc.jmp(ExitTo(e, head + count, 0));
    EmitCallTails(e, f);

    // The exits: the statement where the interpreter goes on, the count
    // given back, through every compiled caller.
    // Each sets where and jumps to one tail, which writes the call state.
    if (!e.exits.empty()) {
        x86::Gp at = cc.newGpq();
        Label tail = cc.newLabel();
        for (size_t k = 0; k < e.exits.size(); k++) {
            const Emit::Exit x = e.exits[k];
            cc.bind(x.label);
            if (x.uncount) cc.add(e.left, x.uncount);
            if (x.truth >= 0) cc.mov(At(e, x.truth), x.bits);
            cc.mov(at, reinterpret_cast<uint64_t>(progs.statements + x.statement));
            cc.jmp(tail);
        }
        cc.bind(tail);
        cc.mov(JIT_CALL(frame, 8), f.frame);
        cc.mov(JIT_CALL(locals, 8), f.locals);
        cc.mov(JIT_CALL(resume, 8), at);
        cc.mov(at, reinterpret_cast<uint64_t>(d));
        cc.mov(JIT_CALL(function, 8), at);
        ReturnPacked(e, e.left, 1);
    }
    cc.endFunc();
    if (cc.finalize() != kErrorOk || errors.failed) return nullptr;

    CompiledFunction compiled = nullptr;
    if (jit.runtime->add(&compiled, &code) != kErrorOk) {
        jit.unusable = true;
        return nullptr;
    }
    return compiled;
}
#undef JIT_CALL

// The code of [d], compiled at the first look; null when d is refused
// (which marks it so, and keeps the loop from counting its calls again).
CompiledFunction CodeFor(PR_CallDescriptor* d) {
    if (d->jit_code) return reinterpret_cast<CompiledFunction>(const_cast<void*>(d->jit_code));
    if (d->jit_refused || jit.unusable) return nullptr;
    CompiledFunction code = CompileFunction(d);
    if (!code) {
        d->jit_refused = 1;
        StopEntering(d);
        return nullptr;
    }
    d->jit_code = reinterpret_cast<const void*>(code);
    d->jit_heat = 1;
    pr_jit.functions++;
    return code;
}
#endif

// The tables for the loaded program, made at the first compile.
bool MakeTables() {
    if (jit.statements == progs.statements && jit.loops) return true;
    const int32_t count = progs.header->statement_count;
    jit.loops = static_cast<CompiledLoop*>(calloc(static_cast<size_t>(count > 0 ? count : 1), sizeof(CompiledLoop)));
    jit.refused = static_cast<uint8_t*>(calloc(static_cast<size_t>(count > 0 ? count : 1), 1));
    jit.runs = static_cast<JitCode::Runs*>(calloc(static_cast<size_t>(count > 0 ? count : 1), sizeof(JitCode::Runs)));
    if (!jit.loops || !jit.refused || !jit.runs) FatalError("PR_ExecuteProgram: out of memory for %d statements", count);
    jit.statements = progs.statements;
    jit.count = count;
    return true;
}

// The pack of the statement [s] and the count [left].
uint64_t Pack(int32_t s, int32_t left) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(left)) << 32) | static_cast<uint32_t>(s);
}

}  // namespace

void PR_JitPrepare() {
    if (jit.statements != progs.statements) PR_JitReset();
    const int32_t count = progs.header->statement_count;
    pr_jit.heat = static_cast<uint16_t*>(malloc(sizeof(uint16_t) * static_cast<size_t>(count > 0 ? count : 1)));
    if (!pr_jit.heat) FatalError("PR_ExecuteProgram: out of memory for %d statements", count);
    const uint16_t threshold = pr_jit.threshold ? pr_jit.threshold : 1;
    std::fill(pr_jit.heat, pr_jit.heat + (count > 0 ? count : 1), threshold);
    jit.statements = progs.statements;
}

namespace {

// Runs the loop from [head] to the backward branch at [last], from [from],
// with its heat count and tables at [key]: compiled at the first look,
// dropped after a trial that does not pay. [unit]: the handler instance
// asks (pr_jit.unhook tells it when the loop is refused for good).
uint64_t RunLoop(int32_t key, int32_t head, int32_t last, int32_t from, int32_t left, bool unit) {
    // A statement whose loop does not run compiled now looks again after
    // the longest count; one that does, at its next round.
    if (!pr_jit.enabled || trace_enabled || (pr_hooks.mask & PR_HOOK_RUN_EVENTS) || jit.unusable) {
        pr_jit.heat[key] = UINT16_MAX;
        return Pack(from, left);
    }
    MakeTables();
    CompiledLoop loop = jit.loops[key];
    if (!loop) {
        if (!jit.refused[key]) loop = CompileLoop(head, last, from);
        if (!loop) {
            jit.refused[key] = 1;
            pr_jit.heat[key] = UINT16_MAX;
            pr_jit.unhook = unit;
            return Pack(from, left);
        }
        jit.loops[key] = loop;
        pr_jit.compiled++;
    }
    pr_jit.heat[key] = 1;
    pr_jit.runs++;
    const uint64_t exit = loop(progs.globals, edict_pool, left, from);
    JitCode::Runs& runs = jit.runs[key];
    runs.statements += static_cast<uint64_t>(static_cast<int64_t>(left) - static_cast<int32_t>(exit >> 32));
    if (++runs.entries == TRIAL_ENTRIES && runs.statements < TRIAL_ENTRIES * PAYING_STATEMENTS) {
        jit.loops[key] = nullptr;  // its code stays in the pages until the reset
        jit.refused[key] = 1;
        pr_jit.heat[key] = UINT16_MAX;
        pr_jit.unhook = unit;
    }
    return exit;
}

}  // namespace

uint64_t PR_JitRun(int32_t target, int32_t last, int32_t left) { return RunLoop(target, target, last, target, left, false); }

int32_t PR_JitLoopEnd(int32_t unit, int32_t length) {
    const int32_t last = unit + length - 1;
    if (last >= progs.header->statement_count) return -1;
    const Statement& st = progs.statements[last];
    int32_t to;
    if (st.op == OP_GOTO)
        to = last + static_cast<int16_t>(st.a);
    else if (st.op == OP_IF || st.op == OP_IFNOT)
        to = last + static_cast<int16_t>(st.b);
    else
        return -1;
    return to >= 0 && to <= last && last - to < MAX_LOOP_STATEMENTS ? last : -1;
}

void PR_JitRunUnit() {
    const int32_t unit = static_cast<int32_t>(static_cast<uint32_t>(pr_jit.unit_exit));
    const int32_t left = static_cast<int32_t>(pr_jit.unit_exit >> 32);
    const Statement& first = progs.statements[unit];
    const bool pair = first.op != OP_GOTO && PR_JitLoopEnd(unit, 1) < 0;
    const int32_t last = pair ? unit + 1 : unit;
    const Statement& st = progs.statements[last];
    const int32_t head = last + static_cast<int16_t>(st.op == OP_GOTO ? st.a : st.b);
    pr_jit.unit_exit = RunLoop(unit, head, last, unit, left, true);
}
#if PR_JIT_FUNCTIONS
bool PR_JitMayEnter(const PR_CallDescriptor& d) { return CallsOrLoops(&d); }

int32_t PR_JitEnterFunction(PR_JitCall& call, int32_t left) {
    PR_CallDescriptor* d = const_cast<PR_CallDescriptor*>(call.function);
    if (!pr_jit.enabled || trace_enabled || (pr_hooks.mask & PR_HOOK_RUN_EVENTS) || jit.unusable) {
        StopEntering(d);
        return left;
    }
    // A function that neither calls nor loops gains nothing from an entry
    // by the loop, which costs more than its statements: it is compiled
    // only for the code of its callers (CodeForCallee).
    if (!d->jit_code && !PR_JitMayEnter(*d)) {
        StopEntering(d);
        return left;
    }
    CompiledFunction code = CodeFor(d);
    if (!code) return left;
    // A function whose first entries from the loop run few statements
    // each (a small function that the loop calls) runs faster in the
    // interpreter: the loop stops entering it, its callers' code still calls it.
    const int32_t index = static_cast<int32_t>(d - progs.calls);
    if (jit.functions != progs.header->function_count) {
        free(jit.function_runs);
        jit.functions = progs.header->function_count;
        jit.function_runs = static_cast<JitCode::Runs*>(calloc(static_cast<size_t>(jit.functions), sizeof(JitCode::Runs)));
        if (!jit.function_runs) FatalError("PR_ExecuteProgram: out of memory for %d functions", jit.functions);
    }
    JitCode::Runs& runs = jit.function_runs[index];
    if (runs.entries >= TRIAL_ENTRIES && runs.statements < TRIAL_ENTRIES * PAYING_STATEMENTS) {
        StopEntering(d);
        return left;
    }
    d->jit_heat = 1;
    const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (native_depth == 0) stack_floor = StackFloor(here);
    if (here < stack_floor) return left;
    call.stack_floor = stack_floor;
    native_depth++;
    pr_jit.runs++;
    const uint64_t exit = code(progs.globals, left, &call, call.frame, call.locals);
    native_depth--;
    if (runs.entries < TRIAL_ENTRIES) {
        runs.entries++;
        runs.statements += static_cast<uint64_t>(static_cast<int64_t>(left) - static_cast<int32_t>(exit >> 32));
    }
    if (!(exit & 1)) {  // returned: the frame popped, and on after the CALL that pushed it
        call.locals = reinterpret_cast<PR_Word*>(reinterpret_cast<char*>(call.locals) - d->frame_bytes);
        call.frame--;
        call.function = call.frame->caller;
        call.resume = call.frame->call + 1;
    }
    return static_cast<int32_t>(exit >> 32);
}
#endif

void PR_JitReset() {
    delete jit.runtime;
    free(jit.loops);
    free(jit.refused);
    free(jit.runs);
    free(jit.function_runs);
    free(pr_jit.heat);
    jit = {};
    pr_jit.heat = nullptr;
    pr_jit.compiled = 0;
    pr_jit.runs = 0;
    pr_jit.functions = 0;
}
#endif

