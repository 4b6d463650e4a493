// builtins/pf_math.cpp: the math and vector builtins: random numbers and
// directions, rounding, the library functions, minimum, maximum and bound.
#include <cmath>
#include <cstdlib>

#include "builtins/builtins.h"
#include "exec/exec.h"
#include "exec/pr_outside.h"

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
void PF_Round() {
    double x = PF_ParmFloat(0);
    if (!(std::fabs(x) < 2147483648.0)) {
        ReturnFloat(x);
        return;
    }
    int32_t whole = x > 0 ? static_cast<int32_t>(x + 0.5) : static_cast<int32_t>(x - 0.5);
    ReturnFloat(whole);
}

// PF_Floor (16) to PF_Sqrt (22) and PF_Pow (28): the double-precision
// library function of the same name; domain errors give its special values.
void PF_Floor() { ReturnFloat(std::floor(static_cast<double>(PF_ParmFloat(0)))); }
void PF_Ceil() { ReturnFloat(std::ceil(static_cast<double>(PF_ParmFloat(0)))); }
void PF_Fabs() { ReturnFloat(std::fabs(static_cast<double>(PF_ParmFloat(0)))); }
void PF_Sin() { ReturnFloat(std::sin(static_cast<double>(PF_ParmFloat(0)))); }
void PF_Cos() { ReturnFloat(std::cos(static_cast<double>(PF_ParmFloat(0)))); }
void PF_Sqrt() { ReturnFloat(std::sqrt(static_cast<double>(PF_ParmFloat(0)))); }
void PF_Pow() {
    ReturnFloat(std::pow(static_cast<double>(PF_ParmFloat(0)), static_cast<double>(PF_ParmFloat(1))));
}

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
void PF_Min() {
    if (builtin_argc < 2) PR_RuntimeError("min: must supply at least 2 floats\n");
    float a = PF_ParmFloat(0);
    if (builtin_argc == 2) {
        float b = PF_ParmFloat(1);
        PF_Return()->f = b > a ? a : b;
        return;
    }
    float r = a;
    for (int i = 1; i < builtin_argc; i++) {
        float p = PF_ParmFloat(i);
        if (!(p >= r)) r = p;
    }
    PF_Return()->f = r;
}

// PF_Max (26): the largest of 2 to 8 floats, by the mirror rules of PF_Min.
void PF_Max() {
    if (builtin_argc < 2) PR_RuntimeError("max: must supply at least 2 floats\n");
    float a = PF_ParmFloat(0);
    if (builtin_argc == 2) {
        float b = PF_ParmFloat(1);
        PF_Return()->f = b >= a ? b : a;
        return;
    }
    float r = a;
    for (int i = 1; i < builtin_argc; i++) {
        float p = PF_ParmFloat(i);
        if (p > r) r = p;
    }
    PF_Return()->f = r;
}

// PF_Bound (27): [value] limited to [low]..[high]; the lower bound is
// tested first, so with crossed bounds it wins for values below it.
void PF_Bound() {
    float low = PF_ParmFloat(0), value = PF_ParmFloat(1), high = PF_ParmFloat(2);
    float r;
    if (low > value)
        r = low;
    else if (high > value)
        r = value;
    else
        r = high;
    PF_Return()->f = r;
}
