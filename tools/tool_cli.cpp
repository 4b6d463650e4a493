// tools/tool_cli.cpp: the manners every progstool subcommand shares: help
// words, options, the limits of a run, usage errors and failures.
#include <getopt.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "entity/edict.h"
#include "exec/exec.h"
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
    "  --max-locals=N  words of the locals stack, 0 to 1048576 (default 2048)\n";

const char* const TOOL_SPELLINGS_USAGE =
    "A value follows its option as --name=VALUE or as the next word (-o FILE\n"
    "or -oFILE); one shown in brackets, [=VALUE], only behind =. A long name may\n"
    "be cut to a beginning that no other option shares. -- ends the options.\n";

TOOL_Limits TOOL_DefaultLimits() {
    return {PR_DEFAULT_LIMITS.statements, MAX_EDICTS, PR_DEFAULT_LIMITS.call_depth, PR_DEFAULT_LIMITS.locals_words};
}

// The limit option [option] set to the text [value] in [limits]; 0, or 2
// after a usage error of progstool [command] that names the option.
int SetLimit(const char* command, const LimitOption& option, const char* value, TOOL_Limits* limits) {
    if (option.none_allowed && strcmp(value, "none") == 0) {
        limits->*option.field = PR_NO_STATEMENT_LIMIT;
        return 0;
    }
    int32_t n;
    if (!ReadCount(value, option.high, &n) || n < option.low)
        return TOOL_UsageError(command, "%s: expected a whole number from %d to %d%s, found '%s'", option.name,
                               option.low, option.high, option.none_allowed ? " or none" : "", value);
    limits->*option.field = n;
    return 0;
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
    return 0;
}

std::function<int(const char*)> TOOL_SetFlag(bool* flag) {
    return [flag](const char*) {
        *flag = true;
        return 0;
    };
}

std::function<int(const char*)> TOOL_SetText(const char** text) {
    return [text](const char* value) {
        *text = value;
        return 0;
    };
}

std::vector<TOOL_Option> TOOL_LimitOptions(const char* command, TOOL_Limits* limits) {
    std::vector<TOOL_Option> rows;
    for (const LimitOption& option : limit_options)
        rows.push_back({option.name + 2, 0, "N", false, [command, &option, limits](const char* value) {
                            return SetLimit(command, option, value, limits);
                        }});
    return rows;
}

namespace {

// The option that took the last word as its value in the latest
// TOOL_ParseOptions, as written ("--coverage"), that value and its name in
// the row ("FILE"); empty when none did.
std::string took_option, took_value, took_what;

// The usage error of an option that getopt_long did not take, [code] its
// optopt: a row's code or 'h' for a value given to an option without one
// (the long option word [word]), a letter for an unknown short option, 0
// for an unknown long [word] or a beginning that names of [options] share.
int UnknownOption(const char* command, const std::vector<TOOL_Option>& options, const char* word, int code) {
    if (code >= 256 || code == 'h')
        return TOOL_UsageError(command, "--%s takes no value: '%s'", code == 'h' ? "help" : options[code - 256].name,
                               word);
    if (code) return TOOL_UsageError(command, "unknown option '-%c'", code);
    const std::string given(word + 2, strcspn(word + 2, "="));
    std::string names;
    int matches = 0;
    for (const TOOL_Option& o : options)
        if (o.name && strncmp(o.name, given.c_str(), given.size()) == 0)
            names += std::string(matches++ ? ", --" : "--") + o.name;
    if (matches > 1) return TOOL_UsageError(command, "ambiguous option '%s': %s", word, names.c_str());
    return TOOL_UsageError(command, "unknown option '%s'", word);
}

}  // namespace

int TOOL_ParseOptions(const char* command, int argc, char** argv, const std::vector<TOOL_Option>& options,
                      bool operands_anywhere, std::vector<char*>* operands) {
    // getopt_long reads words[1..]; words[0] is the command's name.
    std::string name = std::string("progstool ") + command;
    std::vector<char*> words = {name.data()};
    words.insert(words.end(), argv, argv + argc);
    words.push_back(nullptr);
    // "+": the words from the first operand on are the program's; ":": no
    // messages of getopt's own, a missing value returned as ':'. A row's
    // code is 256 and its index.
    std::string letters = operands_anywhere ? ":h" : "+:h";
    std::vector<option> longs = {{"help", no_argument, nullptr, 'h'}};
    for (size_t i = 0; i < options.size(); i++) {
        const TOOL_Option& o = options[i];
        const int has_value = !o.value ? no_argument : o.optional ? optional_argument : required_argument;
        if (o.name) longs.push_back({o.name, has_value, nullptr, static_cast<int>(256 + i)});
        if (o.letter) letters += std::string(1, o.letter) + (has_value == no_argument ? "" : ":");
    }
    longs.push_back({nullptr, 0, nullptr, 0});
    took_option.clear();
    took_value.clear();
    optind = 0;  // glibc starts a fresh scan and reads the ordering again
    opterr = 0;
    const int count = static_cast<int>(words.size()) - 1;
    for (;;) {
        optopt = 0;
        const int c = getopt_long(count, words.data(), letters.c_str(), longs.data(), nullptr);
        if (c == -1) break;
        if (c == 'h') return TOOL_HELP;
        if (c == '?') return UnknownOption(command, options, words[optind - 1], optopt);
        const int code = c == ':' ? optopt : c;
        const TOOL_Option* row = nullptr;
        for (size_t i = 0; i < options.size(); i++)
            if (code == static_cast<int>(256 + i) || (code < 256 && code == options[i].letter)) row = &options[i];
        if (!row) return TOOL_UsageError(command, "unknown option '%s'", words[optind - 1]);  // each code is a row's
        // A value of its own word is that word itself; "--name=V" and "-oV" point into the option's word.
        const bool separate = c != ':' && optarg && optarg == words[optind - 1];
        const char* word = words[optind - (separate ? 2 : 1)];
        const std::string written =
            word[1] == '-' ? std::string("--") + row->name : std::string("-") + row->letter;
        if (c == ':' || (row->value && optarg && !*optarg))  // no value, or an empty one
            return TOOL_UsageError(command, "%s needs a value: %s%s%s", written.c_str(), written.c_str(),
                                   word[1] == '-' ? "=" : " ", row->value);
        if (separate && optind == count) {
            took_option = written;
            took_value = optarg;
            took_what = row->value;
        }
        if (int status = row->take(optarg)) return status;
    }
    operands->assign(words.begin() + optind, words.begin() + count);
    return 0;
}

int TOOL_MissingOperand(const char* command, const char* operand) {
    if (took_option.empty()) return TOOL_UsageError(command, "missing %s", operand);
    return TOOL_UsageError(command, "missing %s: %s took '%s' as its %s", operand, took_option.c_str(),
                           took_value.c_str(), took_what.c_str());
}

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

