// exec/pr_check.h: the debug builds' re-check, at the start of every
// statement, of what the loader checked once for the loop.
#pragma once

#include <cstdint>

// What is wrong with statement [s] of the live program by the loader's
// rules, or null when nothing is: an operand outside the global store by
// its role in the opcode table, a branch target outside the statement
// table, a statement outside the table. The text names the first fault and
// lives until the next call. An op outside the table is left to the loop,
// which reports it as a run-time error.
const char* PR_StatementFault(int32_t s);
