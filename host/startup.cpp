// host/startup.cpp: the interpreter's start-up sequence and the fresh run, the
// one place where the host calls into the subsystems it serves.
#include <cstdint>

#include "builtins/builtins.h"
#include "entity/edict.h"
#include "exec/exec.h"
#include "host/host.h"
#include "host/startup.h"
#include "progs/pr_strings.h"
#include "progs/progs.h"

// Builds the argument text, loads the program and starts it.
int32_t HOST_StartProgram(const char* path, int count, char** words) {
    HOST_BuildArgumentText(count, words);
    PR_LoadProgs(path);
    return HOST_StartLoadedProgram();
}

// Hands the builtins' buffers to the string table, creates the pool and
// stores the argument text's reference; returns the start function's number.
int32_t HOST_StartLoadedProgram() {
    PF_InitBuiltins();
    ED_CreatePool();
    progs.globals[GLOBAL_ARGUMENT_TEXT].i = REF_ARGUMENT_TEXT;
    return progs.globals[GLOBAL_MAIN_FUNCTION].i;
}

// Each subsystem returns its own state to that of a fresh load; the limits
// in force are read before the engine's reset forgets them.
void HOST_FreshRun(HOST_Keep keep) {
    const PR_Limits limits = pr_limits;
    const int32_t records = edict_pool_records;
    PR_ResetExecution();
    PR_ResetRuntimeTexts();
    PR_ResetProgram();
    ED_ResetPool();
    PF_ResetBuiltins();
    if (keep == KEEP_LIMITS) {
        PR_SetLimits(limits);
        edict_pool_records = records;
    }
}
