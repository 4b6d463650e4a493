// progs/pr_calls.cpp: the call descriptors, one per function, that the
// loader marks unfilled and the engine fills at each function's first use.
#include "progs/pr_calls.h"

#include <initializer_list>

#include "builtins/builtins.h"
#include "exec/pr_check.h"
#include "exec/pr_jit.h"
#include "host/host_assert.h"

namespace {

// The restore class of a frame of 0 to 8 words; longer ones by their size.
constexpr uint8_t SMALL_RESTORE[9] = {
    RESTORE_NONE,          RESTORE_ONE,           RESTORE_TWO_TO_THREE,  RESTORE_TWO_TO_THREE, RESTORE_FOUR_TO_EIGHT,
    RESTORE_FOUR_TO_EIGHT, RESTORE_FOUR_TO_EIGHT, RESTORE_FOUR_TO_EIGHT, RESTORE_FOUR_TO_EIGHT};

// The restore class of a frame of [n] words, 0 or more.
uint8_t RestoreClass(int32_t n) {
    if (n <= 8) return SMALL_RESTORE[n];
    if (n <= 12) return RESTORE_9_TO_12;
    if (n <= 16) return RESTORE_13_TO_16;
    if (n <= 32) return RESTORE_17_TO_32;
    if (n <= 64) return RESTORE_33_TO_64;
    return RESTORE_LONG;
}

// The frame class of a frame of [n] words: 0 for at most 8, then 12, 16, 32, 64, longer.
int32_t FrameClass(int32_t n) { return n <= 8 ? 0 : n <= 12 ? 1 : n <= 16 ? 2 : n <= 32 ? 3 : n <= 64 ? 4 : 5; }

// One parameter shape of PR_PARAMETER_SHAPES: its words in order and the
// kind of its first frame class.
struct Shape {
    int32_t count;
    uint8_t words[8];
    uint8_t first_kind;
};
constexpr Shape MakeShape(std::initializer_list<int> words, uint8_t first_kind) {
    Shape s{0, {}, first_kind};
    for (int w : words) s.words[s.count++] = static_cast<uint8_t>(w);
    return s;
}
#define SHAPE_WORDS(...) __VA_ARGS__
#define SHAPE_ENTRY(X, shape, words) MakeShape({SHAPE_WORDS words}, CALL_##shape##_8),
constexpr Shape SHAPES[] = {PR_PARAMETER_SHAPES(SHAPE_ENTRY, 0)};
#undef SHAPE_ENTRY
#undef SHAPE_WORDS

// The kind of the compiled function [f] of a frame of [n] words: the one of
// its parameter shape and frame class, else CALL_GENERAL.
uint8_t CompiledKind(const FunctionRecord& f, int32_t n) {
    const int32_t count = f.param_count < 0 ? 0 : f.param_count;
    for (const Shape& s : SHAPES) {
        if (s.count != count) continue;
        bool same = true;
        for (int32_t p = 0; p < count; p++) same = same && f.param_words[p] == s.words[p];
        if (same) return static_cast<uint8_t>(s.first_kind + FrameClass(n));
    }
    return CALL_GENERAL;
}

}  // namespace

const void* const* pr_call_labels = nullptr;

const void* pr_call_heat_label = nullptr;

void PR_LabelDescriptor(PR_CallDescriptor& d) {
    d.entry_label = pr_call_labels[d.kind];
#if PR_JIT_FUNCTIONS
    if (pr_call_heat_label && pr_jit.enabled && d.kind >= CALL_GENERAL && d.jit_heat != UINT32_MAX &&
        PR_JitMayEnter(d))
        d.entry_label = pr_call_heat_label;
#endif
    d.restore_label = d.kind == CALL_UNDESCRIBED ? nullptr : pr_call_labels[CALL_KIND_COUNT + d.restore];
}

// The loader has checked the record: a compiled function's frame and
// parameters lie in the global store, its first statement in the table and
// it has at most 8 parameters. Nothing but the profile count changes in a
// record after loading, so the descriptor holds from its first use on.
void PR_DescribeFunction(int32_t i) {
    PR_CallDescriptor& d = progs.calls[i];
    FunctionRecord& f = progs.functions[i];
    d = PR_CallDescriptor{};
    d.record = &f;
    d.jit_heat = pr_jit.threshold ? pr_jit.threshold : 1;
    if (i == 0) {
        d.kind = CALL_NO_FUNCTION;
    } else if (f.entry_statement <= -PR_BUILTIN_COUNT) {
        d.kind = CALL_BAD_BUILTIN;
    } else if (f.entry_statement < 0) {
        d.builtin = static_cast<uint16_t>(-f.entry_statement);
        const PF_DirectEntry& direct = builtin_direct[d.builtin];
        d.kind = static_cast<uint8_t>(static_cast<int>(CALL_BUILTIN) + direct.signature);
        d.direct = direct.function;
    } else {
        const int32_t n = f.frame_words;
        d.kind = CompiledKind(f, n);
        d.restore = RestoreClass(n);
        d.frame_bytes = 4 * n;  // within the store, so far below 2^31
        d.frame = progs.globals + f.frame_start;
        d.entry = progs.statements + f.entry_statement;
#ifndef NDEBUG
        // Debug builds re-check the entry here: one at the statement count
        // would meet the loop's end-of-invocation marker, which its
        // statement check passes over.
        const char* fault = PR_StatementFault(f.entry_statement);
        PR_ASSERT(!fault, fault);
#endif
    }
    if (pr_call_labels) PR_LabelDescriptor(d);
}
