// fuzz/fuzz_unwind.cpp: the fuzz build's unwinding fatal exit and the reset
// of all process state between two inputs.
#include "fuzz/fuzz_common.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "builtins/builtins.h"
#include "entity/edict.h"
#include "exec/exec.h"
#include "host/fuzz_unwind.h"
#include "host/host.h"
#include "progs/pr_strings.h"

void HOST_FuzzUnwind() {
    fflush(stdout);
    throw FuzzUnwind{0};
}

void FUZZ_Init() {
    // Printing costs the fuzzer time but nothing is read back.
    if (!freopen("/dev/null", "w", stdout)) abort();
    HOST_InitOutput();
}

void FUZZ_Reset() {
    PR_ResetExecution();
    PR_ResetRuntimeTexts();
    free(progs.buffer);
    memset(&progs, 0, sizeof progs);
    free(edict_pool);
    edict_pool = nullptr;
    num_edicts = 0;
    argument_text[0] = '\0';
    memset(temp_text_buffer, 0, sizeof temp_text_buffer);
    memset(concat_text_buffer, 0, sizeof concat_text_buffer);
    memset(input_word_buffer, 0, sizeof input_word_buffer);
    memset(join_text_buffer, 0, sizeof join_text_buffer);
    srand(1);  // every input draws the same random sequence
}

bool FUZZ_Run(void (*step)()) {
    try {
        step();
        return true;
    } catch (const FuzzUnwind&) {
        return false;
    }
}
