// fuzz/fuzz_enttext.cpp: fuzz target for entity texts and globals texts,
// read against one fixed program: each input is loaded as an entity file
// with ED_LoadFromFile and written back, then, after a reset, read as a
// globals block.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "entity/edict.h"
#include "exec/exec.h"
#include "fuzz/fuzz_common.h"
#include "fuzz/fuzz_program.h"
#include "progs/pr_strings.h"
#include "progs/progs.h"

namespace {

std::vector<uint8_t> program;
std::string text;

void LoadProgram() {
    FUZZ_LoadImage(program.data(), program.size());
    ED_CreatePool();
    progs.globals[GLOBAL_ARGUMENT_TEXT].i = REF_ARGUMENT_TEXT;
}

// Reads the entity text, then writes every record in the used range and
// the saved globals back as text, as progstool spawn does (standard output
// goes nowhere here).
void LoadEntities() {
    LoadProgram();
    ED_LoadFromFile(text.c_str());
    for (int32_t n = 0; n < num_edicts; n++) ED_WriteEntity(stdout, EDICT_NUM(n));
    ED_WriteGlobalValues(stdout);
}

// A globals text is read as a host reads one: the opening brace first.
void LoadGlobals() {
    LoadProgram();
    const char* position = PR_NextToken(text.c_str());
    if (!position || token_buffer[0] != '{') return;
    ED_ParseGlobals(position);
    ED_WriteGlobalValues(stdout);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FUZZ_Init();
    program = FUZZ_EntityTextProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    text.assign(reinterpret_cast<const char*>(data), size);  // a zero byte ends the text early
    FUZZ_Run(LoadEntities);
    FUZZ_Reset();
    FUZZ_Run(LoadGlobals);
    FUZZ_Reset();
    return 0;
}
