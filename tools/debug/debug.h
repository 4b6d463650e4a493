// tools/debug/debug.h: what the debug wing's files share among themselves:
// lookups over the loaded program, the call stack as the tools read it, and
// the texts of values and statements that the debugger and the line reports show.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "progs/pr_format.h"
#include "tools/tool.h"

// progstool debug without --dap, its options read by TOOL_DebugCommand:
// loads the program words[0] with the arguments behind it, sets the hooks
// and reads the commands of [commands_path] (null: the terminal).
int TOOL_Debug(const char* commands_path, const TOOL_Limits& limits, std::vector<char*> words);
// The usage of progstool debug, on [out].
void TOOL_DebugUsage(FILE* out);

// Lookups over the loaded program, from tables built once per program so
// that listings and the debugger's name lookups stay linear in its size.
// The first global definition at word [index] (as PR_GlobalAtOffset), or null.
const Definition* TOOL_GlobalAt(int64_t index);
// True when word [w] lies in the frame of some compiled function.
bool TOOL_InAnyFrame(int64_t w);
// Forgets the tables behind the lookups (a new program is loaded).
void TOOL_ResetLookups();

// The saved caller of call stack frame [i] and the statement of its CALL
// (0 when the frame holds none).
const FunctionRecord* TOOL_FrameFunction(int32_t i);
int32_t TOOL_FrameStatement(int32_t i);

// The value of [type] at [value] as the debugger shows it: floats exact
// (nan and inf by name), vectors in single quotes, texts quoted (bytes from
// 0x80 up as they are), entities as "entity N", fields as
// ".name", functions as "name()". [words_left] is how many words from
// [value] on may be read.
std::string TOOL_DebugValueText(unsigned type, const PR_Word* value, int64_t words_left);

// Statement [s] as one line of text: the op and its operands by name, a
// constant by its value, a branch by its target "@N".
std::string TOOL_StatementText(int32_t s);

// Prints the stack trace as the engine does, each function line followed by
// the FILE:LINE of the statement that frame is at; [top] is the statement
// of the running function.
void TOOL_PrintCallStackWithLines(int32_t top);

// The absolute path of the source file [file] that a function of the program
// [program_path] names, looked for in the debugger's order: under
// [source_dir] (when not empty) as written and by its last part, as written
// when absolute, beside the program as written and by its last part. ""
// when none of them is a regular file.
std::string TOOL_FindSource(const std::string& file, const std::string& program_path, const std::string& source_dir);

// The paths where the source file [file] is looked for, in that order, for
// a program in the folder [program_dir]; none for an empty name. Every
// tool that finds a source (the debugger, the adapter, coverage, the
// profiler) tries these.
std::vector<std::string> TOOL_SourceCandidates(const std::string& file, const std::string& program_dir,
                                               const std::string& source_dir);
