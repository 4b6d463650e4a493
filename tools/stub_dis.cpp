// tools/stub_dis.cpp: stands in for progstool dis until it is built.
#include <cstdio>

#include "tools/tool.h"

int TOOL_Dis(int, char**) {
    fprintf(stderr, "progstool dis: not available yet\n");
    return 2;
}
