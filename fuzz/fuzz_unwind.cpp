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
#include "host/startup.h"
#include "progs/pr_strings.h"
#include "progs/progs.h"

void HOST_FuzzUnwind() {
    fflush(stdout);
    throw FuzzUnwind{0};
}

void FUZZ_Init() {
    // Printing costs the fuzzer time but nothing is read back.
    if (!freopen("/dev/null", "w", stdout)) abort();
    HOST_InitOutput();
    PF_InitBuiltins();
}

// Each subsystem returns its own state to that of process start; every
// input then draws the same random sequence.
void FUZZ_Reset() {
    HOST_FreshRun(KEEP_NOTHING);
    HOST_BuildArgumentText(0, nullptr);
}

bool FUZZ_Run(void (*step)()) {
    try {
        step();
        return true;
    } catch (const FuzzUnwind&) {
        return false;
    }
}

void FUZZ_LoadImage(const uint8_t* data, size_t size) {
    uint8_t* buffer = static_cast<uint8_t*>(calloc(1, size + LOAD_SLACK_BYTES));
    if (!buffer) abort();
    if (size) memcpy(buffer, data, size);
    progs.buffer = buffer;
    PR_LoadProgsFromBuffer(buffer, static_cast<uint32_t>(size));
}
