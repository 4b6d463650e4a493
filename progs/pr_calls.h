// progs/pr_calls.h: the call descriptors, one per function, which the
// loader derives from each function record once every check has passed.
#pragma once

#include "progs/progs.h"

static_assert(PR_BUILTIN_COUNT <= 65536, "a builtin number fits the descriptor's 16 bits");

// Describes function [i], the null function or a builtin, by its record [f].
inline void PR_DescribeNotCompiled(PR_CallDescriptor& d, int32_t i, FunctionRecord& f) {
    d = PR_CallDescriptor{};
    d.record = &f;
    if (i == 0) {
        d.kind = CALL_NO_FUNCTION;
    } else if (f.entry_statement <= -PR_BUILTIN_COUNT) {
        d.kind = CALL_BAD_BUILTIN;
    } else {
        d.kind = CALL_BUILTIN;
        d.builtin = static_cast<uint16_t>(-f.entry_statement);
    }
}

// The restore class of a frame of 0 to 8 words; longer ones are RESTORE_LONG.
constexpr uint8_t PR_SMALL_RESTORE[PR_SMALL_FRAME_WORDS + 1] = {
    RESTORE_NONE,          RESTORE_ONE,           RESTORE_TWO_TO_THREE,  RESTORE_TWO_TO_THREE, RESTORE_FOUR_TO_EIGHT,
    RESTORE_FOUR_TO_EIGHT, RESTORE_FOUR_TO_EIGHT, RESTORE_FOUR_TO_EIGHT, RESTORE_FOUR_TO_EIGHT};

// Describes the compiled function whose checked record is [f]; [one_word]
// tells whether every parameter is one word.
inline void PR_DescribeCompiled(PR_CallDescriptor& d, FunctionRecord& f, bool one_word) {
    const int32_t n = f.frame_words;
    const bool small = n <= PR_SMALL_FRAME_WORDS;
    d.kind = static_cast<uint8_t>(one_word && small ? CALL_ONE_WORD_0 + (f.param_count < 0 ? 0 : f.param_count)
                                                    : CALL_GENERAL);
    d.restore = small ? PR_SMALL_RESTORE[n] : static_cast<uint8_t>(RESTORE_LONG);
    d.builtin = 0;
    d.frame_bytes = 4 * n;  // within the store, so far below 2^31
    d.frame = progs.globals + f.frame_start;
    d.entry = progs.statements + f.entry_statement;
    d.record = &f;
}
