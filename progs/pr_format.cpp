// progs/pr_format.cpp: the constant tables of the program format: type sizes
// and the opcode table expanded from pr_opcodes.def.
#include "progs/pr_format.h"

const int type_words[PR_TYPE_COUNT] = {1, 1, 1, 3, 1, 1, 1, 1};

const PR_OpcodeInfo pr_opcode_info[OP_COUNT] = {
#define OPCODE(num, name, printed, a, b, c) {#name, printed, {ROLE_##a, ROLE_##b, ROLE_##c}},
#include "pr_opcodes.def"
#undef OPCODE
};
