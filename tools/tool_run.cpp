// tools/tool_run.cpp: progstool run, which runs a program file exactly as the
// interpreter does and, with --profile, prints the profile report at the end.
#include <cstdio>
#include <cstring>

#include "exec/exec.h"
#include "host/host.h"
#include "tools/tool.h"

namespace {

void Usage() {
    printf("usage: progstool run [--profile] PROGRAM [ARGS...]\n\n"
           "Runs PROGRAM as progsvm does: the ARGS, each followed by one blank, form\n"
           "the argument text, and the start function runs to its end. With --profile\n"
           "the functions charged the most statements are listed after it returns,\n"
           "at most ten, highest count first. Options come before PROGRAM; every word\n"
           "after it belongs to the program.\n");
}

}  // namespace

int TOOL_Run(int argc, char** argv) {
    bool profile = false;
    int first = 0;
    if (first < argc && strcmp(argv[first], "--profile") == 0) {
        profile = true;
        first++;
    }
    if (first < argc && (strcmp(argv[first], "--help") == 0 || strcmp(argv[first], "-h") == 0)) {
        Usage();
        return 0;
    }
    if (first >= argc || argv[first][0] == '-') {
        Usage();
        return 2;
    }
    const char* path = argv[first];
    int32_t start = HOST_StartProgram(path, argc - first - 1, argv + first + 1);
    PR_ExecuteProgram(start);
    if (profile) PR_ProfileReport();
    return 0;
}
