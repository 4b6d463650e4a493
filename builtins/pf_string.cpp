// builtins/pf_string.cpp: the string builtins: heap copies and their release,
// length, concatenation, substrings and the conversions to float and vector.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "builtins/builtins.h"
#include "exec/exec.h"
#include "progs/pr_strings.h"

// PF_HeapString (33): a heap copy of the text of parameter 0, which lives
// until PF_FreeString releases it. The live copies hold at most
// HEAP_TEXT_LIMIT bytes in all; a copy past that is refused.
void PF_HeapString() {
    const char* text = PF_ParmText(0);
    size_t length = strlen(text);
    if (PR_HeapTextBytes() + length + 1 > HEAP_TEXT_LIMIT)
        PR_RuntimeError("PF_HeapString: the heap copies in use would exceed %zu bytes", HEAP_TEXT_LIMIT);
    char* copy = static_cast<char*>(malloc(length + 1));
    if (!copy) PR_RuntimeError("PF_HeapString: out of memory for a copy of %zu bytes", length + 1);
    memcpy(copy, text, length + 1);
    PF_Return()->i = PR_NewRuntimeText(copy, TEXT_HEAP);
}

// PF_FreeString (34): frees the heap copy behind parameter 0 and zeroes the
// parameter word. A reference with no live heap copy behind it (a text of
// the file, a buffer, a copy freed already) is refused before the heap is
// touched; the reference of a freed copy designates no text from then on.
void PF_FreeString() {
    int32_t ref = PF_ParmInt(0);
    char* block = PR_ReleaseHeapText(ref);
    if (!block) PR_RuntimeError("PF_FreeString: reference %d is not a live heap string", ref);
    free(block);
    PF_Parm(0)->i = 0;
}

// PF_StrLen (35): the bytes before the terminator, as a float.
float PF_StrLenOf(const char* text) { return static_cast<float>(strlen(text)); }
void PF_StrLen() { PF_Return()->f = PF_StrLenOf(PF_ParmText(0)); }

// PF_StrCat (36): the text of parameter 0 followed by the joined texts of
// parameters 1 on, in concat_text_buffer. The buffer is cleared over its
// first 127 bytes before any argument is read, so an earlier result of this
// builtin reads as the empty text. A joined rest longer than the join
// buffer holds, or a result longer than concat_text_buffer holds, is refused.
void PF_StrCat() {
    memset(concat_text_buffer, 0, 127);
    const char* rest = PF_JoinArgsWhole(1, "PF_StrCat: the texts after the first exceed %d characters");
    const char* first = PF_ParmText(0);
    size_t first_length = strlen(first), rest_length = strlen(rest);
    if (first_length + rest_length > CONCAT_TEXT_SIZE - 1)
        PR_RuntimeError("PF_StrCat: the result exceeds %d characters", CONCAT_TEXT_SIZE - 1);
    memmove(concat_text_buffer, first, first_length);
    memcpy(concat_text_buffer + first_length, rest, rest_length);
    concat_text_buffer[first_length + rest_length] = '\0';
    PF_Return()->i = REF_CONCAT_TEXT;
}

// PF_StrCat for the [count] texts of its arguments, read in place: the
// same buffers written in the same order, PF_REFUSED where it refuses.
// With no argument the first text is that of parameter 0 all the same,
// which the caller passes as texts[0] with a count of 1.
int32_t PF_StrCatOf(const char* const* texts, int32_t count) {
    memset(concat_text_buffer, 0, 127);
    size_t used = 0;
    join_text_buffer[0] = '\0';
    join_text_truncated = false;
    for (int32_t i = 1; i < count; i++) {
        size_t length = strlen(texts[i]);
        if (length > JOIN_TEXT_SIZE - 1 - used) return PF_REFUSED;
        memcpy(join_text_buffer + used, texts[i], length);
        used += length;
        join_text_buffer[used] = '\0';
    }
    const size_t first_length = strlen(texts[0]);
    if (first_length + used > CONCAT_TEXT_SIZE - 1) return PF_REFUSED;
    memmove(concat_text_buffer, texts[0], first_length);
    memcpy(concat_text_buffer + first_length, join_text_buffer, used);
    concat_text_buffer[first_length + used] = '\0';
    return REF_CONCAT_TEXT;
}

// PF_Substring (37): at most [length] characters of the text from [start]
// on, in temp_text_buffer. A start beyond the text becomes its last
// position, a negative start 0, a negative length 0. The result is cut at
// the 127 characters the buffer holds; the text may itself lie in it.
int32_t PF_SubstringOf(const char* s, float start_value, float length_value) {
    int32_t start = PF_Truncated(start_value), length = PF_Truncated(length_value);
    size_t text_length = strlen(s);
    int32_t L = text_length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(text_length);
    if (start > L) start = L - 1;
    if (start < 0) start = 0;
    if (length < 0) length = 0;
    int32_t count = length < L - start ? length : L - start;
    if (count > TEMP_TEXT_SIZE - 1) count = TEMP_TEXT_SIZE - 1;
    memmove(temp_text_buffer, s + start, static_cast<size_t>(count));
    temp_text_buffer[count] = '\0';
    return REF_TEMP_TEXT;
}
void PF_Substring() {
    const char* s = PF_ParmText(0);
    PF_Return()->i = PF_SubstringOf(s, PF_ParmFloat(1), PF_ParmFloat(2));
}

// PF_TextToFloat (38): the number at the start of the text as the C
// library's atof reads it, the way entity texts read their floats: white
// space skipped, decimal and hexadecimal numbers, the words for infinity and
// not-a-number; 0 when the text begins with no number. A text of one to
// seven decimal digits and nothing else, the common case, is converted
// here: a whole number below 10^7, which a float holds exactly, so the
// value is the one atof gives.
float PF_TextToFloatOf(const char* text) {
    int32_t value = 0;
    int digits = 0;
    while (digits < 8 && text[digits] >= '0' && text[digits] <= '9') value = value * 10 + (text[digits++] - '0');
    if (digits > 0 && digits < 8 && text[digits] == '\0') return static_cast<float>(value);
    return static_cast<float>(atof(text));
}
void PF_TextToFloat() { PF_Return()->f = PF_TextToFloatOf(PF_ParmText(0)); }

// PF_TextToVector (39): three numbers separated by blanks, each read by
// atof as PF_TextToFloat reads one; blanks and single quotes before each are
// skipped, and components past the text's end are 0.
void PF_TextToVectorOf(const char* p, PR_Word* r) {
    for (int i = 0; i < 3; i++) {
        while (*p == ' ' || *p == '\'') p++;
        r[i].f = static_cast<float>(atof(p));
        while (*p && *p != ' ') p++;
    }
}
void PF_TextToVector() { PF_TextToVectorOf(PF_ParmText(0), PF_Return()); }
