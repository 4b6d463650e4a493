// fuzz/fuzz_progs.cpp: fuzz target for program files: each input is loaded
// as a file image, the pool is created and the start function runs.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "entity/edict.h"
#include "exec/exec.h"
#include "fuzz/fuzz_common.h"
#include "progs/pr_strings.h"
#include "progs/progs.h"

namespace {

const uint8_t* input_data;
size_t input_size;

// main's steps on the image of the current input, as if it had been read
// from a file: LoadWholeFile refuses an empty file.
void RunInput() {
    if (input_size == 0) return;
    FUZZ_LoadImage(input_data, input_size);
    ED_CreatePool();
    progs.globals[GLOBAL_ARGUMENT_TEXT].i = REF_ARGUMENT_TEXT;
    PR_ExecuteProgram(progs.globals[GLOBAL_MAIN_FUNCTION].i);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FUZZ_Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x7FFFFFFFu - LOAD_SLACK_BYTES) return 0;
    input_data = data;
    input_size = size;
    FUZZ_Run(RunInput);
    FUZZ_Reset();
    return 0;
}
