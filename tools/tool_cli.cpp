// tools/tool_cli.cpp: the manners every progstool subcommand shares: help
// words, options, usage errors and failures, all on standard error.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "tools/tool.h"

namespace {

// Prints "progstool[ COMMAND]: " and the message from [format] on standard error.
void Complain(const char* command, const char* format, va_list args) {
    fflush(stdout);
    fprintf(stderr, "progstool%s%s: ", command ? " " : "", command ? command : "");
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
}

}  // namespace

bool TOOL_WantsHelp(int argc, char** argv) {
    for (int i = 0; i < argc; i++)
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) return true;
    return false;
}

bool TOOL_IsOption(const char* word) { return word[0] == '-' && word[1] != '\0'; }

int TOOL_UsageError(const char* command, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Complain(command, format, args);
    va_end(args);
    fprintf(stderr, "Try 'progstool %s%s--help' for more information.\n", command ? command : "", command ? " " : "");
    return 2;
}

int TOOL_Fail(const char* command, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Complain(command, format, args);
    va_end(args);
    return 1;
}

