// exec/pr_pairs.h: the table of fused pairs, two statements that the statement loop's handler
// instance runs as one handler, and the tests that find a statement's pair.
#pragma once

#include <cstdint>

#include "progs/progs.h"

// A set of ops, one bit an op; a side of a pair names the ops it admits,
// or, for the statement a GOTO branches to, the fused pair that statement
// makes with the next (pair >= 0).
struct PR_OpSet {
    uint64_t bits[2];
    int16_t pair;
};
static_assert(OP_COUNT <= 128, "PR_OpSet: two words of op bits");

// The set of the ops [ops].
template <class... Ops>
constexpr PR_OpSet PR_Ops(Ops... ops) {
    PR_OpSet set{{0, 0}, -1};
    for (int op : {static_cast<int>(ops)...}) set.bits[op / 64] |= uint64_t{1} << (op % 64);
    return set;
}

// The handler of fused pair [pair], as the side a GOTO's target shows.
constexpr PR_OpSet PR_Pair(int pair) { return {{0, 0}, static_cast<int16_t>(pair)}; }

// Whether [op] is one of [set]'s ops.
constexpr bool PR_InOpSet(const PR_OpSet& set, int op) {
    return op >= 0 && op < OP_COUNT && ((set.bits[op / 64] >> (op % 64)) & 1) != 0;
}

#define PR_WORD_STORES PR_Ops(OP_STORE_F, OP_STORE_S, OP_STORE_ENT, OP_STORE_FLD, OP_STORE_FNC)
#define PR_CALLS PR_Ops(OP_CALL0, OP_CALL1, OP_CALL2, OP_CALL3, OP_CALL4, OP_CALL5, OP_CALL6, OP_CALL7, OP_CALL8)

// Which two statements make a pair and what their operands must be.
enum PR_PairTest : uint8_t {
    PAIR_NEXT,    // a statement x and the next one y, whatever their operands
    PAIR_RESULT,  // x and the next one y, which reads x's result: y.a == x.c
    PAIR_TARGET,  // a GOTO x and the statement y it branches to (not x, not a GOTO), whose handler is [second]
};

// The fused pairs, one row X(name, first, second, test) each: a statement
// whose op is in [first] and the statement [test] names, with an op in
// [second], run as the loop's one case fused_<name>. Each pair counts,
// traces and reports exactly as its two statements would: its handler
// starts the second statement as a statement of its own (the count, the
// slow path) before the second's work. Two rows never admit the same two
// ops (PR_PAIRS_BY_OPS refuses to compile).
#define PR_FUSED_PAIRS(X)                                                                     \
    /* a compare whose truth the next IF or IFNOT tests */                                   \
    X(LT_IFNOT, PR_Ops(OP_LT), PR_Ops(OP_IFNOT), PAIR_RESULT)                                 \
    X(LT_IF, PR_Ops(OP_LT), PR_Ops(OP_IF), PAIR_RESULT)                                       \
    X(LE_IFNOT, PR_Ops(OP_LE), PR_Ops(OP_IFNOT), PAIR_RESULT)                                 \
    X(LE_IF, PR_Ops(OP_LE), PR_Ops(OP_IF), PAIR_RESULT)                                       \
    X(GT_IFNOT, PR_Ops(OP_GT), PR_Ops(OP_IFNOT), PAIR_RESULT)                                 \
    X(GT_IF, PR_Ops(OP_GT), PR_Ops(OP_IF), PAIR_RESULT)                                       \
    X(GE_IFNOT, PR_Ops(OP_GE), PR_Ops(OP_IFNOT), PAIR_RESULT)                                 \
    X(GE_IF, PR_Ops(OP_GE), PR_Ops(OP_IF), PAIR_RESULT)                                       \
    X(EQ_F_IFNOT, PR_Ops(OP_EQ_F), PR_Ops(OP_IFNOT), PAIR_RESULT)                             \
    X(EQ_F_IF, PR_Ops(OP_EQ_F), PR_Ops(OP_IF), PAIR_RESULT)                                   \
    X(NE_F_IFNOT, PR_Ops(OP_NE_F), PR_Ops(OP_IFNOT), PAIR_RESULT)                             \
    X(NE_F_IF, PR_Ops(OP_NE_F), PR_Ops(OP_IF), PAIR_RESULT)                                   \
    /* a value whose word the next store copies */                                           \
    X(ADD_F_STORE, PR_Ops(OP_ADD_F), PR_WORD_STORES, PAIR_RESULT)                             \
    X(SUB_F_STORE, PR_Ops(OP_SUB_F), PR_WORD_STORES, PAIR_RESULT)                             \
    X(MUL_F_STORE, PR_Ops(OP_MUL_F), PR_WORD_STORES, PAIR_RESULT)                             \
    X(DIV_STORE, PR_Ops(OP_DIV), PR_WORD_STORES, PAIR_RESULT)                                 \
    X(MUL_V_STORE, PR_Ops(OP_MUL_V), PR_WORD_STORES, PAIR_RESULT)                             \
    /* a vector that the next STORE_V copies */                                              \
    X(ADD_V_STORE_V, PR_Ops(OP_ADD_V), PR_Ops(OP_STORE_V), PAIR_RESULT)                       \
    X(SUB_V_STORE_V, PR_Ops(OP_SUB_V), PR_Ops(OP_STORE_V), PAIR_RESULT)                       \
    X(MUL_FV_STORE_V, PR_Ops(OP_MUL_FV), PR_Ops(OP_STORE_V), PAIR_RESULT)                     \
    X(MUL_VF_STORE_V, PR_Ops(OP_MUL_VF), PR_Ops(OP_STORE_V), PAIR_RESULT)                     \
    /* the store of an argument before a CALL, a store before a GOTO */                      \
    X(STORE_CALL, PR_WORD_STORES, PR_CALLS, PAIR_NEXT)                                        \
    X(STORE_V_CALL, PR_Ops(OP_STORE_V), PR_CALLS, PAIR_NEXT)                                  \
    X(STORE_GOTO, PR_WORD_STORES, PR_Ops(OP_GOTO), PAIR_NEXT)                                 \
    X(STORE_V_GOTO, PR_Ops(OP_STORE_V), PR_Ops(OP_GOTO), PAIR_NEXT)                           \
    /* a GOTO to a compare, alone or with its IF or IFNOT */                                 \
    X(GOTO_LT, PR_Ops(OP_GOTO), PR_Ops(OP_LT), PAIR_TARGET)                                   \
    X(GOTO_LT_IFNOT, PR_Ops(OP_GOTO), PR_Pair(FUSED_LT_IFNOT), PAIR_TARGET)                   \
    X(GOTO_LT_IF, PR_Ops(OP_GOTO), PR_Pair(FUSED_LT_IF), PAIR_TARGET)                         \
    X(GOTO_LE, PR_Ops(OP_GOTO), PR_Ops(OP_LE), PAIR_TARGET)                                   \
    X(GOTO_LE_IFNOT, PR_Ops(OP_GOTO), PR_Pair(FUSED_LE_IFNOT), PAIR_TARGET)                   \
    X(GOTO_LE_IF, PR_Ops(OP_GOTO), PR_Pair(FUSED_LE_IF), PAIR_TARGET)                         \
    X(GOTO_GT, PR_Ops(OP_GOTO), PR_Ops(OP_GT), PAIR_TARGET)                                   \
    X(GOTO_GT_IFNOT, PR_Ops(OP_GOTO), PR_Pair(FUSED_GT_IFNOT), PAIR_TARGET)                   \
    X(GOTO_GT_IF, PR_Ops(OP_GOTO), PR_Pair(FUSED_GT_IF), PAIR_TARGET)                         \
    X(GOTO_GE, PR_Ops(OP_GOTO), PR_Ops(OP_GE), PAIR_TARGET)                                   \
    X(GOTO_GE_IFNOT, PR_Ops(OP_GOTO), PR_Pair(FUSED_GE_IFNOT), PAIR_TARGET)                   \
    X(GOTO_GE_IF, PR_Ops(OP_GOTO), PR_Pair(FUSED_GE_IF), PAIR_TARGET)                         \
    X(GOTO_EQ_F, PR_Ops(OP_GOTO), PR_Ops(OP_EQ_F), PAIR_TARGET)                               \
    X(GOTO_EQ_F_IFNOT, PR_Ops(OP_GOTO), PR_Pair(FUSED_EQ_F_IFNOT), PAIR_TARGET)               \
    X(GOTO_EQ_F_IF, PR_Ops(OP_GOTO), PR_Pair(FUSED_EQ_F_IF), PAIR_TARGET)                     \
    X(GOTO_NE_F, PR_Ops(OP_GOTO), PR_Ops(OP_NE_F), PAIR_TARGET)                               \
    X(GOTO_NE_F_IFNOT, PR_Ops(OP_GOTO), PR_Pair(FUSED_NE_F_IFNOT), PAIR_TARGET)               \
    X(GOTO_NE_F_IF, PR_Ops(OP_GOTO), PR_Pair(FUSED_NE_F_IF), PAIR_TARGET)

#define PR_FUSED_PAIR_ENUM(name, first, second, test) FUSED_##name,
enum PR_FusedPair { PR_FUSED_PAIRS(PR_FUSED_PAIR_ENUM) FUSED_PAIR_COUNT };
#undef PR_FUSED_PAIR_ENUM

// One row of the table as data.
struct PR_FusedPairRow {
    PR_OpSet first;
    PR_OpSet second;
    PR_PairTest test;
};
#define PR_FUSED_PAIR_ROW(name, first, second, test) {first, second, test},
constexpr PR_FusedPairRow PR_FUSED_PAIR_ROWS[FUSED_PAIR_COUNT] = {PR_FUSED_PAIRS(PR_FUSED_PAIR_ROW)};
#undef PR_FUSED_PAIR_ROW

// The pair of the next statement (PAIR_NEXT or PAIR_RESULT) that an op and
// the next statement's op make; FUSED_PAIR_COUNT for none. Row and column
// OP_COUNT stand for an op past the last or no statement.
struct PR_PairsByOps {
    uint8_t pair[OP_COUNT + 1][OP_COUNT + 1];
    bool first[OP_COUNT + 1];  // whether the op begins some such pair
};
constexpr PR_PairsByOps PR_MakePairsByOps() {
    PR_PairsByOps t{};
    for (int first = 0; first <= OP_COUNT; first++)
        for (int second = 0; second <= OP_COUNT; second++) t.pair[first][second] = FUSED_PAIR_COUNT;
    for (int p = 0; p < FUSED_PAIR_COUNT; p++) {
        const PR_FusedPairRow& row = PR_FUSED_PAIR_ROWS[p];
        if (row.test == PAIR_TARGET) continue;
        for (int first = 0; first < OP_COUNT; first++) {
            if (!PR_InOpSet(row.first, first)) continue;
            t.first[first] = true;
            for (int second = 0; second < OP_COUNT; second++) {
                if (!PR_InOpSet(row.second, second)) continue;
                if (t.pair[first][second] != FUSED_PAIR_COUNT) throw "two fused pairs admit the same two ops";
                t.pair[first][second] = static_cast<uint8_t>(p);
            }
        }
    }
    return t;
}
constexpr PR_PairsByOps PR_PAIRS_BY_OPS = PR_MakePairsByOps();

// The GOTO pair (PAIR_TARGET) of a GOTO whose target has its op's own
// handler, by that op, or the handler of a pair, by that pair;
// FUSED_PAIR_COUNT for none. Entry OP_COUNT, and FUSED_PAIR_COUNT, stand
// for none.
struct PR_GotoPairs {
    uint8_t by_op[OP_COUNT + 1];
    uint8_t by_pair[FUSED_PAIR_COUNT + 1];
};
constexpr PR_GotoPairs PR_MakeGotoPairs() {
    PR_GotoPairs t{};
    for (int op = 0; op <= OP_COUNT; op++) t.by_op[op] = FUSED_PAIR_COUNT;
    for (int q = 0; q <= FUSED_PAIR_COUNT; q++) t.by_pair[q] = FUSED_PAIR_COUNT;
    for (int p = 0; p < FUSED_PAIR_COUNT; p++) {
        const PR_FusedPairRow& row = PR_FUSED_PAIR_ROWS[p];
        if (row.test != PAIR_TARGET) continue;
        if (row.second.pair >= 0) {
            if (t.by_pair[row.second.pair] != FUSED_PAIR_COUNT) throw "two GOTO pairs for one target";
            t.by_pair[row.second.pair] = static_cast<uint8_t>(p);
        }
        for (int op = 0; op < OP_COUNT; op++) {
            if (!PR_InOpSet(row.second, op)) continue;
            if (t.by_op[op] != FUSED_PAIR_COUNT) throw "two GOTO pairs for one target";
            t.by_op[op] = static_cast<uint8_t>(p);
        }
    }
    return t;
}
constexpr PR_GotoPairs PR_GOTO_PAIRS = PR_MakeGotoPairs();

// Whether statements [x] and [y], whose ops make pair [pair], pass its operand test.
constexpr bool PR_PairOperandsFit(int pair, const Statement& x, const Statement& y) {
    return PR_FUSED_PAIR_ROWS[pair].test != PAIR_RESULT || y.a == x.c;
}
