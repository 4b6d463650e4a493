// tools/stub_run.cpp: stands in for progstool run until it is built.
#include <cstdio>

#include "tools/tool.h"

int TOOL_Run(int, char**) {
    fprintf(stderr, "progstool run: not available yet\n");
    return 2;
}
