// progs/pr_format.h: the records of the program file, the value types and
// the opcode enumeration. Records are packed: file sections need not be aligned.
#pragma once

#include <cstdint>

// One 32-bit word of the global store or of an entity record.
union __attribute__((packed)) PR_Word {
    float f;     // a float, or one component of a vector
    int32_t i;   // a reference: string, entity, field, function or pointer
    uint32_t u;  // the raw bits
};

struct __attribute__((packed)) ProgsHeader {
    int32_t version;             // PROGS_VERSION
    int32_t vars_check;          // SYSTEM_VARS_CRC
    int32_t statements_offset;   // byte offset of the statement table
    int32_t statement_count;
    int32_t globaldefs_offset;   // byte offset of pr_globaldefs
    int32_t globaldef_count;
    int32_t fielddefs_offset;    // byte offset of pr_fielddefs
    int32_t fielddef_count;
    int32_t functions_offset;    // byte offset of the function table
    int32_t function_count;
    int32_t strings_offset;      // byte offset of the string block
    int32_t strings_size;        // length of the string block; not read
    int32_t globals_offset;      // byte offset of the globals block
    int32_t global_count;        // words in the globals block
    int32_t entity_field_words;  // field words of every entity record
};
constexpr int PROGS_HEADER_WORDS = 15;
static_assert(sizeof(ProgsHeader) == 60);

// The six sections of a program file, in the order compilers lay them out.
enum PR_SectionId {
    SECTION_STRINGS,
    SECTION_STATEMENTS,
    SECTION_FUNCTIONS,
    SECTION_GLOBALDEFS,
    SECTION_FIELDDEFS,
    SECTION_GLOBALS,
    SECTION_COUNT,
};

struct PR_SectionInfo {
    const char* name;   // one word, as the text form writes it: "globaldefs"
    const char* title;  // as messages and reports say it: "global definitions"
    int offset_word;    // header word of the section's byte offset
    int count_word;     // header word of its record count (strings: bytes)
    int record_bytes;   // bytes of one record
};
extern const PR_SectionInfo pr_sections[SECTION_COUNT];

// The largest program file: every offset and count is a signed 32-bit word.
constexpr int64_t PROGS_MAX_FILE_BYTES = 0x7FFFFFFF;

// Fills [header] as a compiler writes it: the version and check value, each
// section's [offset] and [count] (records; strings: bytes) and
// [entity_field_words].
void PR_DefaultHeader(int32_t header[PROGS_HEADER_WORDS], const int64_t offset[SECTION_COUNT],
                      const int64_t count[SECTION_COUNT], int32_t entity_field_words);

struct __attribute__((packed)) Statement {
    uint16_t op;  // opcode, 0..65
    uint16_t a;   // global index; for GOTO a signed branch offset
    uint16_t b;   // global index; for IF and IFNOT a signed branch offset
    uint16_t c;   // global index
};
static_assert(sizeof(Statement) == 8);

constexpr uint16_t DEF_SAVEGLOBAL = 0x8000;  // the globals writer saves this global
constexpr uint16_t DEF_TYPE_MASK = 0x7FFF;

struct __attribute__((packed)) Definition {
    uint16_t type;    // value type, with DEF_SAVEGLOBAL in bit 15
    uint16_t offset;  // first global word, or the field reference
    int32_t name;     // string reference of the name
};
static_assert(sizeof(Definition) == 8);

struct __attribute__((packed)) FunctionRecord {
    int32_t entry_statement;  // first statement; -n is builtin number n
    int32_t frame_start;      // first global word of parameters and locals
    int32_t frame_words;      // words saved on entry, restored on return
    int32_t profile_count;    // statements charged to this function
    int32_t name;             // string reference of the name
    int32_t source_file;      // string reference of the source file name
    int32_t param_count;      // 0..8; builtins may carry a negative count
    uint8_t param_words[8];   // words of each parameter: 1, or 3 for a vector
};
static_assert(sizeof(FunctionRecord) == 36);

enum PR_Type : uint16_t {
    TYPE_VOID = 0,
    TYPE_STRING = 1,
    TYPE_FLOAT = 2,
    TYPE_VECTOR = 3,
    TYPE_ENTITY = 4,
    TYPE_FIELD = 5,
    TYPE_FUNCTION = 6,
    TYPE_POINTER = 7,
};
constexpr int PR_TYPE_COUNT = 8;
extern const int type_words[PR_TYPE_COUNT];

// Words a value of the type takes; a type outside 0..7 counts as one word.
inline int PR_TypeWords(unsigned type) {
    type &= DEF_TYPE_MASK;
    return type < PR_TYPE_COUNT ? type_words[type] : 1;
}

// Operand roles of the opcode table.
enum PR_OperandRole : uint8_t {
    ROLE_N,  // unused
    ROLE_W,  // one global word
    ROLE_V,  // three global words
    ROLE_J,  // signed 16-bit branch offset
};

// Facts of an opcode beyond its operands' roles: the flags column of the table.
enum PR_OpcodeFlag : uint8_t {
    OPF_NONE = 0,
    OPF_ENDS = 1 << 0,        // never goes on to the statement behind it
    OPF_RETURNS = 1 << 1,     // leaves the function with the value a
    OPF_OPTIONAL_A = 1 << 2,  // operand a may be left out: 0, no value
    OPF_CALL = 1 << 3,        // calls the function a
    OPF_WRITES_B = 1 << 4,    // writes the global words b names
    OPF_WRITES_C = 1 << 5,    // writes the global words c names
};

enum PR_Opcode : uint16_t {
#define OPCODE(num, name, printed, a, b, c, flags) OP_##name = num,
#include "pr_opcodes.def"
#undef OPCODE
    OP_COUNT
};
static_assert(OP_COUNT == 66);

struct PR_OpcodeInfo {
    const char* name;     // the enumerator's name without OP_, as "INDIRECT_F"
    const char* printed;  // the name traces and reports show, as "INDIRECT"
    PR_OperandRole role[3];
    uint8_t flags;        // PR_OpcodeFlag bits
};
extern const PR_OpcodeInfo pr_opcode_info[OP_COUNT];
