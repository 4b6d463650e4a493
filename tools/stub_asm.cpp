// tools/stub_asm.cpp: stands in for progstool asm until it is built.
#include <cstdio>

#include "tools/tool.h"

int TOOL_Asm(int, char**) {
    fprintf(stderr, "progstool asm: not available yet\n");
    return 2;
}
