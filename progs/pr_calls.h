// progs/pr_calls.h: the call descriptors, one per function, which the
// engine fills from each checked function record at its first use; the
// loader marks each one unfilled.
#pragma once

#include "progs/progs.h"

static_assert(PR_BUILTIN_COUNT <= 65536, "a builtin number fits the descriptor's 16 bits");

// Fills the descriptor of function [i] of the loaded program from its
// checked record.
void PR_DescribeFunction(int32_t i);

// The descriptor of function [i] of the loaded program, filled first if
// it is not yet.
inline const PR_CallDescriptor* PR_CallDescriptorOf(int32_t i) {
    if (progs.calls[i].kind == CALL_UNDESCRIBED) PR_DescribeFunction(i);
    return progs.calls + i;
}
