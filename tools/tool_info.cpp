// tools/tool_info.cpp: progstool info, which loads and checks a program file
// exactly as the interpreter does and prints its layout.
#include <cstdio>
#include <cstring>
#include <vector>

#include "entity/edict.h"
#include "exec/exec.h"
#include "host/host.h"
#include "progs/progs.h"
#include "tools/tool.h"
#include "tools/tool_input.h"

namespace {

void Usage() {
    printf("usage: progstool info PROGRAM\n\n"
           "Loads and checks PROGRAM as progsvm does and prints its header,\n"
           "the offset and size of each section and the table counts, then \"ok\".\n"
           "A refused file prints the header as it was read, each value the loader\n"
           "cannot take marked with what it expects, then the loader's Error: line,\n"
           "and exits with status 1; a file that cannot be read is named on\n"
           "standard error, status 1.\n");
}

// The header words of [file], [size] bytes followed by the load slack, as
// they were read: the fixed values, the record size and each section's
// place. A value that the loader refuses, or that reaches outside the file,
// is marked; a file that the loader takes prints no mark.
void PrintHeader(const char* path, const uint8_t* file, uint32_t size) {
    ProgsHeader h;
    int32_t words[sizeof h / 4];
    memcpy(&h, file, sizeof h);  // the slack behind a short file reads as zero
    memcpy(words, file, sizeof words);
    printf("file                %s (%u bytes)", path, size);
    if (size < sizeof h) printf(", shorter than the %zu-byte header", sizeof h);
    printf("\n");
    printf("version             %d", h.version);
    if (h.version != PROGS_VERSION) printf(" (%d expected)", PROGS_VERSION);
    printf("\n");
    printf("vars_check          %d", h.vars_check);
    if (h.vars_check != SYSTEM_VARS_CRC) printf(" (%d expected)", SYSTEM_VARS_CRC);
    printf("\n");
    const int64_t edict_size = int64_t{h.entity_field_words} * 4 + 4;
    const int64_t pool = edict_size * MAX_EDICTS;
    if (h.entity_field_words < 0 || pool > 0x7FFFFFFF)
        printf("entity_field_words  %d (out of range: 0 to %d)\n", h.entity_field_words,
               static_cast<int>((0x7FFFFFFF / MAX_EDICTS - 4) / 4));
    else
        printf("entity_field_words  %d (edict_size %lld, pool %lld bytes)\n", h.entity_field_words,
               static_cast<long long>(edict_size), static_cast<long long>(pool));
    printf("\n%-20s %10s %8s %10s\n", "section", "offset", "count", "bytes");
    // In the order of the header's words.
    static const PR_SectionId order[] = {SECTION_STATEMENTS, SECTION_GLOBALDEFS, SECTION_FIELDDEFS,
                                         SECTION_FUNCTIONS,  SECTION_STRINGS,    SECTION_GLOBALS};
    for (PR_SectionId id : order) {
        const PR_SectionInfo& s = pr_sections[id];
        int32_t offset = words[s.offset_word], count = words[s.count_word];
        int64_t bytes = int64_t{count} * s.record_bytes;
        printf("%-20s %10d %8d %10lld", s.title, offset, count, static_cast<long long>(bytes));
        if (id == SECTION_STRINGS) {  // the texts reach to the file's end, whatever the count says
            if (offset < 0 || static_cast<uint32_t>(offset) > size) printf("  (outside the file)");
        } else if (count < 0) {
            printf("  (a negative count)");
        } else if (offset < 0 || offset + bytes > size) {
            printf("  (outside the file)");
        }
        printf("\n");
    }
}

// Prints the tables' counts and the start function of the loaded program.
void PrintTables() {
    const ProgsHeader& h = *progs.header;
    int builtins = 0;
    for (int32_t i = 0; i < h.function_count; i++)
        if (progs.functions[i].entry_statement < 0) builtins++;
    printf("\nfunctions           %d (%d builtin)\n", h.function_count, builtins);
    printf("start function      %d\n", progs.globals[GLOBAL_MAIN_FUNCTION].i);
    printf("ok\n");
}

// The line behind the refusal of a file whose only fault is its check value.
void StampHint(const PR_HookInfo&) {
    printf("only the check value differs: progstool stamp adopts the file when its fixed words check out\n");
}

}  // namespace

int TOOL_Info(int argc, char** argv) {
    std::vector<char*> words;
    int status = TOOL_ParseOptions("info", argc, argv, {}, true, &words);
    if (status == TOOL_HELP) {
        Usage();
        return 0;
    }
    if (status) return status;
    if (words.empty()) return TOOL_MissingOperand("info", "PROGRAM");
    if (words.size() > 1) return TOOL_UsageError("info", "unexpected argument '%s'", words[1]);
    const char* path = words[0];
    // The header is printed before the load, so that a refused file shows
    // what was read before the loader's Error: line.
    const std::vector<uint8_t>& image = TOOL_ReadProgram("info", path);
    const uint32_t size = static_cast<uint32_t>(image.size() - LOAD_SLACK_BYTES);
    PrintHeader(path, image.data(), size);
    TOOL_PrepareLoad("info", path);
    // A file of another check value is checked for every other refusal
    // first: one refused only for it gets the loader's line and a hint.
    const ProgsHeader* h = reinterpret_cast<const ProgsHeader*>(image.data());
    const bool other_check = h->version == PROGS_VERSION && h->vars_check != SYSTEM_VARS_CRC;
    pr_load_options.any_check_value = other_check;
    PR_LoadProgsFromBuffer(const_cast<uint8_t*>(image.data()), size);
    if (other_check) {
        PR_AddHook(StampHint, PR_HOOK_FATAL);
        FatalError("progs.dat system vars have been modified, progdefs is out of date");
    }
    PrintTables();
    return 0;
}

void TOOL_PrintInfo(const char* path) {
    PrintHeader(path, progs.buffer, progs.file_size);
    PrintTables();
}
