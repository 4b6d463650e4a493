// tools/text/asm_syntax.h: the text form of program files that progstool asm reads and
// progstool dis writes: names of header words, literals read, layout. The texts
// the debugger writes alike (quoting, floats, system words) are in tools/value_texts.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "progs/pr_format.h"
#include "tools/value_texts.h"

extern const char* const asm_header_names[PROGS_HEADER_WORDS];  // the ProgsHeader field names

// Section offsets from their sizes in bytes: a section with [placed] >= 0
// goes there, any other right behind the section before it (the first behind
// the header). Fills [offset].
void ASM_Layout(const int64_t size[SECTION_COUNT], const int64_t placed[SECTION_COUNT], int64_t offset[SECTION_COUNT]);

// Reads a float literal (decimal, optional sign and exponent) into [bits];
// false when [text] is not one.
bool ASM_ParseFloat(const std::string& text, uint32_t* bits);

// Reads an integer: optional sign, then decimal digits or 0x and hex digits.
bool ASM_ParseInt(const std::string& text, int64_t* value);

// True for a name the assembler reads as one word: a letter or '_', then
// letters, digits, '_' and '.'.
bool ASM_IsIdentifier(const std::string& text);
