// progs/pr_calls.cpp: the call descriptors, one per function, that the
// loader marks unfilled and the engine fills at each function's first use.
#include "progs/pr_calls.h"

namespace {

// The restore class of a frame of 0 to 8 words; longer ones are RESTORE_LONG.
constexpr uint8_t SMALL_RESTORE[PR_SMALL_FRAME_WORDS + 1] = {
    RESTORE_NONE,          RESTORE_ONE,           RESTORE_TWO_TO_THREE,  RESTORE_TWO_TO_THREE, RESTORE_FOUR_TO_EIGHT,
    RESTORE_FOUR_TO_EIGHT, RESTORE_FOUR_TO_EIGHT, RESTORE_FOUR_TO_EIGHT, RESTORE_FOUR_TO_EIGHT};

}  // namespace

// The loader has checked the record: a compiled function's frame and
// parameters lie in the global store, its first statement in the table and
// it has at most 8 parameters. Nothing but the profile count changes in a
// record after loading, so the descriptor holds from its first use on.
void PR_DescribeFunction(int32_t i) {
    PR_CallDescriptor& d = progs.calls[i];
    FunctionRecord& f = progs.functions[i];
    d = PR_CallDescriptor{};
    d.record = &f;
    if (i == 0) {
        d.kind = CALL_NO_FUNCTION;
    } else if (f.entry_statement <= -PR_BUILTIN_COUNT) {
        d.kind = CALL_BAD_BUILTIN;
    } else if (f.entry_statement < 0) {
        d.kind = CALL_BUILTIN;
        d.builtin = static_cast<uint16_t>(-f.entry_statement);
    } else {
        const int32_t n = f.frame_words;
        bool one_word = n <= PR_SMALL_FRAME_WORDS;
        for (int32_t p = 0; p < f.param_count; p++) one_word = one_word && f.param_words[p] == 1;
        d.kind = static_cast<uint8_t>(one_word ? CALL_ONE_WORD_0 + (f.param_count < 0 ? 0 : f.param_count)
                                               : CALL_GENERAL);
        d.restore = n <= PR_SMALL_FRAME_WORDS ? SMALL_RESTORE[n] : static_cast<uint8_t>(RESTORE_LONG);
        d.frame_bytes = 4 * n;  // within the store, so far below 2^31
        d.frame = progs.globals + f.frame_start;
        d.entry = progs.statements + f.entry_statement;
    }
}
