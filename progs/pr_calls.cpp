// progs/pr_calls.cpp: the call descriptors, one per function, which the
// loader derives from the checked function table and the engine's CALL reads.
#include <cstdlib>

#include "builtins/builtins.h"
#include "host/host.h"
#include "progs/progs.h"

static_assert(builtin_count <= 65536, "a builtin number fits the descriptor's 16 bits");

namespace {

// The descriptor table, kept from one load to the next and grown as needed.
PR_CallDescriptor* DescriptorTable(uint32_t count) {
    static PR_CallDescriptor* table;
    static uint32_t capacity;
    if (count > capacity) {
        void* grown = realloc(table, static_cast<size_t>(count) * sizeof(PR_CallDescriptor));
        if (!grown) FatalError("PR_LoadProgs: out of memory for %u functions", count);
        table = static_cast<PR_CallDescriptor*>(grown);
        capacity = count;
    }
    return table;
}

// The kind of function [i], whose record [f] the loader has checked.
uint8_t CallKind(int32_t i, const FunctionRecord& f) {
    if (i == 0) return CALL_NO_FUNCTION;
    if (f.entry_statement < 0) return f.entry_statement <= -builtin_count ? CALL_BAD_BUILTIN : CALL_BUILTIN;
    if (f.frame_words > PR_SMALL_FRAME_WORDS) return CALL_GENERAL;
    int32_t params = f.param_count < 0 ? 0 : f.param_count;
    for (int32_t p = 0; p < params; p++)
        if (f.param_words[p] != 1) return CALL_GENERAL;
    return static_cast<uint8_t>(CALL_ONE_WORD_0 + params);
}

// The restore class of a frame of [n] words.
uint8_t RestoreClass(int32_t n) {
    if (n == 0) return RESTORE_NONE;
    if (n == 1) return RESTORE_ONE;
    if (n <= 3) return RESTORE_TWO_TO_THREE;
    if (n <= 8) return RESTORE_FOUR_TO_EIGHT;
    return RESTORE_LONG;
}

}  // namespace

// Derives the descriptor of every function of the loaded, checked table.
void PR_BuildCallDescriptors() {
    const int32_t count = progs.header->function_count;  // not negative: checked
    PR_CallDescriptor* table = DescriptorTable(static_cast<uint32_t>(count));
    for (int32_t i = 0; i < count; i++) {
        FunctionRecord& f = progs.functions[i];
        PR_CallDescriptor& d = table[i];
        d = PR_CallDescriptor{};
        d.kind = CallKind(i, f);
        d.record = &f;
        if (d.kind == CALL_BUILTIN) d.builtin = static_cast<uint16_t>(-f.entry_statement);
        if (d.kind < CALL_GENERAL) continue;  // the compiled kinds follow CALL_GENERAL
        d.restore = RestoreClass(f.frame_words);
        d.frame_start = f.frame_start;
        d.frame_words = f.frame_words;
        d.frame_bytes = 4 * f.frame_words;  // within the store, so far below 2^31
        d.entry = progs.statements + f.entry_statement;
    }
    progs.calls = table;
}
