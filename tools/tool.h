// tools/tool.h: the subcommands of progstool. Each takes the words after
// its own name and returns the process exit status.
#pragma once

int TOOL_Info(int argc, char** argv);
int TOOL_Run(int argc, char** argv);
int TOOL_Asm(int argc, char** argv);
int TOOL_Dis(int argc, char** argv);
int TOOL_Spawn(int argc, char** argv);

// True when [argv] holds --help; the subcommand then prints its usage.
bool TOOL_WantsHelp(int argc, char** argv);
