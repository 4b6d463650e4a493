// tools/stub_spawn.cpp: stands in for progstool spawn until it is built.
#include <cstdio>

#include "tools/tool.h"

int TOOL_Spawn(int, char**) {
    fprintf(stderr, "progstool spawn: not available yet\n");
    return 2;
}
