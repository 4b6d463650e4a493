// progs/pr_format.cpp: the constant tables of the program format: type sizes
// and the opcode table expanded from pr_opcodes.def.
#include "progs/pr_format.h"

#include <cstddef>

const int type_words[PR_TYPE_COUNT] = {1, 1, 1, 3, 1, 1, 1, 1};

namespace {

// The number on each OPCODE line, in the order of the lines.
constexpr uint16_t kOpcodeNumbers[] = {
#define OPCODE(num, name, printed, a, b, c) num,
#include "pr_opcodes.def"
#undef OPCODE
};

// True when line i of the table carries number i, for every line.
constexpr bool NumbersAreLinePositions() {
    for (size_t i = 0; i < sizeof kOpcodeNumbers / sizeof kOpcodeNumbers[0]; i++)
        if (kOpcodeNumbers[i] != i) return false;
    return true;
}

// pr_opcode_info and every table indexed by op are filled in line order: a
// line out of place, a gap or a number given twice would shift them all.
static_assert(NumbersAreLinePositions(), "pr_opcodes.def: each OPCODE line's number must be its position");
static_assert(sizeof kOpcodeNumbers / sizeof kOpcodeNumbers[0] == OP_COUNT);

}  // namespace

const PR_OpcodeInfo pr_opcode_info[OP_COUNT] = {
#define OPCODE(num, name, printed, a, b, c) {#name, printed, {ROLE_##a, ROLE_##b, ROLE_##c}},
#include "pr_opcodes.def"
#undef OPCODE
};
