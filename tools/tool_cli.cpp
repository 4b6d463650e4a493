// tools/tool_cli.cpp: the manners every progstool subcommand shares: help
// words, options, the limits of a run, usage errors and failures.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "entity/edict.h"
#include "exec/exec.h"
#include "exec/pr_jit.h"
#include "tools/tool.h"

namespace {

// Prints "progstool[ COMMAND]: " and the message from [format] on standard error.
void Complain(const char* command, const char* format, va_list args) {
    fflush(stdout);
    fprintf(stderr, "progstool%s%s: ", command ? " " : "", command ? command : "");
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
}

// One limit option: its name, its range, whether "none" is taken, and the
// field of TOOL_Limits it sets.
struct LimitOption {
    const char* name;
    int32_t low, high;
    bool none_allowed;
    int32_t TOOL_Limits::*field;
};

const LimitOption limit_options[] = {
    {"--max-statements", 1, PR_STATEMENTS_LIMIT_MAX, true, &TOOL_Limits::statements},
    {"--entities", 1, ED_POOL_RECORDS_MAX, false, &TOOL_Limits::entities},
    {"--max-depth", 1, PR_CALL_DEPTH_MAX, false, &TOOL_Limits::call_depth},
    {"--max-locals", 0, PR_LOCALS_WORDS_MAX, false, &TOOL_Limits::locals_words},
};

// Reads [text] as a whole number of decimal digits into [*value]; false
// when it is empty, holds anything else or passes [high].
bool ReadCount(const char* text, int32_t high, int32_t* value) {
    if (!*text) return false;
    int64_t n = 0;
    for (const char* c = text; *c; c++) {
        if (*c < '0' || *c > '9') return false;
        n = n * 10 + (*c - '0');
        if (n > high) return false;
    }
    *value = static_cast<int32_t>(n);
    return true;
}

}  // namespace

const char* const TOOL_LIMITS_USAGE =
    "Limits of the run (defaults are progsvm's; docs/limits.md):\n"
    "  --max-statements=N|none  statements one invocation may start before\n"
    "                  \"runaway loop error\", 1 to 2000000000 (default 1000000);\n"
    "                  none for no limit\n"
    "  --entities=N    records of the entity pool, the world included, 1 to\n"
    "                  16777216 and at most 2147483647 bytes (default 256)\n"
    "  --max-depth=N   frames of the call stack, the start function's included,\n"
    "                  1 to 65536 (default 32)\n"
    "  --max-locals=N  words of the locals stack, 0 to 1048576 (default 2048)\n"
    "  --no-jit        run every statement in the interpreter; by default hot\n"
    "                  loops run as machine code where the build has it\n";

TOOL_Limits TOOL_DefaultLimits() {
    return {PR_DEFAULT_LIMITS.statements, MAX_EDICTS, PR_DEFAULT_LIMITS.call_depth, PR_DEFAULT_LIMITS.locals_words,
            false};
}

bool TOOL_LimitOption(const char* command, const char* word, TOOL_Limits* limits, int* status) {
    if (strcmp(word, "--no-jit") == 0) {
        limits->no_jit = true;
        *status = 0;
        return true;
    }
    for (const LimitOption& option : limit_options) {
        const size_t length = strlen(option.name);
        if (strncmp(word, option.name, length) != 0 || (word[length] != '\0' && word[length] != '=')) continue;
        *status = 0;
        const char* value = word[length] == '=' ? word + length + 1 : nullptr;
        if (!value) {
            *status = TOOL_UsageError(command, "%s needs a value: %s=N", option.name, option.name);
            return true;
        }
        if (option.none_allowed && strcmp(value, "none") == 0) {
            limits->*option.field = PR_NO_STATEMENT_LIMIT;
            return true;
        }
        int32_t n;
        if (!ReadCount(value, option.high, &n) || n < option.low) {
            *status = TOOL_UsageError(command, "%s: expected a whole number from %d to %d%s, found '%s'", option.name,
                                      option.low, option.high, option.none_allowed ? " or none" : "", value);
            return true;
        }
        limits->*option.field = n;
        return true;
    }
    return false;
}

int TOOL_ApplyLimits(const char* command, const TOOL_Limits& limits) {
    if (!ED_PoolFits(limits.entities, progs.edict_size))
        return TOOL_UsageError(command,
                               "--entities: %d records of %d bytes pass %lld bytes; this program's records allow "
                               "at most %lld",
                               limits.entities, progs.edict_size, static_cast<long long>(ED_POOL_BYTES_MAX),
                               static_cast<long long>(ED_POOL_BYTES_MAX / progs.edict_size));
    edict_pool_records = limits.entities;
    pr_jit.enabled = !limits.no_jit;
    PR_SetLimits({limits.statements, limits.call_depth, limits.locals_words});
    return 0;
}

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

