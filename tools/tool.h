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
// progstool debug [--commands FILE] [--source-dir DIR] PROGRAM [ARGS...]
int TOOL_Debug(int argc, char** argv);
// progstool profile [--format=text|callgrind|folded] [-o FILE] [--lines] PROGRAM [ARGS...]
int TOOL_Profile(int argc, char** argv);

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
