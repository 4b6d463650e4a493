// tools/text/asm_syntax.cpp: the pieces of the program text form that the assembler
// and the disassembler share: names, literals and the section layout.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "progs/progdefs.h"
#include "tools/text/asm_syntax.h"

// Turns program text into names, numbers and float bits, and gives the sections their byte
// offsets. The parsers report bad text by returning false and leave the output untouched, so the
// caller words the error. An entry's index in the table below is its header word number, so the
// order matters.
const char* const asm_header_names[PROGS_HEADER_WORDS] = {
    "version",           "vars_check",      "statements_offset", "statement_count",  "globaldefs_offset",
    "globaldef_count",   "fielddefs_offset", "fielddef_count",   "functions_offset", "function_count",
    "strings_offset",    "strings_size",     "globals_offset",   "global_count",     "entity_field_words",
};

// A negative placed value means the section follows the one before it without padding. A placed
// section also moves the unplaced ones after it: 10 bytes placed at 100 put the next at 110.
// Overlaps are not checked.
void ASM_Layout(const int64_t size[SECTION_COUNT], const int64_t placed[SECTION_COUNT], int64_t offset[SECTION_COUNT]) {
    int64_t cursor = sizeof(ProgsHeader);
    for (int s = 0; s < SECTION_COUNT; s++) {
        offset[s] = placed[s] >= 0 ? placed[s] : cursor;
        cursor = offset[s] + size[s];
    }
}

bool ASM_ParseFloat(const std::string& text, uint32_t* bits) {
    size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    bool digit_first = i < text.size() && (isdigit(static_cast<unsigned char>(text[i])) ||
                                           (text[i] == '.' && i + 1 < text.size() &&
                                            isdigit(static_cast<unsigned char>(text[i + 1]))));
    if (!digit_first) return false;
    for (char c : text)  // decimal forms only: no hex floats, no inf or nan spelled out
        if (!(isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'))
            return false;
    char* end = nullptr;
    errno = 0;
    float f = strtof(text.c_str(), &end);
    // The character filter still lets through forms such as "1e" or "1-2"; strtof stops early on
    // them, and they fail here.
    if (end != text.c_str() + text.size()) return false;
    memcpy(bits, &f, 4);
    return true;
}

bool ASM_ParseInt(const std::string& text, int64_t* value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Refuses an empty text, a lone sign and a bare "0x".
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
        // Testing after every digit keeps v far from int64_t overflow; callers must still check
        // their own range.
        if (v > 0x1FFFFFFFFLL) return false;  // far beyond any 32-bit value
    }
    *value = negative ? -v : v;
    return true;
}

bool ASM_IsIdentifier(const std::string& text) {
    if (text.empty() || !(isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) return false;
    for (char c : text)
        if (!(isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.')) return false;
    return true;
}
