// tools/tool_info.cpp: progstool info, which loads and checks a program file
// exactly as the interpreter does and prints its layout.
#include <cstdio>

#include "progs/progs.h"
#include "tools/tool.h"

int TOOL_Info(int argc, char** argv) {
    if (TOOL_WantsHelp(argc, argv) || argc != 1) {
        printf("usage: progstool info PROGRAM\n\n"
               "Loads and checks PROGRAM as progsvm does and prints its header,\n"
               "the offset and size of each section and the table counts, then \"ok\".\n"
               "A refused file prints the loader's Error: line and exits with status 1.\n");
        return argc == 1 ? 0 : 2;
    }
    PR_LoadProgs(argv[0]);
    const ProgsHeader& h = *progs.header;
    printf("file                %s (%u bytes)\n", argv[0], progs.file_size);
    printf("version             %d\n", h.version);
    printf("vars_check          %d\n", h.vars_check);
    printf("entity_field_words  %d (edict_size %d, pool %d bytes)\n", h.entity_field_words, progs.edict_size,
           progs.edict_area_bytes);
    printf("\n%-20s %10s %8s %10s\n", "section", "offset", "count", "bytes");
    struct {
        const char* name;
        int32_t offset, count, record;
    } rows[] = {
        {"statements", h.statements_offset, h.statement_count, 8},
        {"global definitions", h.globaldefs_offset, h.globaldef_count, 8},
        {"field definitions", h.fielddefs_offset, h.fielddef_count, 8},
        {"functions", h.functions_offset, h.function_count, 36},
        {"strings", h.strings_offset, h.strings_size, 1},
        {"globals", h.globals_offset, h.global_count, 4},
    };
    for (const auto& r : rows)
        printf("%-20s %10d %8d %10lld\n", r.name, r.offset, r.count, static_cast<long long>(r.count) * r.record);
    int builtins = 0;
    for (int32_t i = 0; i < h.function_count; i++)
        if (progs.functions[i].entry_statement < 0) builtins++;
    printf("\nfunctions           %d (%d builtin)\n", h.function_count, builtins);
    printf("start function      %d\n", progs.globals[GLOBAL_MAIN_FUNCTION].i);
    printf("ok\n");
    return 0;
}
