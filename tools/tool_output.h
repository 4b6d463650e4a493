// tools/tool_output.h: the one way progstool writes a file it is told to
// write (-o OUT and the like): never over an input, never half a file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// An output being written. A regular file goes to a temporary file beside
// it, created exclusively, and replaces OUT only when complete (SIGINT,
// SIGTERM or SIGHUP before then removes the temporary file); a character
// device and a FIFO are written in place; "-" (standard output) is kept in
// memory and written to descriptor 1 at the end, behind what standard
// output holds, so that its failure is this output's ("cannot write
// standard output").
struct ToolOutput {
    std::string command;  // "progstool asm", for messages
    std::string path;     // OUT as given
    std::string target;   // the file replaced at the end (OUT, or what its symbolic link names)
    std::string temp;     // the temporary file; empty when written in place
    int temp_slot = -1;   // its place among the files an ending signal removes; -1 for none
    FILE* file = nullptr; // where the bytes go
    bool is_stdout = false;
    bool failed = false;  // a write error has been reported
    char* held = nullptr; // standard output's bytes until the end
    size_t held_size = 0;
};

// Checks [path] as the output of [command] before anything is read or
// written: refused (message on stderr, false) when it is one of [inputs]
// (the same path, or the same file by device and inode; "-" among the inputs
// is standard input), a directory, neither a regular file, a character
// device nor a FIFO, or a write-protected regular file (as a shell's
// redirection refuses it; also for root).
bool TOOL_CheckOutput(const std::string& command, const std::string& path, const std::vector<std::string>& inputs);

// Opens [path] for writing as [out] (see ToolOutput); false, with the reason
// on stderr, when it cannot. Call TOOL_CheckOutput first.
bool TOOL_OpenOutput(ToolOutput* out, const std::string& command, const std::string& path);

// Ends [out]: with [keep] the bytes are flushed and the temporary file is
// renamed over the target; without it, or after any write error, only the
// temporary file is removed. False (reason on stderr) when the output was
// not completely written.
bool TOOL_CloseOutput(ToolOutput* out, bool keep);

// Writes [size] bytes of [data] to [path] as the output of [command]:
// TOOL_CheckOutput, TOOL_OpenOutput, one write, TOOL_CloseOutput.
bool TOOL_WriteOutput(const std::string& command, const std::string& path, const std::vector<std::string>& inputs,
                      const void* data, size_t size);
