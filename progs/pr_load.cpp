// progs/pr_load.cpp: PR_LoadProgs, which turns a program file into the live
// ProgramImage and refuses a file the engine could not run safely.
//
// Loading has five jobs: take the file's records as they are (they are in
// the host's byte order, stated once below), check the header, check the
// sections (inside the file, and no overlap the engine could write across),
// check the records, and derive the facts the engine keeps beside the image.
// PR_LoadProgsFromBuffer calls the steps in the order of their refusals:
// first those whose messages and order are fixed (version, layout, saved
// field definitions, statements), then this loader's own checks of what the
// engine trusts. Each section is checked just before its records are first
// read, so the section and record steps take turns.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "exec/pr_jit.h"
#include "host/host.h"
#include "progs/pr_calls.h"
#include "progs/pr_strings.h"
#include "progs/progs.h"

// The file's records are little-endian and the loader and the engine read
// them in place; a host of the other byte order would need every record
// converted, so it does not build.
static_assert(std::endian::native == std::endian::little, "program files are read in place: little-endian hosts only");

ProgramImage progs;
PR_LoadOptions pr_load_options;

namespace {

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

// Refuses a field definition with the saved-global flag, which only global
// definitions may carry.
void CheckFieldDefinitionFlags() {
    for (int32_t i = 0; i < progs.header->fielddef_count; i++)
        if (progs.pr_fielddefs[i].type & DEF_SAVEGLOBAL)
            FatalError("PR_LoadProgs: pr_fielddefs[i].type & DEF_SAVEGLOBAL");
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
// global word any operand reaches, plus one. A statement of an unknown
// opcode is refused here, or, as pr_load_options says, kept or left for
// [*unknown] (the first one's index, -1 for none).
int64_t CheckStatements(int32_t* unknown) {
    const ProgsHeader& h = *progs.header;
    const uint32_t globals = static_cast<uint32_t>(h.global_count);
    int64_t reach = 0;
    for (int32_t s = 0; s < h.statement_count; s++) {
        const Statement& st = progs.statements[s];
        if (st.op >= OP_COUNT) {
            if (pr_load_options.keep_unknown_opcodes) continue;
            if (!pr_load_options.refuse_unknown_opcode)
                FatalError("PR_LoadProgs: unknown opcode %d at statement %d\n", st.op, s);
            if (*unknown < 0) *unknown = s;
            continue;
        }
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

// Refuses a function record that names a text outside the string region
// or, for a compiled function, whose entry, frame or parameters leave the
// tables the engine would use them in.
void CheckFunctions() {
    const ProgsHeader& h = *progs.header;
    for (int32_t i = 0; i < h.function_count; i++) {
        const FunctionRecord& f = progs.functions[i];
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

// The step that sets the views of the header: the image takes the buffer;
// the header words lie in the buffer even for a short file, whose slack
// behind the data is zero.
void ViewHeader(uint8_t* buffer, uint32_t size) {
    memset(&progs, 0, sizeof progs);
    progs.buffer = buffer;
    progs.file_size = size;
    progs.header = reinterpret_cast<ProgsHeader*>(buffer);  // malloc's alignment serves
}

// The header step: the version and the layout check value, whose messages
// and order are fixed, then the file's length.
void CheckHeader() {
    const ProgsHeader& h = *progs.header;
    if (h.version != PROGS_VERSION)
        FatalError("progs.dat has wrong version number (%i should be %i)", h.version, PROGS_VERSION);
    if (h.vars_check != SYSTEM_VARS_CRC && !pr_load_options.any_check_value)
        FatalError("progs.dat system vars have been modified, progdefs is out of date");
    if (progs.file_size < sizeof(ProgsHeader))
        FatalError("PR_LoadProgs: file is shorter than its header (%u bytes)", progs.file_size);
}

// A record step on the header's record size: the pool of 256 records must
// stay below 2 GiB. Sets the record and pool sizes.
void CheckEntityRecordSize() {
    const int32_t words = progs.header->entity_field_words;
    if (words < 0 || words > (0x7FFFFFFF / 256 - 4) / 4)
        FatalError("PR_LoadProgs: entity_field_words %d is out of range", words);
    progs.edict_size = words * 4 + 4;
    progs.edict_area_bytes = progs.edict_size * 256;
}

// The section step for the string block, which has no count of its own:
// its start lies in the file and its texts reach to the file's end and the
// zero byte behind it. Sets the string region.
void CheckStringBlock() {
    const ProgsHeader& h = *progs.header;
    if (h.strings_offset < 0 || static_cast<uint32_t>(h.strings_offset) > progs.file_size)
        FatalError("PR_LoadProgs: the string block lies outside the file (offset %d)", h.strings_offset);
    progs.strings = reinterpret_cast<char*>(progs.buffer + h.strings_offset);
    uint32_t region = progs.file_size - static_cast<uint32_t>(h.strings_offset) + 1;
    progs.string_region_size = region < static_cast<uint32_t>(PR_RUNTIME_REF_BASE) ? region : PR_RUNTIME_REF_BASE;
}

// A section step on the global store: it holds at least the system's words.
void CheckStoreSize() {
    const int32_t words = progs.header->global_count;
    if (words < GLOBAL_SYSTEM_WORDS)
        FatalError("PR_LoadProgs: the global store has %d words, fewer than the %d system words", words,
                   GLOBAL_SYSTEM_WORDS);
}

// The byte ranges of the checked tables, as the overlap step needs them.
struct Tables {
    Span statements, functions, globaldefs, fielddefs;
};

// The overlap step. The program writes its global store in place, the
// spare words its operands reach included ([reach] words in all, if more
// than the store's own), and the engine writes profile counts into the
// function table: neither may reach a table that was checked.
void CheckOverlaps(const Tables& t, int64_t reach) {
    const ProgsHeader& h = *progs.header;
    int64_t store_words = std::max<int64_t>(h.global_count, reach);
    Span store = {h.globals_offset, h.globals_offset + 4 * store_words};
    const struct {
        Span span;
        const char* name;
    } tables[] = {{t.statements, "statements"},
                  {t.functions, "functions"},
                  {t.globaldefs, "global definitions"},
                  {t.fielddefs, "field definitions"},
                  {{0, static_cast<int64_t>(sizeof(ProgsHeader))}, "header"}};
    for (const auto& table : tables)
        if (Overlaps(store, table.span)) FatalError("PR_LoadProgs: the global store overlaps the %s", table.name);
    for (const auto& table : tables)  // every table but the functions themselves (tables[1])
        if (&table != &tables[1] && Overlaps(t.functions, table.span))
            FatalError("PR_LoadProgs: the functions overlap the %s", table.name);
}

// The last step, once every check has passed: the facts the engine keeps
// in the image beside the file's own tables, a call descriptor for each
// function (the image owns the table; each descriptor is marked unfilled
// here and filled from its checked record at the function's first call)
// and whether running past the last statement needs a guard.
void DeriveEngineFacts() {
    const ProgsHeader& h = *progs.header;
    PR_CallDescriptor* calls =  // the count is not negative: checked; one byte more, so never malloc(0)
        static_cast<PR_CallDescriptor*>(malloc(static_cast<size_t>(h.function_count) * sizeof(PR_CallDescriptor) + 1));
    if (!calls) FatalError("PR_LoadProgs: out of memory for %d functions", h.function_count);
    for (int32_t i = 0; i < h.function_count; i++) calls[i].kind = CALL_UNDESCRIBED;
    progs.calls = calls;
    if (h.statement_count > 0) {
        uint16_t last = progs.statements[h.statement_count - 1].op;  // unknown only when the options keep it
        progs.last_statement_falls_through = last >= OP_COUNT || !(pr_opcode_info[last].flags & OPF_ENDS);
    }
    // Kept unknown statements run in the guarded instance of the loop, which
    // tests each op: one may follow a CALL, whose return jumps by the op.
    if (pr_load_options.keep_unknown_opcodes)
        for (int32_t s = 0; s < h.statement_count; s++)
            if (progs.statements[s].op >= OP_COUNT) progs.last_statement_falls_through = true;
}

}  // namespace

void PR_LoadProgs(const char* path) {
    uint8_t* buffer = LoadWholeFile(path);
    if (!buffer) FatalError("PR_LoadProgs: couldn't load %s", path);
    PR_LoadProgsFromBuffer(buffer, loaded_file_size);
}

// The steps in the order of the loader's refusals, each marked with its
// job; each view of a table is set once its section is known to lie in
// the file.
void PR_LoadProgsFromBuffer(uint8_t* buffer, uint32_t size) {
    ViewHeader(buffer, size);                                                // records in place
    const ProgsHeader& h = *progs.header;
    CheckHeader();                                                           // header

    // The refusals whose messages and order are fixed.
    Tables t;
    t.fielddefs = CheckSection(SECTION_FIELDDEFS);                           // section
    progs.pr_fielddefs = reinterpret_cast<Definition*>(buffer + h.fielddefs_offset);
    CheckFieldDefinitionFlags();                                             // records
    t.statements = CheckSection(SECTION_STATEMENTS);                         // section
    progs.statements = reinterpret_cast<Statement*>(buffer + h.statements_offset);
    int32_t unknown = -1;
    const int64_t reach = CheckStatements(&unknown);                         // records

    // The loader's own checks of what the engine trusts.
    CheckEntityRecordSize();                                                 // records
    t.functions = CheckSection(SECTION_FUNCTIONS);                           // sections
    t.globaldefs = CheckSection(SECTION_GLOBALDEFS);
    CheckSection(SECTION_GLOBALS);
    CheckStringBlock();
    progs.functions = reinterpret_cast<FunctionRecord*>(buffer + h.functions_offset);
    progs.pr_globaldefs = reinterpret_cast<Definition*>(buffer + h.globaldefs_offset);
    progs.globals = reinterpret_cast<PR_Word*>(buffer + h.globals_offset);
    CheckStoreSize();
    CheckOverlaps(t, reach);                                                 // overlaps
    CheckFunctions();                                                        // records
    CheckDefinitions("global", progs.pr_globaldefs, h.globaldef_count, h.global_count, "global store");
    CheckDefinitions("field", progs.pr_fielddefs, h.fielddef_count, h.entity_field_words, "entity record");
    if (unknown >= 0) {
        pr_load_options.refuse_unknown_opcode(unknown, progs.statements[unknown].op);
        FatalError("PR_LoadProgs: unknown opcode %d at statement %d\n", progs.statements[unknown].op, unknown);
    }

    DeriveEngineFacts();                                                     // facts
}

void PR_ResetProgram() {
    free(progs.buffer);
    free(progs.calls);
    free(progs.handlers);
    PR_JitReset();
    memset(&progs, 0, sizeof progs);
}
