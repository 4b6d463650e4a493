// tools/tool_input.h: how every progstool command reads a whole input file:
// without blocking, regular files (or standard input) only, sizes checked first.
#pragma once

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
// "X is larger than N bytes".
bool TOOL_ReadInput(const char* path, int64_t limit, bool empty_ok, std::vector<uint8_t>* bytes,
                    std::string* error);

// The name of input [path] in messages: "standard input" for "-".
std::string TOOL_InputName(const char* path);
