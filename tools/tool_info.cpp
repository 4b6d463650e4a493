// tools/tool_info.cpp: progstool info, which loads and checks a program file
// exactly as the interpreter does and prints its layout.
#include <cstdio>
#include <cstring>

#include "progs/progs.h"
#include "tools/tool.h"
#include "tools/tool_input.h"

namespace {

void Usage() {
    printf("usage: progstool info PROGRAM\n\n"
           "Loads and checks PROGRAM as progsvm does and prints its header,\n"
           "the offset and size of each section and the table counts, then \"ok\".\n"
           "A refused file prints the loader's Error: line and exits with status 1;\n"
           "a file that cannot be read is named on standard error, status 1.\n");
}

}  // namespace

int TOOL_Info(int argc, char** argv) {
    if (TOOL_WantsHelp(argc, argv)) {
        Usage();
        return 0;
    }
    const char* path = nullptr;
    for (int i = 0; i < argc; i++) {
        if (TOOL_IsOption(argv[i])) return TOOL_UsageError("info", "unknown option '%s'", argv[i]);
        if (path) return TOOL_UsageError("info", "unexpected argument '%s'", argv[i]);
        path = argv[i];
    }
    if (!path) return TOOL_UsageError("info", "missing PROGRAM");
    TOOL_LoadProgram("info", path);
    TOOL_PrintInfo(path);
    return 0;
}

void TOOL_PrintInfo(const char* path) {
    const ProgsHeader& h = *progs.header;
    const int32_t* words = reinterpret_cast<const int32_t*>(progs.header);
    printf("file                %s (%u bytes)\n", path, progs.file_size);
    printf("version             %d\n", h.version);
    printf("vars_check          %d\n", h.vars_check);
    printf("entity_field_words  %d (edict_size %d, pool %d bytes)\n", h.entity_field_words, progs.edict_size,
           progs.edict_area_bytes);
    printf("\n%-20s %10s %8s %10s\n", "section", "offset", "count", "bytes");
    // In the order of the header's words.
    static const PR_SectionId order[] = {SECTION_STATEMENTS, SECTION_GLOBALDEFS, SECTION_FIELDDEFS,
                                         SECTION_FUNCTIONS,  SECTION_STRINGS,    SECTION_GLOBALS};
    for (PR_SectionId id : order) {
        const PR_SectionInfo& s = pr_sections[id];
        int32_t count = words[s.count_word];
        printf("%-20s %10d %8d %10lld\n", s.title, words[s.offset_word], count,
               static_cast<long long>(count) * s.record_bytes);
    }
    int builtins = 0;
    for (int32_t i = 0; i < h.function_count; i++)
        if (progs.functions[i].entry_statement < 0) builtins++;
    printf("\nfunctions           %d (%d builtin)\n", h.function_count, builtins);
    printf("start function      %d\n", progs.globals[GLOBAL_MAIN_FUNCTION].i);
    printf("ok\n");
}
