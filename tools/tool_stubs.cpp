// tools/tool_stubs.cpp: subcommands that are not built yet.
#include <cstdio>

#include "tools/tool.h"

// Every subcommand here ignores its arguments, prints one line on standard error and returns 2, so
// callers see a failure.
static int NotYet(const char* name) {
    fprintf(stderr, "progstool %s: not available yet\n", name);
    return 2;
}
int TOOL_Run(int, char**) { return NotYet("run"); }
int TOOL_Asm(int, char**) { return NotYet("asm"); }
int TOOL_Dis(int, char**) { return NotYet("dis"); }
int TOOL_Spawn(int, char**) { return NotYet("spawn"); }
