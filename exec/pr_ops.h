// exec/pr_ops.h: the truths of the compares and the arithmetic of the instructions, as inline
// functions of their operand values; the statement loop and the debugger's expressions both use them.
#pragma once

#include <cmath>
#include <cstdint>
#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "progs/progs.h"

// Float truth of the logic instructions and zero tests: zero of either sign
// and NaN are false. The comparison is ordered, so a NaN fails both halves.
inline bool PR_FloatTrue(float x) { return x < 0.0f || x > 0.0f; }

// EQ_F: a = b, or the comparison is unordered (a NaN on either side); -0
// equals +0. NE_F is always its opposite.
inline bool PR_FloatEqual(float a, float b) { return !(a < b || a > b); }
// LT and LE hold when unordered, GT and GE do not.
inline bool PR_FloatLess(float a, float b) { return !(a >= b); }
inline bool PR_FloatLessEqual(float a, float b) { return !(a > b); }
inline bool PR_FloatGreater(float a, float b) { return a > b; }
inline bool PR_FloatGreaterEqual(float a, float b) { return a >= b; }

// EQ_V: every component pair equal or unordered; NE_V is its opposite.
inline bool PR_VectorEqual(const PR_Word* a, const PR_Word* b) {
    return PR_FloatEqual(a[0].f, b[0].f) && PR_FloatEqual(a[1].f, b[1].f) && PR_FloatEqual(a[2].f, b[2].f);
}

// NOT_V: all three components false.
inline bool PR_VectorFalse(const PR_Word* a) {
    return !PR_FloatTrue(a[0].f) && !PR_FloatTrue(a[1].f) && !PR_FloatTrue(a[2].f);
}

// NE_S: the sign of a byte-wise comparison (-1, 0 or 1) of two texts, from
// strcmp's result [order].
inline float PR_TextOrder(int order) { return static_cast<float>((order > 0) - (order < 0)); }

// The float arithmetic: single precision, rounded once; a division by zero
// gives an infinity, or a NaN for 0/0.
inline float PR_Add(float a, float b) { return a + b; }
inline float PR_Subtract(float a, float b) { return a - b; }
inline float PR_Multiply(float a, float b) { return a * b; }
inline float PR_Divide(float a, float b) { return a / b; }

// MUL_V: the dot product of the vectors at [a] and [b], summed in that order
// in double precision and rounded once, so (2^24, 1, -2^24) . (1, 1, 1) is 1.
inline float PR_DotProduct(const PR_Word* a, const PR_Word* b) {
    double sum = static_cast<double>(a[0].f) * b[0].f + static_cast<double>(a[1].f) * b[1].f;
    sum += static_cast<double>(a[2].f) * b[2].f;
    return static_cast<float>(sum);
}

// The integral conversion of BITAND and BITOR: truncate toward zero to 64
// bits and keep the low 32 as a signed integer; a NaN or a magnitude of
// 2^63 or more gives 0. On x86-64 one cvttss2si does it all: out of range
// and NaN it gives 0x8000000000000000, whose low 32 bits are 0 (and -2^63,
// in range, gives the same). Elsewhere the range is tested first, since a
// conversion out of range is undefined in C++.
#if defined(__x86_64__)
inline int32_t PR_IntegralBits(float x) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(_mm_cvttss_si64(_mm_set_ss(x)))));
}
#else
inline int32_t PR_IntegralBits(float x) {
    if (!(std::fabs(x) < 9223372036854775808.0f)) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(x))));
}
#endif
inline float PR_BitAnd(float a, float b) { return static_cast<float>(PR_IntegralBits(a) & PR_IntegralBits(b)); }
inline float PR_BitOr(float a, float b) { return static_cast<float>(PR_IntegralBits(a) | PR_IntegralBits(b)); }

// The vector arithmetic into [c]: each component reads its operands just
// before it writes ci, so a result that overlaps an operand feeds the
// later components.
// ADD_V, SUB_V: ci := ai + bi, ai - bi.
inline void PR_AddVector(PR_Word* c, const PR_Word* a, const PR_Word* b) {
    c[0].f = a[0].f + b[0].f;
    c[1].f = a[1].f + b[1].f;
    c[2].f = a[2].f + b[2].f;
}
inline void PR_SubtractVector(PR_Word* c, const PR_Word* a, const PR_Word* b) {
    c[0].f = a[0].f - b[0].f;
    c[1].f = a[1].f - b[1].f;
    c[2].f = a[2].f - b[2].f;
}
// MUL_FV: ci := a * bi, a read again for each component (a result that
// overlaps the float multiplies later components by the fresh c0).
inline void PR_MultiplyFloatVector(PR_Word* c, const PR_Word* a, const PR_Word* b) {
    c[0].f = a->f * b[0].f;
    c[1].f = a->f * b[1].f;
    c[2].f = a->f * b[2].f;
}
// MUL_VF: ci := b * ai, b read again for each component.
inline void PR_MultiplyVectorFloat(PR_Word* c, const PR_Word* a, const PR_Word* b) {
    c[0].f = b->f * a[0].f;
    c[1].f = b->f * a[1].f;
    c[2].f = b->f * a[2].f;
}
