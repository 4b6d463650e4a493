// tools/tool_cli.cpp: the manners every progstool subcommand shares: help
// words, options, the limits of a run, usage errors and failures.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "entity/edict.h"
#include "exec/exec.h"
#include "exec/pr_jit.h"
#include "host/host.h"
#include "tools/tool.h"

namespace {

// Prints "progstool[ COMMAND]: " and the message from [format] on standard error.
void Complain(const char* command, const char* format, va_list args) {
    fflush(stdout);
    fprintf(stderr, "progstool%s%s: ", command ? " " : "", command ? command : "");
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
}

// One limit option: its name and value word, its range, whether "none" is
// taken, the field of TOOL_Limits it sets, progsvm's value, the engine's
// record of the value in force, and the texts of the usage and of the hint
// behind a run that the limit ended (its %d the value in force).
struct LimitOption {
    const char* name;
    const char* value_word;  // "N", or "N|none"
    int32_t low, high;
    bool none_allowed;
    int32_t TOOL_Limits::*field;
    int32_t standard;          // progsvm's value
    const int32_t* in_force;   // what the engine reads
    const char* usage;         // what the value counts, for --help
    const char* usage_tail;    // more of --help behind the range and default, or ""
    const char* hint;          // the limit in force, for the hint line
};

const LimitOption limit_options[] = {
    {"--max-statements", "N|none", 1, PR_STATEMENTS_LIMIT_MAX, true, &TOOL_Limits::statements, RUNAWAY_LIMIT,
     &pr_limits.statements, "statements one invocation may start before \"runaway loop error\",",
     "; none for no limit", "an invocation may start %d statements"},
    {"--entities", "N", 1, ED_POOL_RECORDS_MAX, false, &TOOL_Limits::entities, MAX_EDICTS, &edict_pool_records,
     "records of the entity pool, the world included, at most 2147483647 bytes,", "",
     "the pool holds %d records"},
    {"--max-depth", "N", 1, PR_CALL_DEPTH_MAX, false, &TOOL_Limits::call_depth, MAX_CALL_DEPTH,
     &pr_limits.call_depth, "frames of the call stack, the start function's included,", "",
     "the call stack holds %d frames"},
    {"--max-locals", "N", 0, PR_LOCALS_WORDS_MAX, false, &TOOL_Limits::locals_words, LOCALS_STACK_WORDS,
     &pr_limits.locals_words, "words of the locals stack,", "", "the locals stack holds %d words"},
};

// The option rows by the message of the run-time error or fatal error its
// limit ends a run with.
const struct {
    const char* message;
    const LimitOption* option;
} limit_messages[] = {
    {"runaway loop error", &limit_options[0]},
    {"ED_Alloc: no free edicts", &limit_options[1]},
    {"stack overflow", &limit_options[2]},
    {"PR_ExecuteProgram: locals stack overflow\n", &limit_options[3]},
};

// The limit option whose limit ended the run by [info], a fatal event, or
// null: the run-time error's message when one ended it, else the fatal one.
const LimitOption* EndingLimit(const PR_HookInfo& info) {
    const char* message = info.run_error ? info.run_error : info.message;
    for (const auto& m : limit_messages)
        if (message && strcmp(message, m.message) == 0) return m.option;
    return nullptr;
}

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

// The lines of --help on the limits, made from the option rows: each
// option, then its text, range and default wrapped behind column 18.
std::string LimitsUsage() {
    std::string text = "Options of the run (defaults are progsvm's; docs/limits.md):\n";
    for (const LimitOption& o : limit_options) {
        std::string head = std::string("  ") + o.name + "=" + o.value_word;
        std::string body = std::string(o.usage) + " " + std::to_string(o.low) + " to " + std::to_string(o.high) +
                           " (default " + std::to_string(o.standard) + ")" + o.usage_tail;
        text += head;
        size_t column = head.size();
        if (column + 2 > 18) column = 80;  // the text begins a line of its own
        else text += std::string(18 - column, ' '), column = 18;
        size_t at = 0;
        while (at < body.size()) {
            size_t end = body.find(' ', at);
            if (end == std::string::npos) end = body.size();
            const std::string word = body.substr(at, end - at);
            if (column + 1 + word.size() > 78) {
                text += "\n" + std::string(18, ' ');
                column = 18;
            } else if (column > 18) {
                text += ' ';
                column++;
            }
            text += word;
            column += word.size();
            at = end + 1;
        }
        text += "\n";
    }
    text += "  --unknown-opcodes=at-run\n"
            "                  load statements of an unknown opcode (a compiler's guarded\n"
            "                  fast paths); one that is reached is a run-time error\n"
            "  --no-jit        run every statement in the interpreter; by default hot\n"
            "                  loops run as machine code where the build has it\n";
    return text;
}

// The limit that ended the run, kept for the hint at exit.
const LimitOption* ending_limit = nullptr;

// At exit, behind everything the run and the tools printed: the hint line
// of the limit that ended the run.
void PrintLimitHint() {
    const LimitOption* o = ending_limit;
    if (!o) return;
    fflush(stdout);
    fputs("progstool: ", stderr);
    fprintf(stderr, o->hint, *o->in_force);
    if (*o->in_force >= o->high)
        fprintf(stderr, ", the most %s allows\n", o->name);
    else
        fprintf(stderr, "; %s=%s raises it\n", o->name, o->value_word);
}

// The fatal event of a run whose limits progstool set: notes a limit that ended it.
void NoteLimit(const PR_HookInfo& info) {
    if (const LimitOption* o = EndingLimit(info)) ending_limit = o;
}

}  // namespace

const std::string tool_limits_usage = LimitsUsage();
const char* const TOOL_LIMITS_USAGE = tool_limits_usage.c_str();

TOOL_Limits TOOL_DefaultLimits() {
    TOOL_Limits limits;
    for (const LimitOption& o : limit_options) limits.*o.field = o.standard;
    return limits;
}

bool TOOL_LimitOption(const char* command, const char* word, TOOL_Limits* limits, int* status) {
    if (strcmp(word, "--no-jit") == 0) {
        *status = 0;
        pr_jit.enabled = false;
        return true;
    }
    if (strcmp(word, "--unknown-opcodes=at-run") == 0) {
        *status = 0;
        pr_load_options.keep_unknown_opcodes = true;
        return true;
    }
    if (strncmp(word, "--unknown-opcodes", 17) == 0 && (word[17] == '\0' || word[17] == '=')) {
        *status = TOOL_UsageError(command, "--unknown-opcodes: expected at-run, found '%s'",
                                  word[17] ? word + 18 : "");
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
    PR_SetLimits({limits.statements, limits.call_depth, limits.locals_words});
    // A run ended by a limit names the option that raises it, on standard
    // error only; a tool that sets its own hook later chains this one.
    static bool hinting = false;
    if (!hinting) {
        hinting = true;
        PR_AddHook(NoteLimit, PR_HOOK_FATAL);
        atexit(PrintLimitHint);
    }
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

