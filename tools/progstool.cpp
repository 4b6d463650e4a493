// tools/progstool.cpp: the companion command of the interpreter; dispatches
// to the subcommand named by the first word.
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "progs/progdefs.h"
#include "tools/tool.h"

#ifndef PROGSVM_VERSION
// Fallback for builds that do not define the version themselves; --version prints it.
#define PROGSVM_VERSION "0.1.0"
#endif

namespace {

// One row of the dispatch table. run gets only the words behind the subcommand's name, so its
// argv[0] is the first argument, not a program name; its result becomes the exit status.
struct Subcommand {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* summary;
};

// Both the lookup and the help listing walk this table, so a new row is enough to add a command.
// Usage pads names to 7 characters, the length of "profile"; a longer name would push its summary
// out of line.
const Subcommand subcommands[] = {
    {"info", TOOL_Info, "load and check a program file, print its layout"},
    {"run", TOOL_Run, "run a program file as progsvm does, optionally with a profile"},
    {"asm", TOOL_Asm, "assemble a text program into a program file"},
    {"dis", TOOL_Dis, "print a program file as text"},
    {"stamp", TOOL_Stamp, "adopt a compiler's program file: check its fixed words, set the check value"},
    {"spawn", TOOL_Spawn, "spawn the entities of an entity text and write them back"},
    {"debug", TOOL_DebugCommand, "run a program file under a debugger: breakpoints, stepping, values"},
    {"profile", TOOL_Profile, "run a program file, then show its statements per function, call edge and line"},
    {"test", TOOL_Test, "run each test function of a program file in a fresh start and report them"},
};

void Usage(FILE* out) {
    fprintf(out, "usage: progstool COMMAND [ARGS...]\n\ncommands:\n");
    for (const Subcommand& c : subcommands) fprintf(out, "  %-7s %s\n", c.name, c.summary);
    fprintf(out, "\nprogstool COMMAND --help (or progstool help COMMAND) shows the usage of one command.\n");
}

// Matches the whole name, case included; null when no row has it.
const Subcommand* FindSubcommand(const char* name) {
    for (const Subcommand& c : subcommands)
        if (strcmp(name, c.name) == 0) return &c;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    HOST_StartProcess("progstool");
    // A missing command is an error (standard error, status 2), while a requested --help goes to
    // standard output with status 0.
    if (argc < 2) {
        Usage(stderr);
        return 2;
    }
    const char* word = argv[1];
    if (strcmp(word, "--help") == 0 || strcmp(word, "-h") == 0) {
        Usage(stdout);
        return 0;
    }
    if (strcmp(word, "--version") == 0) {
        printf("progstool %s (program format version %d, system-variable check %d)\n", PROGSVM_VERSION, PROGS_VERSION,
               SYSTEM_VARS_CRC);
        return 0;
    }
    if (strcmp(word, "help") == 0) {  // progstool help [COMMAND]: the --help of either
        if (argc == 2) {
            Usage(stdout);
            return 0;
        }
        const Subcommand* c = FindSubcommand(argv[2]);
        if (!c) return TOOL_UsageError(nullptr, "unknown command '%s'", argv[2]);
        if (argc > 3) return TOOL_UsageError(nullptr, "unexpected argument '%s' after help %s", argv[3], argv[2]);
        // A writable array, because run takes char** and a string literal is const.
        char help[] = "--help";
        char* words[] = {help, nullptr};
        return c->run(1, words);
    }
    // For "progstool asm a.txt -o b", argc 5 becomes 3 and argv[0] becomes "a.txt"; the closing
    // null of argv stays in place.
    if (const Subcommand* c = FindSubcommand(word)) return c->run(argc - 2, argv + 2);
    // A lone "-" is reported as an unknown command, not as an option.
    if (word[0] == '-' && word[1] != '\0') return TOOL_UsageError(nullptr, "unknown option '%s'", word);
    return TOOL_UsageError(nullptr, "unknown command '%s'", word);
}
