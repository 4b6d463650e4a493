// tools/tool.h: the subcommands of progstool and the manners they share.
// Each takes the words after its own name and returns the process exit status.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

int TOOL_Info(int argc, char** argv);
int TOOL_Run(int argc, char** argv);
int TOOL_Asm(int argc, char** argv);
int TOOL_Dis(int argc, char** argv);
int TOOL_Spawn(int argc, char** argv);
// progstool stamp PROGRAM [-o OUT | --in-place]
int TOOL_Stamp(int argc, char** argv);
// progstool debug [--commands FILE] [--source-dir DIR] [LIMITS] PROGRAM [ARGS...]
// as the command table runs it: reads the options, then with --dap among
// them runs the adapter for editors (tools/debug/dap.h), otherwise TOOL_Debug.
int TOOL_DebugCommand(int argc, char** argv);
// progstool profile [--format=text|callgrind|folded] [-o FILE] [--lines] [--source-dir DIR] [LIMITS]
//                   PROGRAM [ARGS...]
int TOOL_Profile(int argc, char** argv);
// progstool test [--filter=PATTERN] [--format=text|tap|junit] [-o FILE] [-j N] [--coverage=FILE]
//                [--lines] [--verbose] [LIMITS] PROGRAM
int TOOL_Test(int argc, char** argv);

// One option of a subcommand, a row of the table it gives TOOL_ParseOptions.
// Every option with a value takes it as --name=VALUE and as --name VALUE,
// a letter as -lVALUE and -l VALUE; an optional value only as --name=VALUE,
// so that the next word is never taken.
struct TOOL_Option {
    const char* name;    // the long name behind "--" ("coverage"), or null
    char letter;         // the short name behind "-" ('o'), or 0
    const char* value;   // the value's name in usage errors ("FILE"); null for none
    bool optional;       // the value may be left out (then only --name=VALUE)
    std::function<int(const char* value)> take;  // gets the value (null when none); 0, or a usage error's status
};

// A row's take that sets [*flag], and one that keeps the value in [*text].
std::function<int(const char*)> TOOL_SetFlag(bool* flag);
std::function<int(const char*)> TOOL_SetText(const char** text);

// TOOL_ParseOptions's result when --help or -h came: the usage is wanted.
constexpr int TOOL_HELP = -1;

// Reads the options of progstool [command] in the [argc] words [argv] by the
// rows [options] and --help/-h, in the order given, handing each value to
// its row; "--" ends the options. With [operands_anywhere] options may
// follow operands; otherwise the first operand ends the options, so the
// program's own words after PROGRAM are never read. Long names may be
// shortened to a beginning no other name shares. Returns 0 with the
// operands in [*operands]; TOOL_HELP; or 2 after a usage error naming the
// word (an unknown option, a value missing, empty or not wanted, or what a
// row's take refused).
int TOOL_ParseOptions(const char* command, int argc, char** argv, const std::vector<TOOL_Option>& options,
                      bool operands_anywhere, std::vector<char*>* operands);

// The usage error "missing [operand]" of progstool [command]; when the
// latest TOOL_ParseOptions gave its last word to an option as a value, it
// says so ("missing PROGRAM: --coverage took 'calc.dat' as its FILE").
int TOOL_MissingOperand(const char* command, const char* operand);

// A usage error of progstool [command] ("run"): the formatted message on
// standard error behind "progstool COMMAND: ", then a line pointing at
// --help. Returns 2, the status of a usage error.
int TOOL_UsageError(const char* command, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A failure of progstool [command]: standard output is flushed, then the
// formatted message goes to standard error behind "progstool COMMAND: ".
// Returns 1.
int TOOL_Fail(const char* command, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The limits of a run that run (with --coverage too), debug and profile
// take: --max-statements=N|none, --entities=N, --max-depth=N and
// --max-locals=N. Each field holds progsvm's value unless its option set it.
struct TOOL_Limits {
    int32_t statements;    // statements one invocation may start; -1 for none
    int32_t entities;      // records of the entity pool
    int32_t call_depth;    // frames of the call stack
    int32_t locals_words;  // words of the locals stack
};

// progsvm's limits.
TOOL_Limits TOOL_DefaultLimits();

// The rows of the limit options for TOOL_ParseOptions, each setting its
// field of [limits]; --unknown-opcodes=at-run, which has the loader keep
// statements of an unknown opcode for the run (pr_load_options); and
// --no-jit, which runs every statement in the interpreter (pr_jit.enabled).
// A value out of an option's range is a usage error of progstool [command]
// that names the option.
std::vector<TOOL_Option> TOOL_LimitOptions(const char* command, TOOL_Limits* limits);

// Sets [limits] for the run of the loaded program: call it after the load
// and before HOST_StartLoadedProgram creates the pool. A run that a limit
// then ends adds one line on standard error at exit: the limit in force and
// the option that raises it. Returns 0, or 2 after
// a usage error naming --entities when that pool of the program's records
// would pass 2147483647 bytes.
int TOOL_ApplyLimits(const char* command, const TOOL_Limits& limits);

// The lines of a subcommand's --help on how its options are spelled.
extern const char* const TOOL_SPELLINGS_USAGE;

// The lines of a subcommand's --help that describe the limit options.
extern const char* const TOOL_LIMITS_USAGE;

// The text form of the program file [file] as progstool dis prints it, the
// first comment naming it [name]. Any bytes are taken. [lines], one per
// statement from a matching line table, adds each statement's FILE:LINE to
// its comment.
std::string TOOL_Disassemble(std::vector<uint8_t> file, const char* name, std::vector<int32_t> lines = {});

// Prints the layout of the loaded program as progstool info does, the
// first line naming the file [name].
void TOOL_PrintInfo(const char* name);
