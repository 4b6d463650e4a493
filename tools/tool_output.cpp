// tools/tool_output.cpp: safe writing of a named output file: checks against
// the inputs, a temporary file renamed into place, write errors reported.
#include "tools/tool_output.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host.h"

namespace {

// Prints "COMMAND: cannot write PATH: REASON" on stderr.
void Refuse(const std::string& command, const std::string& path, const char* reason) {
    fflush(stdout);
    fprintf(stderr, "%s: cannot write %s: %s\n", command.c_str(), path.c_str(), reason);
}

// Records a failed write of [out] with the reason [error] (an errno), once.
void WriteFailed(ToolOutput* out, int error) {
    // Only the first failure is reported, so an fclose that fails after a failed flush adds no
    // second message.
    if (out->failed) return;
    out->failed = true;
    // A stream can be in error while errno is 0; EIO then stands in as the reason.
    Refuse(out->command, out->is_stdout ? "standard output" : out->path, strerror(error ? error : EIO));
}

// The permission bits a new file gets: 0666 less the process's umask.
mode_t NewFileMode() {
    // umask returns the old mask only while setting a new one, so the second call puts it back. A
    // mask of 022 gives 0644.
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// True, with the refusal printed, when the existing regular file [path]
// ([st] its status) is write-protected: a shell's redirection refuses such
// a file, and so does every output here, also for root, whom the
// system would let write it. Removing it or adding a write permission
// lifts the refusal.
bool WriteProtected(const std::string& command, const std::string& path, const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return false;
    if (access(path.c_str(), W_OK) != 0) {
        Refuse(command, path, strerror(errno));
        return true;
    }
    if ((st.st_mode & 0222) == 0) {
        Refuse(command, path, "it is write-protected (no write permission); remove it or make it writable");
        return true;
    }
    return false;
}

// The temporary files being written, removed when SIGINT, SIGTERM or
// SIGHUP ends the process. A slot's path is written before it is marked in
// use and unmarked only once the file is renamed or removed, so the
// handler, which reads nothing else, never leaves one behind. A slot names
// the process that made the file: a forked child (progstool test's) that a
// signal ends leaves its parent's files alone.
constexpr int TEMP_SLOTS = 8;
struct TempSlot {
    char path[PATH_MAX];
    pid_t owner;
    volatile sig_atomic_t in_use;
};
TempSlot temp_slots[TEMP_SLOTS];
const int TEMP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// Removes the temporary files, then ends the process by [signal] as it
// would have ended without the handler.
void RemoveTempsAndDie(int signal) {
    for (TempSlot& slot : temp_slots)
        if (slot.in_use && slot.owner == getpid()) unlink(slot.path);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal, &plain, nullptr);
    raise(signal);
}

// Puts the handler in place for each of TEMP_SIGNALS that nothing else
// handles or ignores (the debuggers take SIGINT for themselves), once.
void CatchEndingSignals() {
    static bool done = false;
    if (done) return;
    done = true;
    for (int signal : TEMP_SIGNALS) {
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
        struct sigaction catcher {};
        catcher.sa_handler = RemoveTempsAndDie;
        sigemptyset(&catcher.sa_mask);
        for (int other : TEMP_SIGNALS) sigaddset(&catcher.sa_mask, other);
        sigaction(signal, &catcher, nullptr);
    }
}

// Marks [path] as a temporary file to remove at an ending signal; the
// slot's index, -1 when every slot is taken (the file is then only
// removed by TOOL_CloseOutput).
int HoldTemp(const std::string& path) {
    CatchEndingSignals();
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < TEMP_SLOTS; i++)
        if (!temp_slots[i].in_use) {
            memcpy(temp_slots[i].path, path.c_str(), path.size() + 1);
            temp_slots[i].owner = getpid();
            temp_slots[i].in_use = 1;
            return i;
        }
    return -1;
}

}  // namespace

bool TOOL_CheckOutput(const std::string& command, const std::string& path, const std::vector<std::string>& inputs) {
    if (path.empty()) {
        Refuse(command, "''", "the output file name is empty");
        return false;
    }
    if (path == "-") return true;
    struct stat out;
    bool exists = stat(path.c_str(), &out) == 0;
    for (const std::string& in : inputs) {
        struct stat st;
        bool same = in == path;
        if (!same && exists && S_ISREG(out.st_mode)) {
            bool have = in == "-" ? fstat(STDIN_FILENO, &st) == 0 : stat(in.c_str(), &st) == 0;
            same = have && st.st_dev == out.st_dev && st.st_ino == out.st_ino;
        }
        if (same) {
            std::string reason = "it is also the input " + (in == "-" ? std::string("(standard input)") : in) +
                                 "; choose another output";
            Refuse(command, path, reason.c_str());
            return false;
        }
    }
    if (!exists) {
        struct stat link;
        if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            Refuse(command, path, "it is a symbolic link to a file that does not exist");
            return false;
        }
        return true;
    }
    if (S_ISDIR(out.st_mode)) {
        Refuse(command, path, strerror(EISDIR));
        return false;
    }
    if (!S_ISREG(out.st_mode) && !S_ISCHR(out.st_mode) && !S_ISFIFO(out.st_mode)) {
        Refuse(command, path, "it is neither a regular file, a character device nor a FIFO");
        return false;
    }
    return !WriteProtected(command, path, out);
}

bool TOOL_OpenOutput(ToolOutput* out, const std::string& command, const std::string& path) {
    *out = ToolOutput{};
    out->command = command;
    out->path = path;
    if (path == "-") {
        out->is_stdout = true;
        out->file = open_memstream(&out->held, &out->held_size);
        if (!out->file) {
            Refuse(command, "standard output", strerror(errno));
            return false;
        }
        return true;
    }
    struct stat st;
    bool exists = stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {  // a device or a FIFO: written where it is
        int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 || !(out->file = fdopen(fd, "wb"))) {
            int error = errno;
            if (fd >= 0) close(fd);
            Refuse(command, path, strerror(error));
            return false;
        }
        return true;
    }
    if (exists && WriteProtected(command, path, st)) return false;
    out->target = path;
    struct stat link;
    if (exists && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // The link stays; the file it names is replaced.
        char resolved[PATH_MAX];
        if (!realpath(path.c_str(), resolved)) {
            Refuse(command, path, strerror(errno));
            return false;
        }
        out->target = resolved;
    }
    size_t slash = out->target.find_last_of('/');
    std::string folder = slash == std::string::npos ? "" : out->target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? out->target : out->target.substr(slash + 1);
    std::string name = folder + "." + base + ".XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    int fd = mkostemp(buffer.data(), O_CLOEXEC);  // O_CREAT | O_EXCL: a new file, never a link's target
    if (fd < 0) {
        Refuse(command, path, strerror(errno));
        return false;
    }
    out->temp = buffer.data();
    out->temp_slot = HoldTemp(out->temp);
    fchmod(fd, exists ? (st.st_mode & 0777) : NewFileMode());  // a replaced file keeps its permissions
    out->file = fdopen(fd, "wb");
    if (!out->file) {
        int error = errno;
        close(fd);
        unlink(out->temp.c_str());
        if (out->temp_slot >= 0) temp_slots[out->temp_slot].in_use = 0;
        Refuse(command, path, strerror(error));
        return false;
    }
    return true;
}

bool TOOL_CloseOutput(ToolOutput* out, bool keep) {
    if (out->file) {
        errno = 0;
        if (keep && !out->failed && (fflush(out->file) != 0 || ferror(out->file))) WriteFailed(out, errno);
        if (fclose(out->file) != 0 && keep) WriteFailed(out, errno);
        out->file = nullptr;
    }
    if (out->is_stdout) {
        if (keep && !out->failed) {
            fflush(stdout);  // what standard output holds goes first
            if (HOST_OutputClosedAtStart() && out->held_size) WriteFailed(out, EBADF);
            for (size_t done = 0; !out->failed && done < out->held_size;) {
                ssize_t n = write(STDOUT_FILENO, out->held + done, out->held_size - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) WriteFailed(out, n < 0 ? errno : EIO);
                else done += static_cast<size_t>(n);
            }
        }
        free(out->held);
        out->held = nullptr;
        out->held_size = 0;
    }
    bool done = keep && !out->failed;
    if (done && !out->temp.empty() && rename(out->temp.c_str(), out->target.c_str()) != 0) {
        WriteFailed(out, errno);
        done = false;
    }
    if (!done && !out->temp.empty()) unlink(out->temp.c_str());
    if (out->temp_slot >= 0) temp_slots[out->temp_slot].in_use = 0;
    out->temp_slot = -1;
    out->temp.clear();
    return done || !keep;
}

bool TOOL_WriteOutput(const std::string& command, const std::string& path, const std::vector<std::string>& inputs,
                      const void* data, size_t size) {
    // TOOL_OpenOutput does not know the inputs, so this check has to come first.
    if (!TOOL_CheckOutput(command, path, inputs)) return false;
    ToolOutput out;
    if (!TOOL_OpenOutput(&out, command, path)) return false;
    errno = 0;
    // Size 0 skips the write and still produces an empty file. A short write sets failed, which
    // makes the close below drop the temporary file and return false.
    if (size && fwrite(data, 1, size, out.file) != size) WriteFailed(&out, errno);
    return TOOL_CloseOutput(&out, true);
}
