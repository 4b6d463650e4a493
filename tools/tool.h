// tools/tool.h: the subcommands of progstool and the manners they share.
// Each takes the words after its own name and returns the process exit status.
#pragma once

#include <cstdint>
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
int TOOL_Debug(int argc, char** argv);
// progstool debug as the command table runs it: with --dap among the
// options the adapter for editors (tools/debug/dap.h), otherwise TOOL_Debug.
int TOOL_DebugCommand(int argc, char** argv);
// progstool profile [--format=text|callgrind|folded] [-o FILE] [--lines] [--source-dir DIR] [LIMITS]
//                   PROGRAM [ARGS...]
int TOOL_Profile(int argc, char** argv);
// progstool test [--filter=PATTERN] [--format=text|tap|junit] [-o FILE] [-j N] [--coverage=FILE]
//                [--lines] [--verbose] [LIMITS] PROGRAM
int TOOL_Test(int argc, char** argv);

// True when [argv] holds --help or -h; the subcommand then prints its usage.
bool TOOL_WantsHelp(int argc, char** argv);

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

// Reads [word] into [limits] when it is one of the limit options, or
// --unknown-opcodes=at-run, which has the loader keep statements of an
// unknown opcode for the run (pr_load_options), or --no-jit, which runs
// every statement in the interpreter (pr_jit.enabled). Returns
// false when it is none of them (the caller goes on with its own options);
// true when it is, [*status] then 0, or 2 after a usage error of progstool
// [command] that names the option (no value, not a whole number, or out of
// range).
bool TOOL_LimitOption(const char* command, const char* word, TOOL_Limits* limits, int* status);

// Sets [limits] for the run of the loaded program: call it after the load
// and before HOST_StartLoadedProgram creates the pool. A run that a limit
// then ends adds one line on standard error at exit: the limit in force and
// the option that raises it. Returns 0, or 2 after
// a usage error naming --entities when that pool of the program's records
// would pass 2147483647 bytes.
int TOOL_ApplyLimits(const char* command, const TOOL_Limits& limits);

// The lines of a subcommand's --help that describe the limit options.
extern const char* const TOOL_LIMITS_USAGE;

// True for a word that reads as an option: "-" followed by anything ("-"
// alone names standard input).
bool TOOL_IsOption(const char* word);

// The text form of the program file [file] as progstool dis prints it, the
// first comment naming it [name]. Any bytes are taken. [lines], one per
// statement from a matching line table, adds each statement's FILE:LINE to
// its comment.
std::string TOOL_Disassemble(std::vector<uint8_t> file, const char* name, std::vector<int32_t> lines = {});

// Prints the layout of the loaded program as progstool info does, the
// first line naming the file [name].
void TOOL_PrintInfo(const char* name);
