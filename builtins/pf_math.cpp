// builtins/pf_math.cpp: the math and vector builtins: random numbers and
// directions, rounding, the library functions, minimum, maximum and bound.
#include <cmath>
#include <cstdlib>

#include "builtins/builtins.h"
#include "exec/exec.h"
#include "exec/pr_outside.h"
#include "host/host_assert.h"

namespace {

// Every builtin here computes in double precision and stores a float.
void ReturnFloat(double v) { PF_Return()->f = static_cast<float>(v); }

// One draw of the never-seeded C generator, kept to its low 15 bits; a
// replayed run reads the draws of the recorded one back.
int Draw() {
    if (pr_outside_mode != OUTSIDE_DIRECT) [[unlikely]] {
        if (pr_outside_mode == OUTSIDE_REPLAYED) return static_cast<int>(PR_ReplayOutside(IN_DRAW).value);
        int draw = rand() & 0x7FFF;
        PR_LogOutside(IN_DRAW, draw);
        return draw;
    }
    return rand() & 0x7FFF;
}

}  // namespace

// PF_Random (2): a draw divided by 32767, so 0 and 1 are both reached.
void PF_Random() { ReturnFloat(static_cast<double>(Draw()) / 32767.0); }

// PF_Round (15): the nearest whole number, halves away from zero. The half
// is added in double precision, so the largest float below 0.5 gives 0.
// A float of magnitude 2^31 or more (or infinite, or not a number) is whole
// already and is returned as it is instead of passing through an int32.
float PF_RoundOf(float x) {
    const double v = x;
    if (!(std::fabs(v) < 2147483648.0)) return x;
    int32_t whole = v > 0 ? static_cast<int32_t>(v + 0.5) : static_cast<int32_t>(v - 0.5);
    return static_cast<float>(whole);
}
void PF_Round() { PF_Return()->f = PF_RoundOf(PF_ParmFloat(0)); }

// PF_Floor (16) to PF_Sqrt (22) and PF_Pow (28): the double-precision
// library function of the same name; domain errors give its special values.
float PF_FloorOf(float x) { return static_cast<float>(std::floor(static_cast<double>(x))); }
float PF_CeilOf(float x) { return static_cast<float>(std::ceil(static_cast<double>(x))); }
float PF_FabsOf(float x) { return static_cast<float>(std::fabs(static_cast<double>(x))); }
float PF_SinOf(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
float PF_CosOf(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
float PF_SqrtOf(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }
float PF_PowOf(float x, float y) { return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(y))); }
void PF_Floor() { PF_Return()->f = PF_FloorOf(PF_ParmFloat(0)); }
void PF_Ceil() { PF_Return()->f = PF_CeilOf(PF_ParmFloat(0)); }
void PF_Fabs() { PF_Return()->f = PF_FabsOf(PF_ParmFloat(0)); }
void PF_Sin() { PF_Return()->f = PF_SinOf(PF_ParmFloat(0)); }
void PF_Cos() { PF_Return()->f = PF_CosOf(PF_ParmFloat(0)); }
void PF_Sqrt() { PF_Return()->f = PF_SqrtOf(PF_ParmFloat(0)); }
void PF_Pow() { PF_Return()->f = PF_PowOf(PF_ParmFloat(0), PF_ParmFloat(1)); }

// PF_RandomVector (24): a grid point strictly inside the unit sphere, by
// rejection; each attempt draws x, y and z in that order.
void PF_RandomVector() {
    const double scale = 2.0 / 32767.0;
    float v[3];
    for (;;) {
        for (float& c : v) c = static_cast<float>(Draw() * scale - 1.0);
        double sum = static_cast<double>(v[0]) * v[0] + static_cast<double>(v[1]) * v[1] +
                     static_cast<double>(v[2]) * v[2];
        if (sum < 1.0) break;
    }
    PR_Word* r = PF_Return();
    r[0].f = v[0];
    r[1].f = v[1];
    r[2].f = v[2];
}

// PF_Min (25): the smallest of 2 to 8 floats. With two, equal values give
// the second; with more, equal values keep the earlier one. Comparisons
// with a NaN are false, which fixes where a NaN wins or loses.
float PF_MinOf(const float* values, int32_t count) {
    if (count == 2) return values[1] > values[0] ? values[0] : values[1];
    float r = values[0];
    for (int32_t i = 1; i < count; i++)
        if (!(values[i] >= r)) r = values[i];
    return r;
}

// PF_Max (26): the largest of 2 to 8 floats, by the mirror rules of PF_Min.
float PF_MaxOf(const float* values, int32_t count) {
    if (count == 2) return values[1] >= values[0] ? values[1] : values[0];
    float r = values[0];
    for (int32_t i = 1; i < count; i++)
        if (values[i] > r) r = values[i];
    return r;
}

namespace {
// The float arguments of a call of PF_Min or PF_Max into [values] (room
// for the 8 a CALL passes at most), refused by [who] below two; returns
// their count.
int32_t FloatArguments(float* values, const char* who) {
    if (builtin_argc < 2) PR_RuntimeError("%s: must supply at least 2 floats\n", who);
    PR_ASSERT(builtin_argc <= 8, "a CALL passes at most 8 arguments");
    for (int32_t i = 0; i < builtin_argc; i++) values[i] = PF_ParmFloat(i);
    return builtin_argc;
}
}  // namespace

void PF_Min() {
    float values[8];
    const int32_t count = FloatArguments(values, "min");
    PF_Return()->f = PF_MinOf(values, count);
}
void PF_Max() {
    float values[8];
    const int32_t count = FloatArguments(values, "max");
    PF_Return()->f = PF_MaxOf(values, count);
}

// PF_Bound (27): [value] limited to [low]..[high]; the lower bound is
// tested first, so with crossed bounds it wins for values below it.
float PF_BoundOf(float low, float value, float high) {
    if (low > value) return low;
    if (high > value) return value;
    return high;
}
void PF_Bound() { PF_Return()->f = PF_BoundOf(PF_ParmFloat(0), PF_ParmFloat(1), PF_ParmFloat(2)); }
