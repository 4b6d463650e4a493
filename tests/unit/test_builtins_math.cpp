// The math and vector builtins called directly: rounding and the library
// functions in double precision, min, max and bound with their tie and NaN
// rules, and the random source on the unseeded, 15-bit masked rand.
#include "support/case_names.h"
#include "test_builtins_fixture.h"

namespace {

// As an expected value this stands for any NaN, because FloatBuiltin then asks only isnan. As an
// argument it shows which way each comparison in a builtin is written, since a NaN makes every
// ordered one false.
const float kNaN = std::nanf("");
const float kInf = INFINITY;

// One call and its answer. The name becomes the test's name, so it has to be unique within its
// suite.
struct FloatCase {
    const char* name;
    PF_Builtin builtin;
    // The length counts as much as the values: PF_Min and PF_Max follow one tie rule for two
    // arguments and another for three or more.
    std::vector<float> args;
    float expected;  // compared bit for bit, so signed zeros and NaNs count
};

void PrintTo(const FloatCase& c, std::ostream* os) { *os << c.name; }

class FloatBuiltin : public ::testing::TestWithParam<FloatCase> {
  protected:
    void SetUp() override { LoadBuiltinProgram(BuiltinProgram()); }
};

TEST_P(FloatBuiltin, Result) {
    const FloatCase& c = GetParam();
    float got = CallFloats(c.builtin, c.args);
    // A NaN gets its own branch because its sign and payload may differ between the builtin and
    // kNaN; the square root of -1, for one, comes out with the sign bit set on some processors.
    // Everything else goes through Bits, since 0.0f == -0.0f would hide a wrong zero.
    if (std::isnan(c.expected))
        EXPECT_TRUE(std::isnan(got)) << got;
    else
        EXPECT_EQ(Bits(got), Bits(c.expected)) << got << " expected " << c.expected;
}

// The largest float below one half, 0.5 - 2^-25. Adding 0.5 in float gives 1 - 2^-25, a tie that
// rounds up to 1.0, so a rounding done in float would answer 1. In double the sum is exact, stays
// below 1, and the answer is 0.
const float kBelowHalf = std::nextafterf(0.5f, 0.0f);

// Halves go away from zero, and a result of zero is plus zero even for a negative argument, which
// the bit comparison enforces. 2147483520 is 2^31 - 128, the last float that still fits a 32-bit
// int. 1e10, the infinity and the NaN do not fit one, so they have to come back unchanged rather
// than pass through an int conversion.
INSTANTIATE_TEST_SUITE_P(
    Round, FloatBuiltin,
    ::testing::Values(FloatCase{"one_and_half", PF_Round, {1.5f}, 2.0f},
                      FloatCase{"minus_one_and_half", PF_Round, {-1.5f}, -2.0f},
                      FloatCase{"two_and_half", PF_Round, {2.5f}, 3.0f},
                      FloatCase{"minus_two_and_half", PF_Round, {-2.5f}, -3.0f},
                      FloatCase{"half", PF_Round, {0.5f}, 1.0f},
                      FloatCase{"minus_half", PF_Round, {-0.5f}, -1.0f},
                      FloatCase{"below_half_in_double", PF_Round, {kBelowHalf}, 0.0f},
                      FloatCase{"minus_below_half", PF_Round, {-kBelowHalf}, 0.0f},
                      FloatCase{"point_four", PF_Round, {0.4f}, 0.0f},
                      FloatCase{"minus_point_four_is_plus_zero", PF_Round, {-0.4f}, 0.0f},
                      FloatCase{"minus_zero_is_plus_zero", PF_Round, {-0.0f}, 0.0f},
                      FloatCase{"whole", PF_Round, {3.0f}, 3.0f},
                      FloatCase{"largest_below_2_31", PF_Round, {2147483520.0f}, 2147483520.0f},
                      FloatCase{"huge_stays", PF_Round, {1e10f}, 1e10f},
                      FloatCase{"minus_2_31", PF_Round, {-2147483648.0f}, -2147483648.0f},
                      FloatCase{"infinity_stays", PF_Round, {kInf}, kInf},
                      FloatCase{"nan_stays", PF_Round, {kNaN}, kNaN}), CaseName());

// Unlike PF_Round, PF_Floor and PF_Ceil keep the sign of a zero result. 1.0f / 3.0f is not exactly
// a third, so the power of -8 has a fractional exponent and is NaN, not -2. 10^39 fits a double
// but is above the largest float, about 3.4e38, so that infinity appears only when the result is
// narrowed.
INSTANTIATE_TEST_SUITE_P(
    Library, FloatBuiltin,
    ::testing::Values(
        FloatCase{"floor_negative", PF_Floor, {-1.5f}, -2.0f},
        FloatCase{"floor_minus_zero", PF_Floor, {-0.0f}, -0.0f},
        FloatCase{"ceil_negative", PF_Ceil, {-1.5f}, -1.0f},
        FloatCase{"ceil_minus_small_is_minus_zero", PF_Ceil, {-0.25f}, -0.0f},
        FloatCase{"fabs_minus_zero", PF_Fabs, {-0.0f}, 0.0f},
        FloatCase{"fabs_negative", PF_Fabs, {-3.25f}, 3.25f},
        // sin of the float nearest pi, formed in double: the float's own error shows.
        FloatCase{"sin_float_pi", PF_Sin, {3.14159274f}, static_cast<float>(std::sin(3.14159274101257324))},
        FloatCase{"cos_zero", PF_Cos, {0.0f}, 1.0f},
        // A non-zero argument: reading another parameter (zero) would give 1.
        FloatCase{"cos_float_pi", PF_Cos, {3.14159274f}, -1.0f},
        FloatCase{"sqrt_two", PF_Sqrt, {2.0f}, static_cast<float>(std::sqrt(2.0))},
        FloatCase{"sqrt_negative_is_nan", PF_Sqrt, {-1.0f}, kNaN},
        FloatCase{"pow_two_ten", PF_Pow, {2.0f, 10.0f}, 1024.0f},
        FloatCase{"pow_negative_base_fraction_is_nan", PF_Pow, {-8.0f, 1.0f / 3.0f}, kNaN},
        FloatCase{"pow_zero_negative_is_infinity", PF_Pow, {0.0f, -1.0f}, kInf},
        FloatCase{"pow_overflow_is_infinity", PF_Pow, {10.0f, 39.0f}, kInf},
        // 3^0.5 computed in double, then narrowed once.
        FloatCase{"pow_in_double", PF_Pow, {3.0f, 0.5f}, static_cast<float>(std::pow(3.0, 0.5))}), CaseName());

// The two-argument rows fit a < b ? a : b for min and b >= a ? b : a for max, which is why a NaN
// in the same place gives different results for the two. With three or more, {1, NaN, 2} gives 2:
// the NaN displaces the 1 and is then displaced itself. Rewriting a comparison in its mirrored
// form changes these rows even where ordinary numbers still pass.
INSTANTIATE_TEST_SUITE_P(
    MinMax, FloatBuiltin,
    ::testing::Values(
        // Two arguments: equal values give the second.
        FloatCase{"min_two_equal_gives_second", PF_Min, {0.0f, -0.0f}, -0.0f},
        FloatCase{"min_two_equal_gives_second_b", PF_Min, {-0.0f, 0.0f}, 0.0f},
        FloatCase{"min_two", PF_Min, {3.0f, 2.0f}, 2.0f},
        FloatCase{"max_two_equal_gives_second", PF_Max, {0.0f, -0.0f}, -0.0f},
        FloatCase{"max_two", PF_Max, {3.0f, 2.0f}, 3.0f},
        // More arguments: equal values keep the earlier one.
        FloatCase{"min_three_keeps_earlier", PF_Min, {0.0f, -0.0f, 1.0f}, 0.0f},
        FloatCase{"min_four", PF_Min, {5.0f, 2.0f, 7.0f, 2.0f}, 2.0f},
        FloatCase{"max_three_keeps_earlier", PF_Max, {-0.0f, 0.0f, -1.0f}, -0.0f},
        FloatCase{"max_three", PF_Max, {1.0f, 9.0f, 9.0f}, 9.0f},
        FloatCase{"min_eight", PF_Min, {8, 7, 6, 5, 4, 3, 2, 1}, 1.0f},
        FloatCase{"max_eight", PF_Max, {1, 2, 3, 4, 5, 6, 7, 8}, 8.0f},
        // The unique extreme as the second argument, which the two-argument form never reaches.
        FloatCase{"min_three_second_smallest", PF_Min, {5.0f, 1.0f, 3.0f}, 1.0f},
        FloatCase{"min_four_second_smallest", PF_Min, {5.0f, -4.0f, 3.0f, 2.0f}, -4.0f},
        FloatCase{"min_eight_second_smallest", PF_Min, {8, 0, 6, 5, 4, 3, 2, 1}, 0.0f},
        FloatCase{"max_three_second_largest", PF_Max, {1.0f, 9.0f, 2.0f}, 9.0f},
        FloatCase{"max_four_second_largest", PF_Max, {-1.0f, 4.0f, 3.0f, 2.0f}, 4.0f},
        FloatCase{"max_eight_second_largest", PF_Max, {1, 9, 3, 4, 5, 6, 7, 8}, 9.0f},
        // NaN: every ordered comparison is false.
        FloatCase{"min_two_nan_first_gives_second", PF_Min, {kNaN, 1.0f}, 1.0f},
        FloatCase{"min_two_nan_second_wins", PF_Min, {1.0f, kNaN}, kNaN},
        FloatCase{"min_three_nan_replaced_later", PF_Min, {1.0f, kNaN, 2.0f}, 2.0f},
        FloatCase{"max_two_nan_first_gives_first", PF_Max, {kNaN, 1.0f}, kNaN},
        FloatCase{"max_two_nan_second_gives_first", PF_Max, {1.0f, kNaN}, 1.0f},
        FloatCase{"max_three_nan_first_stays", PF_Max, {kNaN, 1.0f, 2.0f}, kNaN}), CaseName());

// The arguments are low, value, high. The rows fit this order of tests: a value below low gives
// low, otherwise a value below high gives itself, otherwise high. So {10, 5, 0} stops at the first
// test with 10, {10, 20, 0} fails both and gives 0, and a NaN also fails both and gives high.
INSTANTIATE_TEST_SUITE_P(
    Bound, FloatBuiltin,
    ::testing::Values(FloatCase{"inside", PF_Bound, {0, 5, 10}, 5.0f},
                      FloatCase{"below", PF_Bound, {0, -1, 10}, 0.0f},
                      FloatCase{"above", PF_Bound, {0, 11, 10}, 10.0f},
                      FloatCase{"at_high_gives_high", PF_Bound, {0, 10, 10}, 10.0f},
                      FloatCase{"crossed_low_wins", PF_Bound, {10, 5, 0}, 10.0f},
                      FloatCase{"crossed_above_both", PF_Bound, {10, 20, 0}, 0.0f},
                      FloatCase{"nan_value_gives_high", PF_Bound, {0, kNaN, 10}, 10.0f}), CaseName());

class MathBuiltins : public Builtins {};

TEST_F(MathBuiltins, MinAndMaxRefuseFewerThanTwoArguments) {
    for (int argc : {0, 1}) {
        EXPECT_PROGRAM_ERROR(CallFloats(PF_Min, std::vector<float>(argc, 1.0f)),
                             "min: must supply at least 2 floats\n");
        EXPECT_PROGRAM_ERROR(CallFloats(PF_Max, std::vector<float>(argc, 1.0f)),
                             "max: must supply at least 2 floats\n");
    }
}

// Words 1 to 3 hold a vector result, and a float result uses only the first. The two marker values
// would be lost if a float builtin stored a whole vector.
TEST_F(MathBuiltins, BuiltinsWithAResultWriteOnlyWordOne) {
    progs.globals[2].f = 77.0f;
    progs.globals[3].f = 88.0f;
    CallFloats(PF_Sqrt, {4.0f});
    EXPECT_EQ(progs.globals[1].f, 2.0f);
    EXPECT_EQ(progs.globals[2].f, 77.0f);
    EXPECT_EQ(progs.globals[3].f, 88.0f);
}

// The random builtins draw from rand() masked to 15 bits: replaying the
// same seeded sequence here gives each value exactly.
TEST_F(MathBuiltins, RandomIsDrawOver32767WithBothEndsReached) {
    // Each end is one value in 32768, so this many draws should meet it about 12 times; a much
    // smaller number could miss one.
    const int draws = 400000;
    std::vector<float> got(draws);
    srand(12345);
    for (float& v : got) v = CallFloats(PF_Random, {});
    // The builtin and the replay share the one state of rand(), so all results are collected first
    // and the sequence is then started again from the same seed.
    srand(12345);
    bool saw_zero = false, saw_one = false;
    for (int i = 0; i < draws; i++) {
        int r = rand() & 0x7FFF;
        // The divisor is 32767, not 32768, so the masked value 32767 gives exactly 1.0. The
        // quotient is formed in double and narrowed once.
        ASSERT_EQ(got[i], static_cast<float>(r / 32767.0)) << "draw " << i;
        saw_zero |= got[i] == 0.0f;
        saw_one |= got[i] == 1.0f;
    }
    EXPECT_TRUE(saw_zero);
    EXPECT_TRUE(saw_one);
}

TEST_F(MathBuiltins, RandomVectorTakesTheFirstTripleInsideTheSphere) {
    // Maps the masked range 0 to 32767 onto -1 to 1.
    const double scale = 2.0 / 32767.0;
    for (unsigned seed : {1u, 2u, 3u, 99u}) {
        srand(seed);
        CallFloats(PF_RandomVector, {});
        float got[3] = {progs.globals[1].f, progs.globals[2].f, progs.globals[3].f};
        // The next number after the builtin's own draws. If the replay below reaches the same
        // number, the builtin used exactly as many draws, including those of rejected triples.
        int after_call = rand();
        srand(seed);
        float x, y, z;
        int attempts = 0;
        do {
            // The order x, y, z matters, as each component takes the next draw. Each is narrowed
            // to float before the length test, so the test sees the values that are stored. A
            // triple of squared length exactly 1 is rejected too, and all three components are
            // then drawn anew.
            x = static_cast<float>((rand() & 0x7FFF) * scale - 1.0);
            y = static_cast<float>((rand() & 0x7FFF) * scale - 1.0);
            z = static_cast<float>((rand() & 0x7FFF) * scale - 1.0);
            attempts++;
        } while (!(static_cast<double>(x) * x + static_cast<double>(y) * y + static_cast<double>(z) * z < 1.0));
        EXPECT_EQ(got[0], x);
        EXPECT_EQ(got[1], y);
        EXPECT_EQ(got[2], z);
        EXPECT_EQ(rand(), after_call) << "draws used: 3 x " << attempts;
    }
}

TEST_F(MathBuiltins, RandomVectorStaysStrictlyInsideTheUnitSphere) {
    srand(4242);
    for (int i = 0; i < 20000; i++) {
        CallFloats(PF_RandomVector, {});
        // Checks the bound on the stored floats without replaying any draws, so it does not depend
        // on the order in which the components are drawn.
        double x = progs.globals[1].f, y = progs.globals[2].f, z = progs.globals[3].f;
        ASSERT_LT(x * x + y * y + z * z, 1.0);
    }
}

}  // namespace
