// The conversions between floats and texts against the C library: float to
// text writes exactly what "%g" writes and text to float gives exactly what
// atof gives, on the whole numbers they convert by hand and on their edges.
#include "test_builtins_fixture.h"

namespace {

// At six significant digits the longest result, such as -1.17549e-38, stays far below 64 bytes.
std::string LibraryText(float v) {
    char text[64];
    snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

// Hands back a std::string copy of the shared buffer, so the next conversion may overwrite
// temp_text_buffer without touching a text already taken.
std::string FloatToText(float v) {
    SetParmFloat(0, v);
    builtin_argc = 1;
    PF_FloatToText();
    EXPECT_EQ(PF_Return()->i, REF_TEMP_TEXT);
    return temp_text_buffer;
}

TEST_F(Builtins, FloatToTextIsTheLibraryForm) {
    // The edge that matters most is where %g leaves plain digits: 999999 stays as it is, 1000000
    // and 1000001 both become 1e+06, and 999999.5 rounds up to 1e+06 as well.
    std::vector<float> values = {0.0f, -0.0f, 1, -1, 9, 10, 99, 100, 999999, -999999, 1000000, -1000000,
                                 1000001, 999999.5f, -999999.5f, 0.5f, -0.5f, 1.5f, 123456.7f, 1e-45f,
                                 -1e-45f, 1.17549435e-38f, 2147483648.0f, -2147483648.0f, 4294967296.0f,
                                 3.4028235e38f, INFINITY, -INFINITY, NAN, -NAN};
    // Both sweeps stay below 2^24 in size, so each cast to float is exact.
    for (int32_t i = -1000010; i <= 1000010; i += 97) values.push_back(static_cast<float>(i));
    for (int32_t i = -1000; i <= 1000; i++) values.push_back(static_cast<float>(i));
    for (float v : values) EXPECT_EQ(FloatToText(v), LibraryText(v)) << "bits " << Bits(v);
}

TEST_F(Builtins, TextToFloatIsTheLibraryValue) {
    // 16777217 is 2^24 + 1, which a float cannot hold; 1e400 goes to infinity and -1e-50 to
    // negative zero.
    std::vector<std::string> texts = {"0",        "7",        "00",       "0000000",  "1234567",  "9999999",
                                      "12345678", "99999999", "0001234",  "10000000", "-5",       "+5",
                                      "-0",       " 5",       "5 ",       "5x",       "5.",       "5.5",
                                      "5e3",      ".5",       "1e",       "",         "x",        "16777217",
                                      "123456789012", "\t7",  "0x",       "1e400",    "-1e-50",
                                      "0x10",     "0x1.8p1",  "inf",      "-Infinity", "nan",     "-nan"};
    for (int32_t i = 0; i < 10000000; i += 9973) texts.push_back(std::to_string(i));
    for (const std::string& text : texts) {
        CallRefs(PF_TextToFloat, {HeapText(text)});
        float expected = static_cast<float>(atof(text.c_str()));
        // Compared as bits because -0 equals 0 and NaN differs from itself under float comparison,
        // which would hide a lost sign or fail a right NaN.
        EXPECT_EQ(Bits(PF_Return()->f), Bits(expected)) << "\"" << text << "\"";
    }
}

}  // namespace
