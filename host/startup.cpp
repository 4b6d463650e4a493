// host/startup.cpp: the interpreter's start-up sequence, the one place where
// the host calls into the subsystems it serves.
#include <cstdint>

#include "builtins/builtins.h"
#include "entity/edict.h"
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
