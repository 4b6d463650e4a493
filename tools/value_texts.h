// tools/value_texts.h: the texts both wings of progstool write alike: quoted texts,
// float and vector texts, type names, the system words' names, the constants' name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "progs/pr_format.h"

// The name of the global definitions the compiler gives its constants.
constexpr const char TOOL_CONSTANT_NAME[] = "IMMEDIATE";

// True when [name] (may be null) is TOOL_CONSTANT_NAME.
bool TOOL_IsConstantName(const char* name);

extern const char* const tool_type_names[PR_TYPE_COUNT];  // "void" .. "pointer"

// How a quoted text shows the bytes from 0x80 up.
enum TOOL_HighBytes {
    HIGH_BYTES_ESCAPED,     // as \xHH: the text form stays plain ASCII, whatever the bytes
    HIGH_BYTES_AS_THEY_ARE, // unchanged: the debugger shows a UTF-8 text as the program prints it
};

// A quoted text for [n] bytes of [bytes]: printable characters as they are,
// \n \t \r \\ \" \0, bytes from 0x80 up as [high] says, every other byte as \xhh.
std::string TOOL_QuoteText(const char* bytes, size_t n, TOOL_HighBytes high);

// How a float text shows NaNs and infinities.
enum TOOL_NonFinite {
    NON_FINITE_AS_BITS,  // bits:0xHHHHHHHH: the assembler reads no nan or inf, and a NaN's payload must read back
    NON_FINITE_BY_NAME,  // nan, inf, -inf: the debugger shows values to a reader
};

// The text of the float with bits [bits]: the fewest decimal digits that
// read back to the same bits, a form without exponent when one does; NaNs
// and infinities as [non_finite] says.
std::string TOOL_FloatText(uint32_t bits, TOOL_NonFinite non_finite);

// The vector of the three words [bits] as 'X Y Z', each as TOOL_FloatText.
std::string TOOL_VectorText(const uint32_t bits[3], TOOL_NonFinite non_finite);

// The system words, which every program's global store holds: RETURN,
// PARM0 .. PARM7, self (also called current_entity), argument_text and
// main_function, the word naming the start function.
// The name of the system word at [index], or null.
const char* TOOL_SystemWordName(int64_t index);
// The index of the system word called [name], or -1.
int64_t TOOL_SystemWordIndex(const std::string& name);
// The type of the value the system word at [index] holds, TYPE_VOID when it
// may hold any (RETURN and the parameters).
unsigned TOOL_SystemWordType(int64_t index);

// [text] with every control byte (below 0x20, and 0x7f) and every byte of
// [also] written as \xhh, so that a name a program holds stays on one line
// of a report or a tracefile and cannot pose as a record of its own.
std::string TOOL_EscapeControls(const std::string& text, const char* also = "");
