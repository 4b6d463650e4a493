// progs/pr_strings.h: string references, the 32-bit words that name texts,
// and the table of texts made at run time.
//
// The reference model, one for the whole system:
//  - 0 <= r < progs.string_region_size: the text at string block start + r.
//    The region runs from the string block to the end of the file, including
//    the zero byte behind the file's last byte, so every such text ends
//    inside the file buffer. Reference 0 is the block's first text.
//  - PR_RUNTIME_REF_BASE + k: run-time text number k. The first few numbers
//    are the fixed buffers: the argument text, and the shared result buffers
//    that the builtins hand over with PR_SetFixedText at start-up; later ones
//    are heap copies, environment values and texts copied by the entity text
//    reader, in the order they were made. A number is never given twice, so a
//    reference to a freed heap copy stays dead and never names a newer text.
//  - Every other value (negative, between the two ranges, a dead number)
//    designates no text: PR_StringText gives null for it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "progs/progs.h"

constexpr int32_t PR_RUNTIME_REF_BASE = 0x40000000;

enum PR_TextKind : uint8_t {
    TEXT_NONE,         // designates no text (also a freed heap copy)
    TEXT_FILE,         // a text of the file's string region
    TEXT_FIXED,        // a static buffer of the system
    TEXT_HEAP,         // a heap copy made by the compiled program
    TEXT_ENVIRONMENT,  // a value in the process environment
    TEXT_COPIED,       // a heap copy made by the entity text reader
};

// References of the fixed buffers; they never change.
enum : int32_t {
    REF_ARGUMENT_TEXT = PR_RUNTIME_REF_BASE,
    REF_TEMP_TEXT,
    REF_CONCAT_TEXT,
    REF_INPUT_WORD,
    REF_FIXED_END,
};

// Makes the fixed reference [ref] (REF_TEMP_TEXT up to REF_FIXED_END) name
// [buffer], a static buffer of its owner that lives until the process ends.
void PR_SetFixedText(int32_t ref, const char* buffer);

// Text of a run-time reference, or null. Not for region references.
const char* PR_RuntimeText(int32_t ref);

// The text that [ref] designates, or null when it designates none.
inline const char* PR_StringText(int32_t ref) {
    if (static_cast<uint32_t>(ref) < progs.string_region_size) return progs.strings + ref;
    return PR_RuntimeText(ref);
}

// What [ref] designates.
PR_TextKind PR_StringKind(int32_t ref);

// Bytes that the live heap copies of the compiled program may hold in all,
// terminators included: a program that copies texts in a loop stops with a
// run-time error instead of exhausting the machine's memory.
constexpr size_t HEAP_TEXT_LIMIT = size_t{64} << 20;

// Bytes that the live heap copies (TEXT_HEAP) hold, terminators included.
size_t PR_HeapTextBytes();

// Registers [text] (a heap copy or an entity text copy) and returns its reference.
int32_t PR_NewRuntimeText(const char* text, PR_TextKind kind);

// Reference for an environment value; the same value pointer gets the same reference.
int32_t PR_EnvironmentTextRef(const char* value);

// Ends the life of the heap copy behind [ref]: returns the block for the
// caller to free, or null when no live heap copy stands behind the reference.
char* PR_ReleaseHeapText(int32_t ref);

// Forgets every run-time text except the fixed buffers; heap copies are freed.
void PR_ResetRuntimeTexts();

// For a saved state of the run (exec/pr_record.cpp): the numbers given so
// far, the fixed ones included; after PR_ResetRuntimeTexts, numbers up to
// [count] given again, all of them dead; and number [ref] made to name
// [text] of [kind] again (a heap or entity text copy that the table owns
// from then on, or an environment value).
size_t PR_RuntimeTextCount();
void PR_SetRuntimeTextCount(size_t count);
void PR_PutRuntimeText(int32_t ref, const char* text, PR_TextKind kind);
