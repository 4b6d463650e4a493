// tools/progstool.cpp: the companion command of the interpreter; dispatches
// to the subcommand named by the first word.
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "tools/tool.h"
#include "tools/tool_debug.h"

#ifndef PROGSVM_VERSION
#define PROGSVM_VERSION "0.1.0"
#endif

namespace {

struct Subcommand {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* summary;
};

const Subcommand subcommands[] = {
    {"info", TOOL_Info, "load and check a program file, print its layout"},
    {"run", TOOL_Run, "run a program file as progsvm does, optionally with a profile"},
    {"asm", TOOL_Asm, "assemble a text program into a program file"},
    {"dis", TOOL_Dis, "print a program file as text"},
    {"spawn", TOOL_Spawn, "spawn the entities of an entity text and write them back"},
    {"debug", TOOL_Debug, "run a program file under a debugger: breakpoints, stepping, values"},
};

void Usage(FILE* out) {
    fprintf(out, "usage: progstool COMMAND [ARGS...]\n\ncommands:\n");
    for (const Subcommand& c : subcommands) fprintf(out, "  %-7s %s\n", c.name, c.summary);
    fprintf(out, "\nprogstool COMMAND --help shows the usage of one command.\n");
}

}  // namespace

bool TOOL_WantsHelp(int argc, char** argv) {
    for (int i = 0; i < argc; i++)
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) return true;
    return false;
}

int main(int argc, char** argv) {
    HOST_StartProcess("progstool");
    if (argc < 2 || strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
        Usage(stdout);
        return argc < 2 ? 2 : 0;
    }
    if (strcmp(argv[1], "--version") == 0) {
        printf("progstool %s (program format version 6, system-variable check 41330)\n", PROGSVM_VERSION);
        return 0;
    }
    for (const Subcommand& c : subcommands)
        if (strcmp(argv[1], c.name) == 0) return c.run(argc - 2, argv + 2);
    fprintf(stderr, "progstool: unknown command '%s'\n", argv[1]);
    Usage(stderr);
    return 2;
}
