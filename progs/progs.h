// progs/progs.h: the loaded program image, its loader and the lookups of
// definitions by name and by offset.
#pragma once

#include <cstdint>

#include "host/host.h"
#include "progs/pr_format.h"
#include "progs/progdefs.h"

// The live program: the file buffer and views of its sections.
struct ProgramImage {
    uint8_t* buffer;                 // the whole file, then LOAD_SLACK_BYTES zero bytes
    uint32_t file_size;              // bytes of the file itself
    ProgsHeader* header;             // the header, in host order after loading
    Statement* statements;           // statement table
    Definition* pr_globaldefs;       // global definitions
    Definition* pr_fielddefs;        // field definitions
    FunctionRecord* functions;       // function table
    char* strings;                   // string block
    PR_Word* globals;                // the global store, used in place
    int32_t edict_size;              // bytes of one entity record
    int32_t edict_area_bytes;        // bytes of the whole entity pool
    uint32_t string_region_size;     // string references below this name texts of the file
    bool last_statement_falls_through;  // the engine guards the table's end
    const uint8_t* one_word_params;  // per function: 1 when every parameter is one word
};
extern ProgramImage progs;

// Loads and checks the program file at [path]; returns only on success.
void PR_LoadProgs(const char* path);

// Checks the file image in [buffer] ([size] bytes of file, then
// LOAD_SLACK_BYTES zero bytes) and makes it the live program; the image
// keeps the buffer. Returns only on success.
void PR_LoadProgsFromBuffer(uint8_t* buffer, uint32_t size);

// Frees the live program's buffer and empties the image: the state of
// process start (fuzz and test builds, between two programs).
void PR_ResetProgram();

// Lookups over the loaded tables; null when nothing matches.
Definition* PR_GlobalAtOffset(int32_t offset);
Definition* PR_FieldAtOffset(int32_t offset);
Definition* PR_FieldByName(const char* name);
Definition* PR_GlobalByName(const char* name);
FunctionRecord* PR_FunctionByName(const char* name);

// Index of [f] in the function table.
inline int32_t PR_FunctionIndex(const FunctionRecord* f) {
    return static_cast<int32_t>(f - progs.functions);
}
