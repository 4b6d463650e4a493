// tools/text/text_form.cpp: the pieces of the program text form that the assembler
// and the disassembler share: names, literals and the section layout.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "progs/progdefs.h"
#include "tools/text/text_form.h"

// Converts values of a program file to text and back, and computes where its sections lie. The
// float writer tests each candidate with the float reader, so changing what ASM_ParseFloat accepts
// also changes what ASM_FloatText prints. The two system word lookups search one table in opposite
// directions. No call leaves state behind for the next, and the readers report bad text by
// returning false, without a message.
const char* const asm_header_names[PROGS_HEADER_WORDS] = {
    "version",           "vars_check",      "statements_offset", "statement_count",  "globaldefs_offset",
    "globaldef_count",   "fielddefs_offset", "fielddef_count",   "functions_offset", "function_count",
    "strings_offset",    "strings_size",     "globals_offset",   "global_count",     "entity_field_words",
};

// The index is the type's number, so the order matters; a name left out would still compile and
// leave a null at the end.
const char* const asm_type_names[PR_TYPE_COUNT] = {"void",   "string", "float",    "vector",
                                                   "entity", "field",  "function", "pointer"};

void ASM_Layout(const int64_t size[SECTION_COUNT], const int64_t placed[SECTION_COUNT], int64_t offset[SECTION_COUNT]) {
    int64_t cursor = sizeof(ProgsHeader);
    for (int s = 0; s < SECTION_COUNT; s++) {
        offset[s] = placed[s] >= 0 ? placed[s] : cursor;
        // A placed section moves the cursor too: sizes 8, 12 and 4 with only the second placed, at
        // 200, give the header's size, 200 and 212. No padding is added.
        cursor = offset[s] + size[s];
    }
}

std::string ASM_QuoteText(const char* bytes, size_t n) {
    std::string out = "\"";
    for (size_t i = 0; i < n; i++) {
        // Unsigned, so that byte 0x80 prints as \x80 and not sign-extended to eight hex digits.
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\0': out += "\\0"; break;
        default:
            if (c >= 0x20 && c < 0x7F) {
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

bool ASM_ParseFloat(const std::string& text, uint32_t* bits) {
    size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    bool digit_first = i < text.size() && (isdigit(static_cast<unsigned char>(text[i])) ||
                                           (text[i] == '.' && i + 1 < text.size() &&
                                            isdigit(static_cast<unsigned char>(text[i + 1]))));
    // Empty text, a lone sign and "." end here, before strtof sees them.
    if (!digit_first) return false;
    for (char c : text)  // decimal forms only: no hex floats, no inf or nan spelled out
        if (!(isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'))
            return false;
    char* end = nullptr;
    errno = 0;
    float f = strtof(text.c_str(), &end);
    // The character check lets "1e" and "1-2" through; strtof stops early on both, which this
    // catches.
    if (end != text.c_str() + text.size()) return false;
    memcpy(bits, &f, 4);
    return true;
}

std::string ASM_FloatText(uint32_t bits) {
    float f;
    memcpy(&f, &bits, 4);
    char text[64];
    if (std::isfinite(f)) {  // the fewest digits; a form without exponent when one reads back
        std::string first;
        // Nine significant digits are enough to tell any two floats apart. 100 gives "1e+02" at
        // one digit, which is kept in [first], then "100" at three, which is returned.
        for (int digits = 1; digits <= 9; digits++) {
            snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(f));
            uint32_t back;
            if (!ASM_ParseFloat(text, &back) || back != bits) continue;
            if (!strchr(text, 'e')) return text;
            if (first.empty()) first = text;
        }
        if (!first.empty()) return first;
    }
    // ASM_ParseFloat rejects this form, so a reader has to handle the "bits:" prefix itself.
    snprintf(text, sizeof text, "bits:0x%08x", bits);
    return text;
}

bool ASM_ParseInt(const std::string& text, int64_t* value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int base = 10;
    // Only 0x changes the base; a plain leading zero stays decimal, so "010" is 10.
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Rejects empty text, a sign alone and "0x" without digits.
    if (i >= text.size()) return false;
    int64_t v = 0;
    for (; i < text.size(); i++) {
        int d;
        char c = text[i];
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v * base + d;
        // Checked after each digit, so [v] cannot overflow 64 bits however long the text is.
        // Values somewhat beyond 32 bits still pass, and the caller must check its own range.
        if (v > 0x1FFFFFFFFLL) return false;  // far beyond any 32-bit value
    }
    *value = negative ? -v : v;
    return true;
}

bool ASM_IsIdentifier(const std::string& text) {
    // The casts keep bytes above 0x7F from reaching the ctype functions as negative values, which
    // is undefined.
    if (text.empty() || !(isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) return false;
    for (char c : text)
        if (!(isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.')) return false;
    return true;
}

namespace {
// Order matters where two names share an index: the first is the one printed, so "self" must stay
// before "current_entity", while both can be read.
const struct {
    const char* name;
    int64_t index;
} system_words[] = {
    {"RETURN", GLOBAL_RETURN},
    {"PARM0", GLOBAL_PARM(0)},
    {"PARM1", GLOBAL_PARM(1)},
    {"PARM2", GLOBAL_PARM(2)},
    {"PARM3", GLOBAL_PARM(3)},
    {"PARM4", GLOBAL_PARM(4)},
    {"PARM5", GLOBAL_PARM(5)},
    {"PARM6", GLOBAL_PARM(6)},
    {"PARM7", GLOBAL_PARM(7)},
    {"self", GLOBAL_CURRENT_ENTITY},
    {"current_entity", GLOBAL_CURRENT_ENTITY},
    {"argument_text", GLOBAL_ARGUMENT_TEXT},
    {"main_function", GLOBAL_MAIN_FUNCTION},
};
}  // namespace

const char* ASM_SystemWordName(int64_t index) {
    for (const auto& w : system_words)
        if (w.index == index) return w.name;
    return nullptr;
}

// Matches the exact spelling, case included.
int64_t ASM_SystemWordIndex(const std::string& name) {
    for (const auto& w : system_words)
        if (name == w.name) return w.index;
    return -1;
}
