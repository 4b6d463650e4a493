// tools/value_texts.cpp: the texts the text form and the debug wing share: quoting,
// floats, type names and the system words.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "progs/progdefs.h"
#include "tools/value_texts.h"

// Turns a program's raw values into text and maps the system words between name, index and type.
// The functions keep no state and read only constant tables, so they may be called in any order.
// Vector texts are built from float texts, so both follow the same rules for digits and non-finite
// values. Quoting doubles a backslash, while the escaping of control bytes leaves it alone, so an
// escaped text cannot always be turned back into its bytes.
bool TOOL_IsConstantName(const char* name) { return name && strcmp(name, TOOL_CONSTANT_NAME) == 0; }

const char* const tool_type_names[PR_TYPE_COUNT] = {"void",   "string", "float",    "vector",
                                                    "entity", "field",  "function", "pointer"};

std::string TOOL_QuoteText(const char* bytes, size_t n, TOOL_HighBytes high) {
    std::string out = "\"";
    for (size_t i = 0; i < n; i++) {
        // Unsigned, so that a byte from 0x80 up passes the range tests below and prints as two hex
        // digits instead of a sign-extended int.
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        // The length comes from n, not from a terminator, so a zero byte inside the text is kept
        // and written.
        case '\0': out += "\\0"; break;
        default:
            if ((c >= 0x20 && c < 0x7F) || (c >= 0x80 && high == HIGH_BYTES_AS_THEY_ARE)) {
                out += static_cast<char>(c);
            } else {
                char hex[8];
                snprintf(hex, sizeof hex, "\\x%02x", c);
                out += hex;
            }
        }
    }
    return out + "\"";
}

// Tries 1 to 9 significant digits (9 always reproduce a single float) and
// takes the first form without exponent that reads back, else the first
// form that does.
std::string TOOL_FloatText(uint32_t bits, TOOL_NonFinite non_finite) {
    float f;
    memcpy(&f, &bits, sizeof f);
    char text[64];
    if (std::isfinite(f)) {
        std::string first;
        for (int digits = 1; digits <= 9; digits++) {
            snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(f));
            float back = strtof(text, nullptr);
            uint32_t back_bits;
            memcpy(&back_bits, &back, sizeof back_bits);
            // Bits are compared, not values. For 100, one digit gives "1e+02", which reads back
            // and is kept in first; three digits give "100", which is returned. 1e10 has an
            // exponent at all nine precisions, so "1e+10" is returned after the loop.
            if (back_bits != bits) continue;
            if (!strchr(text, 'e')) return text;
            if (first.empty()) first = text;
        }
        if (!first.empty()) return first;
    } else if (non_finite == NON_FINITE_BY_NAME) {
        // Tested before the sign: a NaN compares false with 0 and would otherwise come out as
        // "inf".
        if (std::isnan(f)) return "nan";
        return f < 0 ? "-inf" : "inf";
    }
    // Infinity under NON_FINITE_AS_BITS ends here as bits:0x7f800000.
    snprintf(text, sizeof text, "bits:0x%08x", bits);
    return text;
}

std::string TOOL_VectorText(const uint32_t bits[3], TOOL_NonFinite non_finite) {
    return "'" + TOOL_FloatText(bits[0], non_finite) + " " + TOOL_FloatText(bits[1], non_finite) + " " +
           TOOL_FloatText(bits[2], non_finite) + "'";
}

namespace {
// Searched from the top, so the order decides which name an index gets; both names of the entity
// word lead to the same index.
const struct {
    const char* name;
    int64_t index;
    unsigned type;  // TYPE_VOID: any value
} system_words[] = {
    {"RETURN", GLOBAL_RETURN, TYPE_VOID},
    {"PARM0", GLOBAL_PARM(0), TYPE_VOID},
    {"PARM1", GLOBAL_PARM(1), TYPE_VOID},
    {"PARM2", GLOBAL_PARM(2), TYPE_VOID},
    {"PARM3", GLOBAL_PARM(3), TYPE_VOID},
    {"PARM4", GLOBAL_PARM(4), TYPE_VOID},
    {"PARM5", GLOBAL_PARM(5), TYPE_VOID},
    {"PARM6", GLOBAL_PARM(6), TYPE_VOID},
    {"PARM7", GLOBAL_PARM(7), TYPE_VOID},
    {"self", GLOBAL_CURRENT_ENTITY, TYPE_ENTITY},  // the name shown: the first of a word
    {"current_entity", GLOBAL_CURRENT_ENTITY, TYPE_ENTITY},
    {"argument_text", GLOBAL_ARGUMENT_TEXT, TYPE_STRING},
    {"main_function", GLOBAL_MAIN_FUNCTION, TYPE_FUNCTION},
};
}  // namespace

const char* TOOL_SystemWordName(int64_t index) {
    for (const auto& w : system_words)
        if (w.index == index) return w.name;
    return nullptr;
}

int64_t TOOL_SystemWordIndex(const std::string& name) {
    for (const auto& w : system_words)
        if (name == w.name) return w.index;
    return -1;
}

unsigned TOOL_SystemWordType(int64_t index) {
    for (const auto& w : system_words)
        if (w.index == index) return w.type;
    // An index outside the table gives the same answer as RETURN; TOOL_SystemWordName tells them
    // apart by its null.
    return TYPE_VOID;
}

// Control bytes and those of [also] as \xhh; everything else as it is.
std::string TOOL_EscapeControls(const std::string& text, const char* also) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        // Bytes from 0x80 up pass unless listed, which keeps UTF-8 whole. With "#" in also, "a#b"
        // becomes a\x23b. The list must not be null, as strchr reads it.
        if (c < 0x20 || c == 0x7f || (c && strchr(also, ch))) {
            // Exactly the backslash, the x, two digits and the terminator.
            char hex[5];
            snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += ch;
        }
    }
    return out;
}
