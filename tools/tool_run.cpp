// tools/tool_run.cpp: progstool run, which runs a program file exactly as the
// interpreter does and, with --profile, prints the profile report at the end.
#include <cstdio>
#include <cstring>

#include "exec/exec.h"
#include "host/host.h"
#include "tools/tool.h"
#include "tools/tool_debug.h"

namespace {

void Usage() {
    printf("usage: progstool run [--profile] PROGRAM [ARGS...]\n"
           "       progstool run [--profile] [--lines] [--coverage=FILE] PROGRAM [ARGS...]\n\n"
           "Runs PROGRAM as progsvm does: the ARGS, each followed by one blank, form\n"
           "the argument text, and the start function runs to its end. With --profile\n"
           "the functions charged the most statements are listed after it returns,\n"
           "at most ten, highest count first. With --lines every trace line, stack\n"
           "trace line and failing statement shows its FILE:LINE from the line table\n"
           "beside PROGRAM (PROGRAM with the extension .lno). With --coverage=FILE the\n"
           "statements run are added to the lcov tracefile FILE when the run ends,\n"
           "with a summary per function on standard error (docs/debugging.md).\n"
           "Options come before PROGRAM; every word after it belongs to the program.\n");
}

}  // namespace

int TOOL_Run(int argc, char** argv) {
    bool profile = false;
    bool lines = false;
    const char* coverage = nullptr;
    int first = 0;
    for (; first < argc; first++) {
        if (strcmp(argv[first], "--profile") == 0) profile = true;
        else if (strcmp(argv[first], "--lines") == 0) lines = true;
        else if (strncmp(argv[first], "--coverage=", 11) == 0 && argv[first][11]) coverage = argv[first] + 11;
        else break;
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
    if (lines) TOOL_EnableLineReports(path);
    if (coverage) TOOL_EnableCoverage(path, coverage);
    PR_ExecuteProgram(start);
    if (profile) PR_ProfileReport();
    return 0;
}
