// exec/pr_jit.cpp: the compiler of hot loops to x86-64 machine code, its code pages and the
// heat counts that decide what to compile; the loop calls it at backward branches only.
#include "exec/pr_jit.h"

PR_JitState pr_jit = {true, PR_JIT_DEFAULT_THRESHOLD, nullptr, 0, 0};

#if PR_JIT
#include <asmjit/x86.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "entity/edict.h"
#include "exec/exec.h"
#include "host/host.h"

// The compiled form of a loop, in the words of the loop (exec/pr_exec.cpp):
//   - One function per loop head, entered from the interpreter at a
//     backward branch to that head with the statements left before the slow
//     path. It loads every global word that the loop's statements name into
//     a register, runs, and on every way out writes the words its
//     statements may write back to the global store, then returns where the
//     interpreter goes on and the count left.
//   - Its statements are those from the head up to the backward branch
//     that made it hot. Each straight run of them (a block: from a head, a
//     branch target or the statement after a branch to the next) starts by
//     testing the count: with fewer left than the block's statements, the
//     code leaves at the block's first statement, so the interpreter starts
//     each of them itself, and the statement that meets the limit, every
//     trace line and the profile are its own. Otherwise the block's
//     statements are counted at once.
//   - A statement the compiler does not take (a call, a return, a text
//     compare, anything that can reach a builtin or the hooks), a branch out
//     of the loop or the end of the loop's statements leaves for the
//     interpreter at that statement, uncounted. A statement that may fail
//     (an entity field outside its record, a pointer store outside the pool
//     or onto a free flag) or that the pool must hear of (a vector store
//     over a free flag) tests the fast case only and otherwise leaves at
//     itself, so the interpreter runs it again and does all it does.
//     A commutative sum or product with a NaN operand leaves the same way
//     (LeaveOnNaN), so that which NaN it gives is the loop's own choice.
//   - Nothing in the code is a value of the program file but the operands
//     chosen here: the displacements of global words, branch labels, the
//     pool's bounds as immediates.
// The code pages come from the library's runtime with dual mapping: the
// code is written through one mapping that is readable and writable and
// runs through another that is readable and executable, so no page is ever
// writable and executable at once. Where the system refuses dual mapping,
// nothing is compiled and the interpreter runs alone.

namespace {

using namespace asmjit;

// The compiled loop: the global store, the entity pool and the count left;
// returns (left << 32) | the statement to go on with.
using CompiledLoop = uint64_t (*)(PR_Word* g, uint8_t* pool, int32_t left);

// The code of the loaded program.
struct JitCode {
    JitRuntime* runtime;            // owns the code pages; null until the first compile
    const Statement* statements;    // the statement table the tables below are for
    int32_t count;                  // its statements
    CompiledLoop* loops;            // per statement: the loop compiled with its head there, or null
    uint8_t* refused;               // per statement: a loop with its head there cannot be compiled or does not pay
    struct Runs {
        uint32_t entries;           // entries into the loop's code
        uint64_t statements;        // statements its code ran in all
    }* runs;                        // per statement, for the loop with its head there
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

// The state of one compile.
struct Emit {
    x86::Compiler* cc;
    int32_t head;                                  // the loop's first statement
    int32_t count;                                 // its statements: head to head + count - 1
    x86::Gp g, pool, left, resume;                 // the arguments, and where the code goes on
    x86::Xmm zero;                                 // 0.0f, for the truth of a float
    std::unordered_map<int32_t, x86::Xmm> words;   // each global word named: its register
    std::vector<int32_t> written;                  // the words some statement may write
    std::vector<Label> labels;                     // per statement of the loop, then its end
    struct Exit {
        int32_t statement;  // where the interpreter goes on
        int32_t uncount;    // statements counted in the block but not run
        Label label;
    };
    std::vector<Exit> exits;
    Label leave;                                   // writes the words back and returns
    int32_t truth_word = -1;                       // the word whose truth the flags hold, or -1
    x86::CondCode truth_condition{};               // the condition on the flags that is that truth
};

// The register of global word [w].
x86::Xmm Word(Emit& e, int32_t w) { return e.words.at(w); }

// The label of the exit to statement [s] with [uncount] statements to give back.
Label ExitTo(Emit& e, int32_t s, int32_t uncount) {
    for (const Emit::Exit& x : e.exits)
        if (x.statement == s && x.uncount == uncount) return x.label;
    Label l = e.cc->newLabel();
    e.exits.push_back({s, uncount, l});
    return l;
}

// The label of statement [s] when it lies in the loop, else the exit to it.
Label BranchTo(Emit& e, int32_t s) {
    if (s >= e.head && s < e.head + e.count) return e.labels[static_cast<size_t>(s - e.head)];
    return ExitTo(e, s, 0);
}

// Notes the words of operand [w] with role [role] (none for N and J).
void NoteWords(Emit& e, Role role, uint16_t w, bool writes) {
    if (role != ROLE_W && role != ROLE_V) return;
    for (int32_t k = 0; k < (role == ROLE_V ? 3 : 1); k++) {
        const int32_t word = w + k;
        if (!e.words.count(word)) e.words.emplace(word, e.cc->newXmmSs());
        if (writes && std::find(e.written.begin(), e.written.end(), word) == e.written.end())
            e.written.push_back(word);
    }
}

// [to] := the bits of [from]. The register allocator may leave a word in
// its stack slot, and no movd reads memory into a general register, so the
// bits pass through a register that is defined right here.
void BitsOf(Emit& e, x86::Gp to, x86::Xmm from) {
    x86::Xmm t = e.cc->newXmmSs();
    e.cc->movaps(t, from);
    e.cc->movd(to, t);
}

// [c] := 1.0 when the flags pass [cond], else 0.0, as the float's bits.
void SetTruthFromFlags(Emit& e, x86::CondCode cond, x86::Xmm c) {
    x86::Compiler& cc = *e.cc;
    x86::Gp t = cc.newGpd();
    cc.mov(t, 0);
    x86::Gp one = cc.newGpd();
    cc.mov(one, 0x3F800000);
    cc.cmov(cond, t, one);
    cc.movd(c, t);
}

// A gp register holding 1 when the flags pass [cond], else 0.
x86::Gp FlagBit(Emit& e, x86::CondCode cond) {
    x86::Gp t = e.cc->newGpd();
    e.cc->set(cond, t.r8());
    e.cc->movzx(t, t.r8());
    return t;
}

// [c] := 1.0 when [bit] (0 or 1) is 1, else 0.0.
void SetTruthFromBit(Emit& e, x86::Gp bit, x86::Xmm c) {
    e.cc->imul(bit, bit, 0x3F800000);
    e.cc->movd(c, bit);
}

// A gp register holding 1 when float [x] is true (non-zero and no NaN).
x86::Gp FloatTrueBit(Emit& e, x86::Xmm x) {
    e.cc->ucomiss(x, e.zero);
    return FlagBit(e, x86::CondCode::kNE);
}

// A gp register holding 1 when the vectors at [a] and [b] are equal or
// unordered in every component.
x86::Gp VectorEqualBit(Emit& e, int32_t a, int32_t b) {
    x86::Gp all = e.cc->newGpd();
    e.cc->mov(all, 1);
    for (int32_t k = 0; k < 3; k++) {
        e.cc->ucomiss(Word(e, a + k), Word(e, b + k));
        x86::Gp bit = FlagBit(e, x86::CondCode::kE);
        e.cc->and_(all, bit);
    }
    return all;
}

// The word's bits in a gp register.
x86::Gp Bits(Emit& e, int32_t w) {
    x86::Gp t = e.cc->newGpd();
    BitsOf(e, t, Word(e, w));
    return t;
}

// [c] := [a] op [b] for a float op that takes its second operand in place.
template <typename F>
void FloatOp(Emit& e, int32_t a, int32_t b, int32_t c, F op) {
    x86::Xmm t = e.cc->newXmmSs();
    e.cc->movaps(t, Word(e, a));
    op(t, Word(e, b));
    e.cc->movaps(Word(e, c), t);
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
    BitsOf(e, entity.r32(), Word(e, a));
    BitsOf(e, field.r32(), Word(e, b));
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
        e.cc->ucomiss(Word(e, x), Word(e, y));  // unordered (PF) when either is a NaN
        e.cc->jp(fail);
    }
}

// [c] := the truth of [a] and [b] compared by the flags' [condition] after
// ucomiss a, b; the flags keep it for an IF or IFNOT of c right behind.
void Compare(Emit& e, int32_t a, int32_t b, int32_t c, x86::CondCode condition) {
    e.cc->ucomiss(Word(e, a), Word(e, b));
    SetTruthFromFlags(e, condition, Word(e, c));  // moves only: the flags stay
    e.truth_word = c;
    e.truth_condition = condition;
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
        LeaveOnNaN(e, {a, b}, fail);
        FloatOp(e, a, b, c, [&](x86::Xmm x, x86::Xmm y) { cc.addss(x, y); });
        break;
    case OP_SUB_F: FloatOp(e, a, b, c, [&](x86::Xmm x, x86::Xmm y) { cc.subss(x, y); }); break;
    case OP_MUL_F:
        LeaveOnNaN(e, {a, b}, fail);
        FloatOp(e, a, b, c, [&](x86::Xmm x, x86::Xmm y) { cc.mulss(x, y); });
        break;
    case OP_DIV: FloatOp(e, a, b, c, [&](x86::Xmm x, x86::Xmm y) { cc.divss(x, y); }); break;
    case OP_ADD_V:
        LeaveOnNaN(e, {a, b, a + 1, b + 1, a + 2, b + 2}, fail);
        for (int32_t k = 0; k < 3; k++)
            FloatOp(e, a + k, b + k, c + k, [&](x86::Xmm x, x86::Xmm y) { cc.addss(x, y); });
        break;
    case OP_SUB_V:
        for (int32_t k = 0; k < 3; k++)
            FloatOp(e, a + k, b + k, c + k, [&](x86::Xmm x, x86::Xmm y) { cc.subss(x, y); });
        break;
    case OP_MUL_FV:  // ci := a * bi, a read afresh for each component
        LeaveOnNaN(e, {a, b, b + 1, b + 2}, fail);
        for (int32_t k = 0; k < 3; k++)
            FloatOp(e, a, b + k, c + k, [&](x86::Xmm x, x86::Xmm y) { cc.mulss(x, y); });
        break;
    case OP_MUL_VF:  // ci := b * ai
        LeaveOnNaN(e, {b, a, a + 1, a + 2}, fail);
        for (int32_t k = 0; k < 3; k++)
            FloatOp(e, b, a + k, c + k, [&](x86::Xmm x, x86::Xmm y) { cc.mulss(x, y); });
        break;
    case OP_MUL_V: {  // summed in double in the loop's order, rounded once
        LeaveOnNaN(e, {a, b, a + 1, b + 1, a + 2, b + 2}, fail);
        x86::Xmm sum = cc.newXmmSd(), x = cc.newXmmSd(), y = cc.newXmmSd();
        for (int32_t k = 0; k < 3; k++) {
            cc.cvtss2sd(x, Word(e, a + k));
            cc.cvtss2sd(y, Word(e, b + k));
            cc.mulsd(x, y);
            if (k == 0)
                cc.movapd(sum, x);
            else
                cc.addsd(sum, x);
        }
        cc.cvtsd2ss(Word(e, c), sum);
        break;
    }
    // ucomiss a, b: unordered sets ZF, PF and CF; a < b CF; a = b ZF.
    case OP_EQ_F: Compare(e, a, b, c, x86::CondCode::kE); break;
    case OP_NE_F: Compare(e, a, b, c, x86::CondCode::kNE); break;
    case OP_LE: Compare(e, a, b, c, x86::CondCode::kBE); break;
    case OP_GE: Compare(e, a, b, c, x86::CondCode::kAE); break;
    case OP_LT: Compare(e, a, b, c, x86::CondCode::kB); break;
    case OP_GT: Compare(e, a, b, c, x86::CondCode::kA); break;
    case OP_EQ_V: SetTruthFromBit(e, VectorEqualBit(e, a, b), Word(e, c)); break;
    case OP_NE_V: {
        x86::Gp bit = VectorEqualBit(e, a, b);
        cc.xor_(bit, 1);
        SetTruthFromBit(e, bit, Word(e, c));
        break;
    }
    case OP_EQ_E: case OP_EQ_FNC: case OP_NE_E: case OP_NE_FNC: {
        x86::Gp x = Bits(e, a), y = Bits(e, b);
        cc.cmp(x, y);
        const bool equal = st.op == OP_EQ_E || st.op == OP_EQ_FNC;
        SetTruthFromFlags(e, equal ? x86::CondCode::kE : x86::CondCode::kNE, Word(e, c));
        break;
    }
    case OP_NOT_F: cc.ucomiss(Word(e, a), e.zero); SetTruthFromFlags(e, x86::CondCode::kE, Word(e, c)); break;
    case OP_NOT_V: {
        x86::Gp any = FloatTrueBit(e, Word(e, a));
        cc.or_(any, FloatTrueBit(e, Word(e, a + 1)));
        cc.or_(any, FloatTrueBit(e, Word(e, a + 2)));
        cc.xor_(any, 1);
        SetTruthFromBit(e, any, Word(e, c));
        break;
    }
    case OP_NOT_ENT: case OP_NOT_FNC: {
        x86::Gp x = Bits(e, a);
        cc.test(x, x);
        SetTruthFromFlags(e, x86::CondCode::kE, Word(e, c));
        break;
    }
    case OP_AND: case OP_OR: {
        x86::Gp x = FloatTrueBit(e, Word(e, a));
        x86::Gp y = FloatTrueBit(e, Word(e, b));
        if (st.op == OP_AND)
            cc.and_(x, y);
        else
            cc.or_(x, y);
        SetTruthFromBit(e, x, Word(e, c));
        break;
    }
    case OP_BITAND: case OP_BITOR: {
        // Truncated through 64 bits, the low 32 kept: out of range and NaN
        // give 0x8000000000000000, whose low 32 bits are 0.
        x86::Gp x = cc.newGpq(), y = cc.newGpq();
        cc.cvttss2si(x, Word(e, a));
        cc.cvttss2si(y, Word(e, b));
        if (st.op == OP_BITAND)
            cc.and_(x.r32(), y.r32());
        else
            cc.or_(x.r32(), y.r32());
        cc.cvtsi2ss(Word(e, c), x.r32());
        break;
    }
    case OP_STORE_F: case OP_STORE_S: case OP_STORE_ENT: case OP_STORE_FLD: case OP_STORE_FNC:
        cc.movaps(Word(e, b), Word(e, a));
        break;
    case OP_STORE_V:
        for (int32_t k = 0; k < 3; k++) cc.movaps(Word(e, b + k), Word(e, a + k));
        break;
    case OP_INDIRECT_F: case OP_INDIRECT_S: case OP_INDIRECT_ENT: case OP_INDIRECT_FLD: case OP_INDIRECT_FNC: {
        x86::Gp at = FieldOffset(e, a, b, static_cast<uint32_t>(progs.header->entity_field_words), fail);
        cc.movss(Word(e, c), x86::dword_ptr(e.pool, at));
        break;
    }
    case OP_INDIRECT_V: {
        const int32_t fields = progs.header->entity_field_words;
        x86::Gp at = FieldOffset(e, a, b, fields >= 2 ? static_cast<uint32_t>(fields - 2) : 0, fail);
        for (int32_t k = 0; k < 3; k++) cc.movss(Word(e, c + k), x86::dword_ptr(e.pool, at, 0, 4 * k));
        break;
    }
    case OP_ADDRESS: {
        x86::Gp entity = cc.newGpd();
        BitsOf(e, entity, Word(e, a));
        cc.test(entity, entity);
        cc.jz(fail);
        x86::Gp at = FieldOffset(e, a, b, static_cast<uint32_t>(progs.header->entity_field_words), fail);
        cc.movd(Word(e, c), at.r32());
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
        BitsOf(e, p.r32(), Word(e, b));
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
            cc.movss(x86::dword_ptr(e.pool, p, 0, 4 * k), Word(e, a + k));
        break;
    }
    case OP_GOTO: cc.jmp(BranchTo(e, s + static_cast<int16_t>(st.a))); break;
    case OP_IF: case OP_IFNOT: {
        const Label to = BranchTo(e, s + static_cast<int16_t>(st.b));
        if (truth_word == a) {  // the compare just before: its flags
            cc.j(st.op == OP_IF ? e.truth_condition : x86::negateCond(e.truth_condition), to);
            break;
        }
        x86::Gp x = Bits(e, a);
        cc.test(x, x);
        if (st.op == OP_IF)
            cc.jnz(to);
        else
            cc.jz(to);
        break;
    }
    default: cc.jmp(fail); break;
    }
}

// Whether [op] ends a block: a branch, after which a new block begins.
bool Branches(uint16_t op) { return op == OP_GOTO || op == OP_IF || op == OP_IFNOT; }

// Whether the code of the loop from [head] to [last] can come back to its
// head without leaving: some way through its statements that the compiler
// takes, by falling through, GOTOs and either way of an IF or IFNOT, leads
// back there. A loop that must leave in every round (at a call, say) runs
// faster in the interpreter alone.
bool Pays(int32_t head, int32_t last) {
    std::vector<bool> seen(static_cast<size_t>(last - head + 1), false);
    std::vector<int32_t> work = {head};
    while (!work.empty()) {
        const int32_t s = work.back();
        work.pop_back();
        if (s < head || s > last || seen[static_cast<size_t>(s - head)]) continue;
        seen[static_cast<size_t>(s - head)] = true;
        const Statement& st = progs.statements[s];
        if (!Compiles(st.op)) continue;
        const int32_t next[2] = {st.op == OP_GOTO ? s + static_cast<int16_t>(st.a) : s + 1,
                                 st.op == OP_IF || st.op == OP_IFNOT ? s + static_cast<int16_t>(st.b) : -1};
        for (int32_t n : next) {
            if (n == head) return true;
            if (n >= 0) work.push_back(n);
        }
    }
    return false;
}

// Compiles the loop from [head] to the backward branch at [last]; null when
// it cannot be compiled or would not pay.
CompiledLoop CompileLoop(int32_t head, int32_t last) {
    const int32_t count = last - head + 1;
    if (count <= 0 || count > MAX_LOOP_STATEMENTS || !Pays(head, last)) return nullptr;
    if (!jit.runtime) {
        JitAllocator::CreateParams params{};
        params.options = JitAllocatorOptions::kUseDualMapping;
        jit.runtime = new JitRuntime(&params);
    }
    CodeHolder code;
    code.init(jit.runtime->environment());
    EmitErrors errors;
    code.setErrorHandler(&errors);
    x86::Compiler cc(&code);

    Emit e{};
    e.cc = &cc;
    e.head = head;
    e.count = count;
    FuncNode* fn = cc.addFunc(FuncSignatureT<uint64_t, PR_Word*, uint8_t*, int32_t>(CallConvId::kHost));
    e.g = cc.newGpq();
    e.pool = cc.newGpq();
    e.left = cc.newGpd();
    e.resume = cc.newGpd();
    fn->setArg(0, e.g);
    fn->setArg(1, e.pool);
    fn->setArg(2, e.left);
    e.zero = cc.newXmmSs();
    cc.xorps(e.zero, e.zero);

    // Leaders: the head, branch targets inside the loop, what follows a
    // branch or a statement left to the interpreter.
    std::vector<bool> leader(static_cast<size_t>(count) + 1, false);
    leader[0] = true;
    for (int32_t i = 0; i < count; i++) {
        const Statement& st = progs.statements[head + i];
        const bool takes = Compiles(st.op);
        if (takes) {
            const OpShape& shape = op_shapes[st.op];
            NoteWords(e, shape.a, st.a, false);
            NoteWords(e, shape.b, st.b, (shape.flags & OPF_WRITES_B) != 0);
            NoteWords(e, shape.c, st.c, (shape.flags & OPF_WRITES_C) != 0);
        }
        if (!takes || Branches(st.op)) leader[static_cast<size_t>(i) + 1] = true;
        if (!takes) leader[static_cast<size_t>(i)] = true;
        if (takes && Branches(st.op)) {
            const int32_t to = head + i + static_cast<int16_t>(st.op == OP_GOTO ? st.a : st.b);
            if (to >= head && to < head + count) leader[static_cast<size_t>(to - head)] = true;
        }
    }
    for (auto& [word, reg] : e.words) cc.movss(reg, x86::dword_ptr(e.g, 4 * word));

    e.labels.resize(static_cast<size_t>(count) + 1);
    for (Label& l : e.labels) l = cc.newLabel();
    e.leave = cc.newLabel();

    int32_t block_start = 0, block_length = 0;
    for (int32_t i = 0; i < count; i++) {
        const int32_t s = head + i;
        cc.bind(e.labels[static_cast<size_t>(i)]);
        if (!Compiles(progs.statements[s].op)) {
            cc.jmp(ExitTo(e, s, 0));
            continue;
        }
        if (leader[static_cast<size_t>(i)]) {
            e.truth_word = -1;  // other ways lead here, and the count's test sets the flags
            block_start = i;
            block_length = 1;
            while (block_start + block_length < count && !leader[static_cast<size_t>(block_start + block_length)])
                block_length++;
            cc.cmp(e.left, block_length);
            cc.jl(ExitTo(e, s, 0));
            cc.sub(e.left, block_length);
        }
        EmitStatement(e, s, ExitTo(e, s, block_length - (i - block_start)));
    }
    cc.bind(e.labels[static_cast<size_t>(count)]);
    cc.jmp(ExitTo(e, head + count, 0));

    // The exits, out of the way of the loop, then the one write-back.
    for (size_t k = 0; k < e.exits.size(); k++) {
        const Emit::Exit x = e.exits[k];
        cc.bind(x.label);
        cc.mov(e.resume, x.statement);
        if (x.uncount) cc.add(e.left, x.uncount);
        cc.jmp(e.leave);
    }
    cc.bind(e.leave);
    for (int32_t word : e.written) cc.movss(x86::dword_ptr(e.g, 4 * word), Word(e, word));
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

uint64_t PR_JitRun(int32_t target, int32_t last, int32_t left) {
    // A statement whose loop does not run compiled looks again after the
    // longest count; one that does, at its next branch.
    if (!pr_jit.enabled || trace_enabled || (pr_hooks.mask & PR_HOOK_RUN_EVENTS) || jit.unusable) {
        pr_jit.heat[target] = UINT16_MAX;
        return Pack(target, left);
    }
    MakeTables();
    CompiledLoop loop = jit.loops[target];
    if (!loop) {
        if (!jit.refused[target]) loop = CompileLoop(target, last);
        if (!loop) {
            jit.refused[target] = 1;
            pr_jit.heat[target] = UINT16_MAX;
            return Pack(target, left);
        }
        jit.loops[target] = loop;
        pr_jit.compiled++;
    }
    pr_jit.heat[target] = 1;
    pr_jit.runs++;
    const uint64_t exit = loop(progs.globals, edict_pool, left);
    JitCode::Runs& runs = jit.runs[target];
    runs.statements += static_cast<uint64_t>(static_cast<int64_t>(left) - static_cast<int32_t>(exit >> 32));
    if (++runs.entries == TRIAL_ENTRIES && runs.statements < TRIAL_ENTRIES * PAYING_STATEMENTS) {
        jit.loops[target] = nullptr;  // its code stays in the pages until the reset
        jit.refused[target] = 1;
        pr_jit.heat[target] = UINT16_MAX;
    }
    return exit;
}

void PR_JitReset() {
    delete jit.runtime;
    free(jit.loops);
    free(jit.refused);
    free(jit.runs);
    free(pr_jit.heat);
    jit = {};
    pr_jit.heat = nullptr;
    pr_jit.compiled = 0;
    pr_jit.runs = 0;
}
#endif
