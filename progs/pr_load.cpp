// progs/pr_load.cpp: PR_LoadProgs, which turns a program file into the live
// ProgramImage and refuses a file the engine could not run safely.
//
// The checks run in a fixed order: first the refusals whose messages and
// order are fixed (version, layout, saved field definitions, statements),
// then this loader's own checks of what the engine trusts (sections inside
// the file, function records, definitions, a global store that cannot
// overwrite a checked table). Each section is tested against the file's
// size just before it is first read.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "progs/pr_calls.h"
#include "progs/pr_strings.h"
#include "progs/progs.h"

ProgramImage progs;

namespace {

// Little-endian to host order; the identity on this host.
inline int32_t LittleLong(int32_t v) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(v)));
#else
    return v;
#endif
}
inline uint16_t LittleShort(uint16_t v) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return __builtin_bswap16(v);
#else
    return v;
#endif
}

struct Span {
    int64_t begin, end;  // byte range in the buffer
};

// Refuses the section [id] when its count is negative or its bytes leave the file.
Span CheckSection(PR_SectionId id) {
    const PR_SectionInfo& section = pr_sections[id];
    const int32_t* words = reinterpret_cast<const int32_t*>(progs.header);
    const char* what = section.title;
    int32_t offset = words[section.offset_word], count = words[section.count_word];
    int64_t record_bytes = section.record_bytes;
    if (count < 0) FatalError("PR_LoadProgs: %s has a negative count (%d)", what, count);
    int64_t end = static_cast<int64_t>(offset) + count * record_bytes;
    if (offset < 0 || end > progs.file_size)
        FatalError("PR_LoadProgs: %s lie outside the file (offset %d, %d bytes)", what, offset,
                   static_cast<int>(count * record_bytes));
    return {offset, end};
}

bool Overlaps(Span x, Span y) { return x.begin < y.end && y.begin < x.end && x.begin < x.end && y.begin < y.end; }

// True when [ref] names a text of the file's string region.
bool InStringRegion(int32_t ref) { return static_cast<uint32_t>(ref) < progs.string_region_size; }

// Converts the field definitions and refuses a saved one; returns their bytes.
Span ConvertAndCheckFieldDefs() {
    const ProgsHeader& h = *progs.header;
    Span span = CheckSection(SECTION_FIELDDEFS);
    progs.pr_fielddefs = reinterpret_cast<Definition*>(progs.buffer + h.fielddefs_offset);
    for (int32_t i = 0; i < h.fielddef_count; i++) {
        Definition& d = progs.pr_fielddefs[i];
        d.type = LittleShort(d.type);
        d.offset = LittleShort(d.offset);
        d.name = LittleLong(d.name);
        if (d.type & DEF_SAVEGLOBAL) FatalError("PR_LoadProgs: pr_fielddefs[i].type & DEF_SAVEGLOBAL");
    }
    return span;
}

// True when the branch from statement [s] by the signed offset [raw] stays in the table.
bool BranchInTable(int32_t s, uint16_t raw, int32_t count) {
    int32_t target = s + static_cast<int16_t>(raw);
    return target >= 0 && target < count;
}

// Refuses statement [s], whose op [op] has an operand out of bounds.
[[noreturn]] void RefuseOperand(int32_t s, uint16_t op) {
    if (op == OP_IF || op == OP_IFNOT) FatalError("PR_LoadProgs: out of bounds IF/IFNOT (statement %d)\n", s);
    if (op == OP_GOTO) FatalError("PR_LoadProgs: out of bounds GOTO (statement %d)\n", s);
    FatalError("PR_LoadProgs: out of bounds global index (statement %d)\n", s);
}

// Checks every statement by its opcode's operand roles; returns the highest
// global word any operand reaches, plus one.
int64_t CheckStatements() {
    const ProgsHeader& h = *progs.header;
    const uint32_t globals = static_cast<uint32_t>(h.global_count);
    int64_t reach = 0;
    for (int32_t s = 0; s < h.statement_count; s++) {
        const Statement& st = progs.statements[s];
        if (st.op >= OP_COUNT) FatalError("PR_LoadProgs: unknown opcode %d at statement %d\n", st.op, s);
        const PR_OpcodeInfo& info = pr_opcode_info[st.op];
        const uint16_t operand[3] = {st.a, st.b, st.c};
        for (int k = 0; k < 3; k++) {
            switch (info.role[k]) {
            case ROLE_N:
                break;
            case ROLE_J:
                if (!BranchInTable(s, operand[k], h.statement_count)) RefuseOperand(s, st.op);
                break;
            case ROLE_W:
            case ROLE_V:
                if (operand[k] >= globals) RefuseOperand(s, st.op);
                reach = std::max<int64_t>(reach, operand[k] + (info.role[k] == ROLE_V ? 3 : 1));
                break;
            }
        }
    }
    return reach;
}

// Checks the records of compiled functions and marks the engine's call
// descriptor of every function as not yet filled.
void CheckFunctions() {
    const ProgsHeader& h = *progs.header;
    PR_CallDescriptor* calls = PR_CallDescriptorTable(static_cast<uint32_t>(h.function_count));  // not negative: checked
    for (int32_t i = 0; i < h.function_count; i++) {
        FunctionRecord& f = progs.functions[i];
        calls[i].kind = CALL_UNDESCRIBED;
        if (!InStringRegion(f.name) || !InStringRegion(f.source_file))
            FatalError("PR_LoadProgs: function %d names a text outside the string block", i);
        if (f.entry_statement < 0 || i == 0) continue;  // builtins and the null function never enter
        if (f.entry_statement >= h.statement_count)
            FatalError("PR_LoadProgs: function %d starts outside the statement table (statement %d)", i,
                       f.entry_statement);
        if (f.frame_start < 0 || f.frame_words < 0 ||
            static_cast<int64_t>(f.frame_start) + f.frame_words > h.global_count)
            FatalError("PR_LoadProgs: function %d has its frame outside the global store", i);
        if (f.param_count > 8) FatalError("PR_LoadProgs: function %d has %d parameters, more than 8", i, f.param_count);
        int64_t packed = 0;
        for (int32_t p = 0; p < f.param_count; p++) {
            if (GLOBAL_PARM(p) + f.param_words[p] > h.global_count)
                FatalError("PR_LoadProgs: function %d has parameter %d outside the global store", i, p);
            packed += f.param_words[p];
        }
        if (packed > f.frame_words)
            FatalError("PR_LoadProgs: function %d has parameters outside its frame", i);
    }
    progs.calls = calls;
}

// Refuses a definition whose name lies outside the string region or whose
// value words lie outside the [words] words of [place].
void CheckDefinitions(const char* what, const Definition* defs, int32_t count, int32_t words, const char* place) {
    for (int32_t i = 0; i < count; i++) {
        const Definition& d = defs[i];
        if (!InStringRegion(d.name))
            FatalError("PR_LoadProgs: %s definition %d names a text outside the string block", what, i);
        if (static_cast<int64_t>(d.offset) + PR_TypeWords(d.type) > words)
            FatalError("PR_LoadProgs: %s definition %d lies outside the %s", what, i, place);
    }
}

}  // namespace

void PR_LoadProgs(const char* path) {
    uint8_t* buffer = LoadWholeFile(path);
    if (!buffer) FatalError("PR_LoadProgs: couldn't load %s", path);
    PR_LoadProgsFromBuffer(buffer, loaded_file_size);
}

void PR_LoadProgsFromBuffer(uint8_t* buffer, uint32_t size) {
    memset(&progs, 0, sizeof progs);
    progs.buffer = buffer;
    progs.file_size = size;
    progs.header = reinterpret_cast<ProgsHeader*>(buffer);
    ProgsHeader& h = *progs.header;

    // The header words lie in the buffer even for a short file: the slack behind it is zero.
    int32_t* words = reinterpret_cast<int32_t*>(buffer);  // malloc's alignment serves
    for (int i = 0; i < PROGS_HEADER_WORDS; i++) words[i] = LittleLong(words[i]);

    if (h.version != PROGS_VERSION)
        FatalError("progs.dat has wrong version number (%i should be %i)", h.version, PROGS_VERSION);
    if (h.vars_check != SYSTEM_VARS_CRC) FatalError("progs.dat system vars have been modified, progdefs is out of date");
    if (progs.file_size < sizeof(ProgsHeader))
        FatalError("PR_LoadProgs: file is shorter than its header (%u bytes)", progs.file_size);

    // Each view is set once its section is known to lie in the file.
    // On this little-endian host the table conversions leave every byte as
    // it is; the field definitions are still visited for the saved-global test.
    Span fielddefs = ConvertAndCheckFieldDefs();
    Span statements = CheckSection(SECTION_STATEMENTS);
    progs.statements = reinterpret_cast<Statement*>(buffer + h.statements_offset);
    for (int32_t s = 0; s < h.statement_count; s++) {
        Statement& st = progs.statements[s];
        st.op = LittleShort(st.op);
        st.a = LittleShort(st.a);
        st.b = LittleShort(st.b);
        st.c = LittleShort(st.c);
    }
    int64_t reach = CheckStatements();

    // The engine's own checks.
    if (h.entity_field_words < 0 || h.entity_field_words > (0x7FFFFFFF / 256 - 4) / 4)
        FatalError("PR_LoadProgs: entity_field_words %d is out of range", h.entity_field_words);
    progs.edict_size = h.entity_field_words * 4 + 4;
    progs.edict_area_bytes = progs.edict_size * 256;
    Span functions = CheckSection(SECTION_FUNCTIONS);
    Span globaldefs = CheckSection(SECTION_GLOBALDEFS);
    CheckSection(SECTION_GLOBALS);
    if (h.strings_offset < 0 || static_cast<uint32_t>(h.strings_offset) > progs.file_size)
        FatalError("PR_LoadProgs: the string block lies outside the file (offset %d)", h.strings_offset);
    progs.functions = reinterpret_cast<FunctionRecord*>(buffer + h.functions_offset);
    progs.pr_globaldefs = reinterpret_cast<Definition*>(buffer + h.globaldefs_offset);
    progs.strings = reinterpret_cast<char*>(buffer + h.strings_offset);
    progs.globals = reinterpret_cast<PR_Word*>(buffer + h.globals_offset);
    if (h.global_count < GLOBAL_SYSTEM_WORDS)
        FatalError("PR_LoadProgs: the global store has %d words, fewer than the %d system words", h.global_count,
                   GLOBAL_SYSTEM_WORDS);

    uint32_t region = progs.file_size - static_cast<uint32_t>(h.strings_offset) + 1;
    progs.string_region_size = region < static_cast<uint32_t>(PR_RUNTIME_REF_BASE) ? region : PR_RUNTIME_REF_BASE;

    // The program writes its global store in place, spare words included:
    // it must not reach a table that was checked above.
    int64_t store_words = std::max<int64_t>(h.global_count, reach);
    Span store = {h.globals_offset, h.globals_offset + 4 * store_words};
    const struct {
        Span span;
        const char* name;
    } tables[] = {{statements, "statements"},
                  {functions, "functions"},
                  {globaldefs, "global definitions"},
                  {fielddefs, "field definitions"},
                  {{0, static_cast<int64_t>(sizeof(ProgsHeader))}, "header"}};
    for (const auto& t : tables)
        if (Overlaps(store, t.span)) FatalError("PR_LoadProgs: the global store overlaps the %s", t.name);

    // The engine writes profile counts into the function table.
    for (const auto& t : tables)  // every table but the functions themselves (tables[1])
        if (&t != &tables[1] && Overlaps(functions, t.span))
            FatalError("PR_LoadProgs: the functions overlap the %s", t.name);

    CheckFunctions();
    CheckDefinitions("global", progs.pr_globaldefs, h.globaldef_count, h.global_count, "global store");
    CheckDefinitions("field", progs.pr_fielddefs, h.fielddef_count, h.entity_field_words, "entity record");

    if (h.statement_count > 0) {
        uint16_t last = progs.statements[h.statement_count - 1].op;
        progs.last_statement_falls_through = !(last == OP_DONE || last == OP_RETURN || last == OP_GOTO);
    }
}
