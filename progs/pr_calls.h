// progs/pr_calls.h: the call descriptors, one per function, which the
// engine fills from each checked function record at its first use; the
// loader marks each one unfilled.
#pragma once

#include "progs/progs.h"

static_assert(PR_BUILTIN_COUNT <= 65536, "a builtin number fits the descriptor's 16 bits");

// Fills the descriptor of function [i] of the loaded program from its
// checked record.
void PR_DescribeFunction(int32_t i);

// The statement loop's label addresses for the descriptors, in its
// instance that jumps by them: the entry of each call kind, then the
// restore of each restore class. Null until that instance has run; it
// then sets it and labels every descriptor of the loaded program, and
// PR_DescribeFunction labels each descriptor it fills.
extern const void* const* pr_call_labels;

// The loop's entry, in the same instance, that counts a compiled
// function's calls toward its heat before the entry of its kind, in builds
// that compile hot functions (exec/pr_jit.h); null otherwise.
extern const void* pr_call_heat_label;

// Sets [d]'s labels from pr_call_labels (which is set): its kind's entry
// (for a compiled function that may still be compiled, the heat count's
// entry), and for a described function its restore class's restore.
void PR_LabelDescriptor(PR_CallDescriptor& d);

// The descriptor of function [i] of the loaded program, filled first if
// it is not yet.
inline const PR_CallDescriptor* PR_CallDescriptorOf(int32_t i) {
    if (progs.calls[i].kind == CALL_UNDESCRIBED) PR_DescribeFunction(i);
    return progs.calls + i;
}
