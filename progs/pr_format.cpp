// progs/pr_format.cpp: the constant tables of the program format: sections,
// type sizes and the opcode table expanded from pr_opcodes.def.
#include "progs/pr_format.h"

#include <cstddef>

#include "progs/progdefs.h"

constexpr int HeaderWord(size_t byte_offset) { return static_cast<int>(byte_offset / 4); }

const PR_SectionInfo pr_sections[SECTION_COUNT] = {
    {"strings", "strings", HeaderWord(offsetof(ProgsHeader, strings_offset)),
     HeaderWord(offsetof(ProgsHeader, strings_size)), 1},
    {"statements", "statements", HeaderWord(offsetof(ProgsHeader, statements_offset)),
     HeaderWord(offsetof(ProgsHeader, statement_count)), sizeof(Statement)},
    {"functions", "functions", HeaderWord(offsetof(ProgsHeader, functions_offset)),
     HeaderWord(offsetof(ProgsHeader, function_count)), sizeof(FunctionRecord)},
    {"globaldefs", "global definitions", HeaderWord(offsetof(ProgsHeader, globaldefs_offset)),
     HeaderWord(offsetof(ProgsHeader, globaldef_count)), sizeof(Definition)},
    {"fielddefs", "field definitions", HeaderWord(offsetof(ProgsHeader, fielddefs_offset)),
     HeaderWord(offsetof(ProgsHeader, fielddef_count)), sizeof(Definition)},
    {"globals", "globals", HeaderWord(offsetof(ProgsHeader, globals_offset)),
     HeaderWord(offsetof(ProgsHeader, global_count)), 4},
};

void PR_DefaultHeader(int32_t header[PROGS_HEADER_WORDS], const int64_t offset[SECTION_COUNT],
                      const int64_t count[SECTION_COUNT], int32_t entity_field_words) {
    for (int w = 0; w < PROGS_HEADER_WORDS; w++) header[w] = 0;
    header[HeaderWord(offsetof(ProgsHeader, version))] = PROGS_VERSION;
    header[HeaderWord(offsetof(ProgsHeader, vars_check))] = SYSTEM_VARS_CRC;
    for (int s = 0; s < SECTION_COUNT; s++) {
        header[pr_sections[s].offset_word] = static_cast<int32_t>(offset[s]);
        header[pr_sections[s].count_word] = static_cast<int32_t>(count[s]);
    }
    header[HeaderWord(offsetof(ProgsHeader, entity_field_words))] = entity_field_words;
}

const int type_words[PR_TYPE_COUNT] = {1, 1, 1, 3, 1, 1, 1, 1};

namespace {

// The number on each OPCODE line, in the order of the lines.
constexpr uint16_t kOpcodeNumbers[] = {
#define OPCODE(num, name, printed, a, b, c, flags) num,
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

// The roles and flags of one OPCODE line.
struct OpcodeShape {
    PR_OperandRole a, b, c;
    unsigned flags;
};
constexpr OpcodeShape kOpcodeShapes[] = {
#define OPCODE(num, name, printed, a, b, c, flags) {ROLE_##a, ROLE_##b, ROLE_##c, flags},
#include "pr_opcodes.def"
#undef OPCODE
};

// True when every line's flags fit its roles: a written or optional
// operand is one the opcode has, a call's a is one word, a return's value
// is a, and a return ends the flow.
constexpr bool FlagsFitRoles() {
    for (const OpcodeShape& s : kOpcodeShapes) {
        if ((s.flags & OPF_WRITES_B) && s.b == ROLE_N) return false;
        if ((s.flags & OPF_WRITES_C) && s.c == ROLE_N) return false;
        if ((s.flags & (OPF_OPTIONAL_A | OPF_RETURNS)) && s.a == ROLE_N) return false;
        if ((s.flags & OPF_CALL) && s.a != ROLE_W) return false;
        if ((s.flags & OPF_RETURNS) && !(s.flags & OPF_ENDS)) return false;
    }
    return true;
}
static_assert(FlagsFitRoles(), "pr_opcodes.def: a flag names an operand the opcode does not have");

}  // namespace

const PR_OpcodeInfo pr_opcode_info[OP_COUNT] = {
#define OPCODE(num, name, printed, a, b, c, flags) \
    {#name, printed, {ROLE_##a, ROLE_##b, ROLE_##c}, static_cast<uint8_t>(flags)},
#include "pr_opcodes.def"
#undef OPCODE
};
