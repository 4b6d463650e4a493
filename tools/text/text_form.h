// tools/text/text_form.h: the text form of program files that progstool asm reads and
// progstool dis writes: names of header words and sections, literals, layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "progs/pr_format.h"

extern const char* const asm_header_names[PROGS_HEADER_WORDS];  // the ProgsHeader field names
extern const char* const asm_type_names[PR_TYPE_COUNT];         // "void" .. "pointer"

// Section offsets from their sizes in bytes: a section with [placed] >= 0
// goes there, any other right behind the section before it (the first behind
// the header). Fills [offset].
void ASM_Layout(const int64_t size[SECTION_COUNT], const int64_t placed[SECTION_COUNT], int64_t offset[SECTION_COUNT]);

// A quoted text literal for [n] bytes: printable characters as they are,
// \n \t \r \\ \" \0, every other byte as \xHH.
std::string ASM_QuoteText(const char* bytes, size_t n);

// The float literal for the word [bits]: the shortest decimal form that reads
// back to the same bits, or bits:0xHHHHHHHH for NaNs, infinities and any
// value no decimal form reproduces.
std::string ASM_FloatText(uint32_t bits);

// Reads a float literal (decimal, optional sign and exponent) into [bits];
// false when [text] is not one.
bool ASM_ParseFloat(const std::string& text, uint32_t* bits);

// Reads an integer: optional sign, then decimal digits or 0x and hex digits.
bool ASM_ParseInt(const std::string& text, int64_t* value);

// True for a name the assembler reads as one word: a letter or '_', then
// letters, digits, '_' and '.'.
bool ASM_IsIdentifier(const std::string& text);

// Name of the system word at [index] (RETURN, PARM0 .. PARM7, self,
// argument_text, main_function), or null.
const char* ASM_SystemWordName(int64_t index);
// Index of the system word called [name], or -1.
int64_t ASM_SystemWordIndex(const std::string& name);
