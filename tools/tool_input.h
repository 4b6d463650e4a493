// tools/tool_input.h: how every progstool command reads a whole input file:
// without blocking, regular files (or standard input) only, sizes checked first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The largest text (assembly or entity text) a command reads: 256 MiB.
constexpr int64_t TOOL_TEXT_LIMIT = int64_t{256} << 20;

// Reads the whole input [path] into [bytes]; "-" is standard input. A named
// input is opened without blocking and must be a regular file; standard
// input may be anything readable but a directory. An input larger than
// [limit] bytes is refused before its bytes are read (a regular file by its
// size), an empty one unless [empty_ok]. On failure returns false and sets
// [error] to a message without the command's name: "cannot read X: reason",
// "X is a directory", "X is not a regular file", "X is empty" or
// "X is larger than N bytes". A regular file whose size is 0 on a kernel
// file system (HOST_IsKernelFile: its reads may wait or consume what they
// read) is refused unread with "X is a kernel file that gives its size as
// 0; it is not read".
// [room_behind] bytes of capacity are kept behind the data, so that the
// caller can append that many without a copy.
bool TOOL_ReadInput(const char* path, int64_t limit, bool empty_ok, std::vector<uint8_t>* bytes,
                    std::string* error, size_t room_behind = 0);

// True when [bytes] read as text rather than as a program file: no control
// byte but tab, line end and carriage return among the first 4096.
bool TOOL_LooksLikeText(const std::vector<uint8_t>& bytes);

// Reads the program file [path] for progstool [command] as TOOL_LoadProgram
// does, refusals included, without loading it: the file's bytes followed by
// LOAD_SLACK_BYTES zero bytes, in a buffer that lives until the process ends
// (one per process: a second call reuses it).
const std::vector<uint8_t>& TOOL_ReadProgram(const char* command, const char* path);

// Loads and checks the program file [path] as progsvm does, for progstool
// [command] ("info"). A file that cannot be read, is empty, too large or a
// text ends the run with "progstool COMMAND: reason" on standard error and
// status 1; the loader's own refusals end it as in progsvm.
void TOOL_LoadProgram(const char* command, const char* path);

// Prepares the load of the program file [path] for progstool [command]: a
// statement of an unknown opcode is refused, unless --unknown-opcodes=at-run
// keeps it, naming the function that holds it and, with the line table
// beside [path], its FILE:LINE. Every load of a named program calls it.
void TOOL_PrepareLoad(const char* command, const char* path);

// " in function NAME at FILE:LINE" for statement [s] of the loaded
// program, the place left out without the line table beside [path];
// " outside every function" for a statement no function holds.
std::string TOOL_StatementWhere(const char* path, int32_t s);

// The name of input [path] in messages: "standard input" for "-".
std::string TOOL_InputName(const char* path);
