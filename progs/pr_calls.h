// progs/pr_calls.h: the call descriptors, one per function, which the
// engine fills from each checked function record at its first use.
#pragma once

#include "builtins/builtins.h"
#include "progs/progs.h"

static_assert(builtin_count <= 65536, "a builtin number fits the descriptor's 16 bits");

// The descriptor table with room for [count] functions, kept from one load
// to the next and grown as needed.
PR_CallDescriptor* PR_CallDescriptorTable(uint32_t count);

// Fills the descriptor of function [i] of the loaded program from its
// checked record.
void PR_DescribeFunction(int32_t i);

// The descriptor of function [i] of the loaded program, filled first if
// it is not yet.
inline const PR_CallDescriptor* PR_CallDescriptorOf(int32_t i) {
    if (progs.calls[i].kind == CALL_UNDESCRIBED) PR_DescribeFunction(i);
    return progs.calls + i;
}
