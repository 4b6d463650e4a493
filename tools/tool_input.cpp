// tools/tool_input.cpp: TOOL_ReadInput, the one reader of whole input files
// for progstool: no open or read can block on a FIFO or grow without bound.
#include "tools/tool_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "exec/exec.h"
#include "host/host.h"
#include "progs/pr_lines.h"
#include "progs/progs.h"
#include "tools/value_texts.h"

namespace {

// Reads [fd] to its end into [bytes], at most [limit] + 1 bytes so that a
// larger input is seen; false with errno set on a read error.
bool ReadToEnd(int fd, int64_t limit, int64_t expected, size_t room_behind, std::vector<uint8_t>* bytes) {
    bytes->clear();
    size_t used = 0;
    // One byte more than the expected size lets the end be seen without growing the buffer: for
    // 1000 bytes, 1001 are asked for, the first read can bring 1000 and the next returns 0. An
    // unknown size starts at 65536, and limit + 1 caps both.
    size_t want = static_cast<size_t>(std::min<int64_t>(limit + 1, expected > 0 ? expected + 1 : 65536));
    bytes->reserve(want + room_behind);
    bytes->resize(want);
    for (;;) {
        if (used == bytes->size()) {
            // A full buffer of limit + 1 bytes proves the input too large. The loop stops and
            // leaves that length for the caller to test.
            if (static_cast<int64_t>(used) > limit) break;
            size_t grown = std::min<size_t>(bytes->size() * 2, static_cast<size_t>(limit) + 1);
            // Reserving before the resize keeps room_behind bytes of capacity free after every
            // growth.
            bytes->reserve(grown + room_behind);
            bytes->resize(grown);
        }
        ssize_t n = read(fd, bytes->data() + used, bytes->size() - used);
        if (n < 0) {
            // A signal interrupted the read before it brought data, so it is tried again.
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    // Cuts off the unused part of the buffer; shrinking a vector this way keeps its capacity, and
    // so the room behind the data.
    bytes->resize(used);
    return true;
}

// The program and command of the load that TOOL_PrepareLoad prepared.
std::string load_path;
std::string load_command;

// The fatal event behind the refusal of an unknown opcode, on standard
// error: the option that loads the file, for the commands that take it at
// a terminal (the adapter's editor shows the refusal's own line).
void HintUnknownOpcodes(const PR_HookInfo&) {
    if (load_command == "run" || load_command == "debug" || load_command == "profile") {
        fflush(stdout);
        fprintf(stderr, "progstool %s: --unknown-opcodes=at-run loads it; the run fails only if it is reached\n",
                load_command.c_str());
    }
}

// pr_load_options.refuse_unknown_opcode of progstool: the loader's refusal
// with the statement's function and place, then the hint.
[[noreturn]] void RefuseUnknownOpcode(int32_t s, uint16_t op) {
    const std::string where = TOOL_StatementWhere(load_path.c_str(), s);
    PR_AddHook(HintUnknownOpcodes, PR_HOOK_FATAL);
    FatalError("PR_LoadProgs: unknown opcode %d at statement %d%s\n", op, s, where.c_str());
}

}  // namespace

void TOOL_PrepareLoad(const char* command, const char* path) {
    load_path = path;
    load_command = command;
    pr_load_options.refuse_unknown_opcode = RefuseUnknownOpcode;
}

std::string TOOL_StatementWhere(const char* path, int32_t s) {
    const std::vector<int32_t> function_of =
        PR_MapStatements(progs.functions, progs.header->function_count, progs.header->statement_count);
    const int32_t f = function_of[static_cast<size_t>(s)];
    if (f <= 0) return " outside every function";
    const FunctionRecord& record = progs.functions[f];
    std::string where = " in function " + TOOL_EscapeControls(progs.strings + record.name);
    std::vector<int32_t> lines;
    if (PR_ReadLinesFor(path, PR_LineCountsOf(progs.header), &lines) && lines[static_cast<size_t>(s)] > 0)
        where += " at " + TOOL_EscapeControls(progs.strings + record.source_file) + ":" +
                 std::to_string(lines[static_cast<size_t>(s)]);
    return where;
}

std::string TOOL_InputName(const char* path) { return strcmp(path, "-") == 0 ? "standard input" : path; }

bool TOOL_ReadInput(const char* path, int64_t limit, bool empty_ok, std::vector<uint8_t>* bytes,
                    std::string* error, size_t room_behind) {
    const std::string name = TOOL_InputName(path);
    const bool standard_input = strcmp(path, "-") == 0;
    auto fail = [&](const std::string& message) {
        *error = message;
        bytes->clear();
        return false;
    };
    auto fail_errno = [&]() { return fail("cannot read " + name + ": " + strerror(errno)); };

    if (standard_input && HOST_InputClosedAtStart()) {
        errno = EBADF;
        return fail_errno();
    }
    struct stat st;
    int fd = standard_input ? STDIN_FILENO : HOST_OpenWithoutWaiting(path, &st);
    if (fd < 0) return fail_errno();
    struct Closer {
        int fd;
        bool own;
        ~Closer() {
            if (own) close(fd);
        }
    } closer{fd, !standard_input};

    if (standard_input && fstat(fd, &st) != 0) return fail_errno();
    if (S_ISDIR(st.st_mode)) return fail(name + " is a directory");
    if (!standard_input && !S_ISREG(st.st_mode)) return fail(name + " is not a regular file");
    const std::string too_large = name + " is larger than " + std::to_string(limit) + " bytes";
    if (S_ISREG(st.st_mode) && st.st_size > limit) return fail(too_large);
    if (S_ISREG(st.st_mode) && st.st_size == 0 && HOST_IsKernelFile(fd))
        return fail(name + " is a kernel file that gives its size as 0; it is not read");
    if (!ReadToEnd(fd, limit, S_ISREG(st.st_mode) ? st.st_size : 0, room_behind, bytes)) return fail_errno();
    if (static_cast<int64_t>(bytes->size()) > limit) return fail(too_large);
    if (bytes->empty() && !empty_ok) return fail(name + " is empty");
    return true;
}

bool TOOL_LooksLikeText(const std::vector<uint8_t>& bytes) {
    size_t n = std::min<size_t>(bytes.size(), 4096);
    for (size_t i = 0; i < n; i++) {
        uint8_t c = bytes[i];
        // Bytes from 0x7F up count as text, so UTF-8 passes, while a single zero byte in the
        // sample is enough to say no.
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    }
    return n > 0;
}

// Ends the process on failure, so callers need no error path. The reference is to one static
// buffer, so a later call changes the bytes seen through an earlier result.
const std::vector<uint8_t>& TOOL_ReadProgram(const char* command, const char* path) {
    // The image lives until the process ends, as the loader's buffer does.
    static std::vector<uint8_t> image;
    std::string error;
    if (!TOOL_ReadInput(path, PROGS_MAX_FILE_BYTES, false, &image, &error, LOAD_SLACK_BYTES)) {
        fflush(stdout);
        fprintf(stderr, "progstool %s: %s\n", command, error.c_str());
        exit(1);
    }
    // This must come before the slack is added, because its zero bytes would make a short text
    // look like a program file.
    if (TOOL_LooksLikeText(image)) {
        fflush(stdout);
        fprintf(stderr, "progstool %s: %s is a text file: assemble it with progstool asm\n", command,
                TOOL_InputName(path).c_str());
        exit(1);
    }
    image.resize(image.size() + LOAD_SLACK_BYTES, 0);  // within the capacity kept behind the data
    return image;
}

void TOOL_LoadProgram(const char* command, const char* path) {
    const std::vector<uint8_t>& image = TOOL_ReadProgram(command, path);
    TOOL_PrepareLoad(command, path);
    PR_LoadProgsFromBuffer(const_cast<uint8_t*>(image.data()), static_cast<uint32_t>(image.size() - LOAD_SLACK_BYTES));
}
