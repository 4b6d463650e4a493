// The compare truths and the arithmetic that the loop and the debugger's expressions share
// (exec/pr_ops.h), and the fused pair table's lookups (exec/pr_pairs.h), as tables of cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "exec/pr_ops.h"
#include "exec/pr_pairs.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct CompareCase {
    float a, b;
    bool eq, lt, le, gt, ge;
};

TEST(EngineOps, CompareTruths) {
    const CompareCase cases[] = {
        {1, 2, false, true, true, false, false},
        {2, 1, false, false, false, true, true},
        {3, 3, true, false, true, false, true},
        {-0.0f, 0.0f, true, false, true, false, true},
        // Unordered: equal, below and at most, never above.
        {kNaN, 1, true, true, true, false, false},
        {1, kNaN, true, true, true, false, false},
        {kNaN, kNaN, true, true, true, false, false},
        {-kInf, kInf, false, true, true, false, false},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " against " << c.b);
        EXPECT_EQ(PR_FloatEqual(c.a, c.b), c.eq);
        EXPECT_EQ(PR_FloatLess(c.a, c.b), c.lt);
        EXPECT_EQ(PR_FloatLessEqual(c.a, c.b), c.le);
        EXPECT_EQ(PR_FloatGreater(c.a, c.b), c.gt);
        EXPECT_EQ(PR_FloatGreaterEqual(c.a, c.b), c.ge);
    }
}

TEST(EngineOps, TruthsOfValuesAndVectors) {
    const struct {
        float x;
        bool truth;
    } floats[] = {{0.0f, false}, {-0.0f, false}, {kNaN, false}, {1e-45f, true}, {-2, true}, {kInf, true}};
    for (const auto& c : floats) EXPECT_EQ(PR_FloatTrue(c.x), c.truth) << c.x;

    PR_Word zero[3], mixed[3], nan_first[3];
    zero[0].f = 0.0f, zero[1].f = -0.0f, zero[2].f = kNaN;
    mixed[0].f = 0.0f, mixed[1].f = 0.0f, mixed[2].f = 5.0f;
    nan_first[0].f = kNaN, nan_first[1].f = -0.0f, nan_first[2].f = 5.0f;
    EXPECT_TRUE(PR_VectorFalse(zero));
    EXPECT_FALSE(PR_VectorFalse(mixed));
    // Each pair equal or unordered; the third pair decides.
    EXPECT_TRUE(PR_VectorEqual(mixed, nan_first));
    EXPECT_TRUE(PR_VectorEqual(zero, mixed));  // NaN against 5
    mixed[2].f = -0.0f;
    EXPECT_TRUE(PR_VectorFalse(mixed));
    EXPECT_FALSE(PR_VectorEqual(mixed, nan_first));
}

TEST(EngineOps, Arithmetic) {
    EXPECT_EQ(PR_TextOrder(-7), -1.0f);
    EXPECT_EQ(PR_TextOrder(0), 0.0f);
    EXPECT_EQ(PR_TextOrder(42), 1.0f);
    EXPECT_EQ(PR_Divide(1, 0), kInf);
    EXPECT_TRUE(std::isnan(PR_Divide(0, 0)));
    EXPECT_EQ(PR_Subtract(1, 3), -2.0f);

    // Summed in double precision and rounded once.
    PR_Word a[3], b[3];
    a[0].f = 16777216.0f, a[1].f = 1.0f, a[2].f = -16777216.0f;
    b[0].f = b[1].f = b[2].f = 1.0f;
    EXPECT_EQ(PR_DotProduct(a, b), 1.0f);

    // The integral conversion: toward zero through 64 bits, the low 32 kept.
    const struct {
        float x;
        int32_t bits;
    } integral[] = {{-1.5f, -1}, {2.9f, 2}, {2147483648.0f, INT32_MIN}, {4294967296.0f, 0}, {6442450944.0f, INT32_MIN},
                    {9223372036854775808.0f, 0}, {-9223372036854775808.0f, 0}, {kNaN, 0}, {kInf, 0}};
    for (const auto& c : integral) EXPECT_EQ(PR_IntegralBits(c.x), c.bits) << c.x;
    EXPECT_EQ(PR_BitAnd(7, 12.5f), 4.0f);
    EXPECT_EQ(PR_BitOr(-1, 5), -1.0f);
}

TEST(EngineOps, VectorResultsOverlappingAnOperand) {
    // c one word after a: each component reads its operands after the write before it.
    PR_Word w[4];
    w[0].f = 1, w[1].f = 2, w[2].f = 3, w[3].f = 0;
    PR_Word b[3];
    b[0].f = b[1].f = b[2].f = 10;
    PR_AddVector(w + 1, w, b);
    EXPECT_EQ(w[1].f, 11.0f);
    EXPECT_EQ(w[2].f, 21.0f);
    EXPECT_EQ(w[3].f, 31.0f);

    PR_Word s[3];
    s[0].f = 2, s[1].f = 3, s[2].f = 4;
    PR_MultiplyFloatVector(s, s, s);  // c0 = 2*2, then the fresh 4 times 3 and 4
    EXPECT_EQ(s[0].f, 4.0f);
    EXPECT_EQ(s[1].f, 12.0f);
    EXPECT_EQ(s[2].f, 16.0f);
    s[0].f = 2, s[1].f = 3, s[2].f = 4;
    PR_MultiplyVectorFloat(s, s, s + 2);  // c = a * b with b = a2: the fresh c2 is never read
    EXPECT_EQ(s[0].f, 8.0f);
    EXPECT_EQ(s[1].f, 12.0f);
    EXPECT_EQ(s[2].f, 16.0f);
    s[0].f = 5, s[1].f = 7, s[2].f = 9;
    PR_SubtractVector(s, s, s);
    EXPECT_EQ(s[2].f, 0.0f);
}

struct PairCase {
    int first, second;
    int pair;  // FUSED_PAIR_COUNT: none
};

TEST(EngineOps, PairsByOps) {
    const PairCase cases[] = {
        {OP_LT, OP_IFNOT, FUSED_LT_IFNOT},
        {OP_NE_F, OP_IF, FUSED_NE_F_IF},
        {OP_DIV, OP_STORE_FNC, FUSED_DIV_STORE},
        {OP_MUL_V, OP_STORE_F, FUSED_MUL_V_STORE},
        {OP_MUL_VF, OP_STORE_V, FUSED_MUL_VF_STORE_V},
        {OP_STORE_S, OP_CALL0, FUSED_STORE_CALL},
        {OP_STORE_ENT, OP_CALL8, FUSED_STORE_CALL},
        {OP_STORE_V, OP_CALL3, FUSED_STORE_V_CALL},
        {OP_STORE_FLD, OP_GOTO, FUSED_STORE_GOTO},
        {OP_STORE_V, OP_GOTO, FUSED_STORE_V_GOTO},
        // No pair: a vector value into a word store, a word into STORE_V,
        // compares of other types, a GOTO (paired by its target only), an op
        // past the last on either side.
        {OP_ADD_V, OP_STORE_F, FUSED_PAIR_COUNT},
        {OP_ADD_F, OP_STORE_V, FUSED_PAIR_COUNT},
        {OP_EQ_V, OP_IF, FUSED_PAIR_COUNT},
        {OP_EQ_S, OP_IFNOT, FUSED_PAIR_COUNT},
        {OP_GOTO, OP_LT, FUSED_PAIR_COUNT},
        {OP_STORE_F, OP_STATE, FUSED_PAIR_COUNT},
        {OP_LT, OP_COUNT, FUSED_PAIR_COUNT},
        {OP_COUNT, OP_IF, FUSED_PAIR_COUNT},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "ops " << c.first << ", " << c.second);
        EXPECT_EQ(PR_PAIRS_BY_OPS.pair[c.first][c.second], c.pair);
    }
    for (int op : {OP_LT, OP_ADD_F, OP_STORE_S, OP_STORE_V, OP_MUL_FV}) EXPECT_TRUE(PR_PAIRS_BY_OPS.first[op]) << op;
    for (int op : {OP_GOTO, OP_IF, OP_CALL1, OP_EQ_S, OP_COUNT}) EXPECT_FALSE(PR_PAIRS_BY_OPS.first[op]) << op;
}

TEST(EngineOps, PairOperandTests) {
    const Statement add = {OP_ADD_F, 10, 11, 12};
    const Statement store_result = {OP_STORE_F, 12, 20, 0};
    const Statement store_other = {OP_STORE_F, 11, 20, 0};
    EXPECT_TRUE(PR_PairOperandsFit(FUSED_ADD_F_STORE, add, store_result));
    EXPECT_FALSE(PR_PairOperandsFit(FUSED_ADD_F_STORE, add, store_other));
    // A store and a CALL pair whatever their operands.
    EXPECT_TRUE(PR_PairOperandsFit(FUSED_STORE_CALL, store_other, Statement{OP_CALL2, 99, 0, 0}));
    // The GOTO rows name the target's handler: an op's own, or a pair's.
    EXPECT_TRUE(PR_InOpSet(PR_FUSED_PAIR_ROWS[FUSED_GOTO_GE].second, OP_GE));
    EXPECT_EQ(PR_FUSED_PAIR_ROWS[FUSED_GOTO_GE].second.pair, -1);
    EXPECT_EQ(PR_FUSED_PAIR_ROWS[FUSED_GOTO_GE_IF].second.pair, FUSED_GE_IF);
    EXPECT_EQ(PR_GOTO_PAIRS.by_op[OP_GE], FUSED_GOTO_GE);
    EXPECT_EQ(PR_GOTO_PAIRS.by_pair[FUSED_GE_IF], FUSED_GOTO_GE_IF);
    EXPECT_EQ(PR_GOTO_PAIRS.by_pair[FUSED_LT_IFNOT], FUSED_GOTO_LT_IFNOT);  // the table's first row
    EXPECT_EQ(PR_GOTO_PAIRS.by_pair[FUSED_NE_F_IFNOT], FUSED_GOTO_NE_F_IFNOT);
    // No GOTO pair for a target of another op, or with a pair of another kind.
    EXPECT_EQ(PR_GOTO_PAIRS.by_op[OP_EQ_V], FUSED_PAIR_COUNT);
    EXPECT_EQ(PR_GOTO_PAIRS.by_op[OP_COUNT], FUSED_PAIR_COUNT);
    EXPECT_EQ(PR_GOTO_PAIRS.by_pair[FUSED_ADD_F_STORE], FUSED_PAIR_COUNT);
    EXPECT_FALSE(PR_InOpSet(PR_Ops(OP_GOTO), -1));
    EXPECT_FALSE(PR_InOpSet(PR_Ops(OP_GOTO), OP_COUNT));
    EXPECT_TRUE(PR_InOpSet(PR_Ops(OP_BITOR, OP_DONE), OP_BITOR));
}

}  // namespace
