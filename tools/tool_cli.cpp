// tools/tool_cli.cpp: the manners every progstool subcommand shares: help
// words, options, the limits of a run, usage errors and failures.
#include <getopt.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "entity/edict.h"
#include "exec/exec.h"
#include "exec/pr_jit.h"
#include "host/host.h"
#include "tools/tool.h"

namespace {

// Prints "progstool[ COMMAND]: " and the message from [format] on standard error.
void Complain(const char* command, const char* format, va_list args) {
    // Flushing first keeps earlier normal output ahead of the message when both streams go to the
    // same place.
    fflush(stdout);
    // A null command drops the space and the name, leaving "progstool: ".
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
    // Without this test an empty text would skip the loop and count as 0, which --max-locals would
    // accept.
    if (!*text) return false;
    int64_t n = 0;
    for (const char* c = text; *c; c++) {
        if (*c < '0' || *c > '9') return false;
        n = n * 10 + (*c - '0');
        // Checking after each digit keeps n far from overflow however long the text is: with high
        // 65536, a run of nines is refused at 99999.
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

const char* const TOOL_SPELLINGS_USAGE =
    "A value follows its option as --name=VALUE or as the next word (-o FILE\n"
    "or -oFILE); one shown in brackets, [=VALUE], only behind =. A long name may\n"
    "be cut to a beginning that no other option shares. -- ends the options.\n";

TOOL_Limits TOOL_DefaultLimits() {
    TOOL_Limits limits;
    for (const LimitOption& o : limit_options) limits.*o.field = o.standard;
    return limits;
}

// The limit option [option] set to the text [value] in [limits]; 0, or 2
// after a usage error of progstool [command] that names the option.
static int SetLimit(const char* command, const LimitOption& option, const char* value, TOOL_Limits* limits) {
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
    // Runs every statement in the interpreter (pr_jit.enabled).
    rows.push_back({"no-jit", 0, nullptr, false, [](const char*) {
                        pr_jit.enabled = false;
                        return 0;
                    }});
    // Has the loader keep statements of an unknown opcode for the run (pr_load_options).
    rows.push_back({"unknown-opcodes", 0, "at-run", false, [command](const char* value) {
                        if (strcmp(value, "at-run") != 0)
                            return TOOL_UsageError(command, "--unknown-opcodes: expected at-run, found '%s'", value);
                        pr_load_options.keep_unknown_opcodes = true;
                        return 0;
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
    // With command "run" the hint names 'progstool run --help'; with null it names 'progstool
    // --help'.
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

