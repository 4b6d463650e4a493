// builtins/pf_file.cpp: the file, input and system builtins: words from
// standard input, environment values, commands, and files by descriptor.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "builtins/builtins.h"
#include "exec/exec.h"
#include "exec/pr_outside.h"
#include "host/host.h"
#include "progs/pr_strings.h"

static_assert(INPUT_WORD_SIZE == 1024, "PF_ReadWord's scanf width is INPUT_WORD_SIZE - 1");

// Characters that one PF_FileReadLine result holds.
constexpr int LINE_TEXT_CHARS = TEMP_TEXT_SIZE - 1;

namespace {

// Bytes that PF_FileReadLine read past a full line result, by descriptor:
// the next call on that descriptor starts with it.
std::unordered_map<int, unsigned char> held_bytes;

// The descriptors PF_FileOpen gave the program and it has not closed: a
// fresh run closes them, as the end of a process would.
std::unordered_set<int> opened;

// A recorded run's reads of one line (IN_LINE): OUTSIDE_LOGGED collects
// them here, OUTSIDE_REPLAYED gives them back from [replayed].
std::string& LineBytes() {
    static std::string* bytes = new std::string;  // never destroyed: nothing to set up for a run that is not recorded
    return *bytes;
}
int64_t line_end = 1;                            // the result of the read that ended the line, 1 for none
const PR_OutsideEntry* replayed = nullptr;
size_t replayed_at = 0;

// Reads one byte of [fd] into [*byte]; the count read, 0 at the end and -1
// on failure, as the low-level read gives it.
// A read that a signal interrupted is tried again when a tool watching the
// run takes the interruption (the debugger stops the program there first).
ssize_t ReadByte(int fd, char* byte) {
    if (pr_outside_mode == OUTSIDE_REPLAYED) [[unlikely]] {
        if (replayed_at < replayed->bytes.size()) {
            *byte = replayed->bytes[replayed_at++];
            return 1;
        }
        return static_cast<ssize_t>(replayed->value);
    }
    for (;;) {
        ssize_t n = read(fd, byte, 1);
        if (n >= 0 || errno != EINTR || !pr_hooks.read_interrupted) {
            if (pr_outside_mode == OUTSIDE_LOGGED) [[unlikely]] {
                if (n > 0) LineBytes() += *byte;
                else line_end = n;
            }
            return n;
        }
        pr_hooks.read_interrupted();
    }
}

}  // namespace

// PF_ReadWord (30): the next white-space delimited word of standard input,
// in input_word_buffer. When no word comes (the end of input, or a read
// error) the buffer holds the empty text, so a program that reads until the
// empty word stops. A longer word than the buffer holds comes in pieces, one
// per call. Standard output is flushed first so that a prompt shows.
void PF_ReadWord() {
    if (pr_outside_mode != OUTSIDE_DIRECT) [[unlikely]] {
        if (pr_outside_mode == OUTSIDE_REPLAYED) {
            const std::string& word = PR_ReplayOutside(IN_WORD).bytes;
            memcpy(input_word_buffer, word.c_str(), word.size() + 1);
            PF_Return()->i = REF_INPUT_WORD;
            return;
        }
    }
    fflush(stdout);
    for (;;) {
        errno = 0;
        if (scanf("%1023s", input_word_buffer) == 1) break;
        input_word_buffer[0] = '\0';
        // A signal a tool watching the run takes (the debugger's Ctrl-C):
        // the read is tried again once the program goes on.
        if (!ferror(stdin) || errno != EINTR || !pr_hooks.read_interrupted) break;
        clearerr(stdin);
        pr_hooks.read_interrupted();
    }
    if (pr_outside_mode == OUTSIDE_LOGGED) [[unlikely]]
        PR_LogOutside(IN_WORD, 0, input_word_buffer, strlen(input_word_buffer));
    PF_Return()->i = REF_INPUT_WORD;
}

// PF_GetEnv (31): the value of the variable that the joined texts name, or
// the null reference when it is not set.
void PF_GetEnv() {
    const char* name = PF_JoinArgsWhole(0, "PF_GetEnv: the variable name exceeds %d characters");
    const char* value;
    if (pr_outside_mode == OUTSIDE_REPLAYED) [[unlikely]] {
        value = reinterpret_cast<const char*>(static_cast<uintptr_t>(PR_ReplayOutside(IN_ENVIRONMENT).value));
    } else {
        value = getenv(name);
        if (pr_outside_mode == OUTSIDE_LOGGED) [[unlikely]]
            PR_LogOutside(IN_ENVIRONMENT, static_cast<int64_t>(reinterpret_cast<uintptr_t>(value)));
    }
    PF_Return()->i = value ? PR_EnvironmentTextRef(value) : 0;
}

// PF_System (32): runs the joined texts through the command interpreter and
// waits for it; its status is not passed on. Standard output is flushed
// first so that the command's output follows what the program printed.
void PF_System() {
    const char* command = PF_JoinArgsWhole(0, "PF_System: the command exceeds %d characters");
    if (pr_outside_mode == OUTSIDE_REPLAYED) [[unlikely]] return;  // it ran on the recorded run
    fflush(stdout);
    if (system(command) == -1) {
        // the command could not be started; nothing is reported
    }
}

// PF_FileOpen (40): opens the file named by parameter 0 in the mode of
// parameter 1: 0 reads, 1 appends (creating), any other value empties the
// file first (creating). New files get read and write for the owner, under
// the umask. The descriptor, or -1, is returned as a float.
void PF_FileOpen() {
    const char* name = PF_ParmText(0);
    int32_t mode = PF_ParmTruncated(1);
    int flags;
    if (mode == 0)
        flags = O_RDONLY;
    else if (mode == 1)
        flags = O_WRONLY | O_CREAT | O_APPEND;
    else
        flags = O_WRONLY | O_CREAT | O_APPEND | O_TRUNC;
    // An open that waits (a FIFO without a writer) and that a signal a tool
    // watching the run takes interrupted is made again, as a read is. A
    // replay opens nothing: the descriptor is the recorded run's, which the
    // set of those open already holds.
    int fd;
    if (pr_outside_mode == OUTSIDE_REPLAYED) [[unlikely]] {
        fd = static_cast<int>(PR_ReplayOutside(IN_OPEN).value);
        if (fd >= 0) held_bytes.erase(fd);
        PF_Return()->f = static_cast<float>(fd);
        return;
    }
    while ((fd = open(name, flags, S_IRUSR | S_IWUSR)) < 0 && errno == EINTR && pr_hooks.read_interrupted)
        pr_hooks.read_interrupted();
    if (pr_outside_mode == OUTSIDE_LOGGED) [[unlikely]] PR_LogOutside(IN_OPEN, fd);
    if (fd >= 0) {
        held_bytes.erase(fd);
        opened.insert(fd);
    }
    PF_Return()->f = static_cast<float>(fd);
}

// PF_FileClose (41): closes the descriptor of parameter 0; failures are not
// reported. Standard output is flushed before descriptor 1 closes.
void PF_FileClose() {
    int32_t fd = PF_ParmTruncated(0);
    held_bytes.erase(fd);
    if (pr_outside_mode == OUTSIDE_REPLAYED) [[unlikely]] return;  // closed on the recorded run
    if (fd == 1) fflush(stdout);
    opened.erase(fd);
    close(fd);
}

// PF_FileReadLine (42): the next line of the descriptor of parameter 0,
// read one byte per read, in temp_text_buffer without its LF. A CR after
// the first byte is dropped and the byte behind it takes its place. The
// result is the null reference only when the line's first read gets no
// byte (the end of the file, or a read that fails); a line that was read,
// an empty one too, gives temp_text_buffer, so a loop on the reference
// sees every line. A line longer than 127 characters comes in pieces of
// 127, one per call; the LF right behind a full piece is consumed with it,
// so that a line of exactly 127 characters reads as one line.
void PF_FileReadLine() {
    int fd = PF_ParmTruncated(0);
    if (pr_outside_mode != OUTSIDE_DIRECT) [[unlikely]] {
        if (pr_outside_mode == OUTSIDE_REPLAYED) {
            replayed = &PR_ReplayOutside(IN_LINE);
            replayed_at = 0;
        } else {
            LineBytes().clear();
            line_end = 1;
        }
    }
    if (fd == 0 && pr_outside_mode != OUTSIDE_REPLAYED) fflush(stdout);  // a prompt shows before the read waits
    char* text = temp_text_buffer;
    memset(text, 0, LINE_TEXT_CHARS);
    int q = 0;
    bool got_byte = true;  // the line's first read gave a byte
    auto held = held_bytes.find(fd);
    if (held != held_bytes.end()) {
        text[0] = static_cast<char>(held->second);
        held_bytes.erase(held);
    } else {
        got_byte = ReadByte(fd, &text[0]) > 0;
    }
    // No byte: the end, read no further (a terminal's end of input is not
    // waited for twice).
    while (got_byte && text[q] != '\n') {
        if (q + 1 == LINE_TEXT_CHARS) {
            // The piece is full: look at one more byte. An LF (after the CR
            // rule) ends the line here; any other byte waits for the next call.
            q++;
            char next = 0;
            if (ReadByte(fd, &next) > 0) {
                if (next == '\r') ReadByte(fd, &next);
                if (next != '\n') held_bytes[fd] = static_cast<unsigned char>(next);
            }
            break;
        }
        q++;
        ssize_t count = ReadByte(fd, &text[q]);
        if (text[q] == '\r') ReadByte(fd, &text[q]);
        if (count <= 0) break;
    }
    text[q] = '\0';
    if (pr_outside_mode == OUTSIDE_LOGGED) [[unlikely]]
        PR_LogOutside(IN_LINE, line_end, LineBytes().data(), LineBytes().size());
    PF_Return()->i = got_byte ? REF_TEMP_TEXT : 0;
}

// PF_FileWrite (43): writes the joined texts of parameters 1 on to the
// descriptor of parameter 0 with one write, no newline added; failures are
// not reported, except on descriptor 1: standard output that cannot be
// written ends the process as it does for printed text. Standard output is
// flushed before a write to descriptor 1 or 2 so that the texts keep their
// order with what the program printed.
void PF_FileWrite() {
    int32_t fd = PF_ParmTruncated(0);
    const char* text = PF_JoinArgsWhole(1, "PF_FileWrite: the text to write exceeds %d characters");
    size_t length = strlen(text);
    if (pr_outside_mode == OUTSIDE_REPLAYED) [[unlikely]] return;  // written on the recorded run
    if (fd == 1 || fd == 2) fflush(stdout);
    if (fd == 1) {
        HOST_WriteOutput(text, length);
    } else if (length > 0) {
        // Failures are not reported; a write that a signal interrupted
        // before it wrote anything is made again, once a tool watching the
        // run has taken the interruption (a write to a FIFO nobody reads
        // waits, and the debugger stops it there, as it stops a read).
        while (write(fd, text, length) < 0 && errno == EINTR)
            if (pr_hooks.read_interrupted) pr_hooks.read_interrupted();
    }
}

void PF_ResetFileReads() {
    held_bytes.clear();
    // The standard descriptors stay: the next run reads and writes there.
    for (int fd : opened)
        if (fd > 2) close(fd);
    opened.clear();
}

std::vector<std::pair<int, unsigned char>> PF_HeldBytes() {
    std::vector<std::pair<int, unsigned char>> held(held_bytes.begin(), held_bytes.end());
    std::sort(held.begin(), held.end());
    return held;
}

void PF_SetHeldBytes(const std::vector<std::pair<int, unsigned char>>& held) {
    held_bytes.clear();
    held_bytes.insert(held.begin(), held.end());
}
