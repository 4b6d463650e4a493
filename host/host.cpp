// host/host.cpp: the host services every subsystem leans on: the process
// start with its checked standard output, the fatal exit, whole-file
// reading and the argument text. It depends on no subsystem.
#include "host/host.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

char argument_text[ARGUMENT_TEXT_SIZE];
uint32_t loaded_file_size;
void (*host_fatal_hook)(const char* message);
void (*host_report_hook)();
bool host_output_muted;

#ifdef PROGSVM_FUZZ
#include "host/fuzz_unwind.h"
#endif

// Prints "Error:" and the message formatted from [format] by printf rules,
// then ends the process with status 1; exit flushes standard output. The
// hook, when set, gets the message as printed.
void FatalError(const char* format, ...) {
    if (host_report_hook) host_report_hook();
    fputs("Error:", stdout);
    va_list args;
    va_start(args, format);
    char message[HOST_FATAL_MESSAGE_SIZE];
    if (host_fatal_hook) {
        va_list copy;
        va_copy(copy, args);
        vsnprintf(message, sizeof message, format, copy);
        va_end(copy);
    }
    vprintf(format, args);
    va_end(args);
    fputs("\n", stdout);
    if (host_fatal_hook) host_fatal_hook(message);
#ifdef PROGSVM_FUZZ
    HOST_FuzzUnwind();
#endif
    exit(1);
}

// Opens [path] read-only and without waiting (O_NONBLOCK: a FIFO without a
// writer opens at once instead of blocking) and fills [st] from the open
// descriptor; the descriptor of a regular file with a size is made blocking
// again (only such a file is known to read without waiting). -1 with errno
// when the open, the fstat or the flag change fails.
int HOST_OpenWithoutWaiting(const char* path, struct stat* st) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    if (fstat(fd, st) != 0) {
        int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    if (S_ISREG(st->st_mode) && st->st_size > 0) {  // such reads never wait; clear the flag all the same
        int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            int saved = errno;
            close(fd);
            errno = saved;
            return -1;
        }
    }
    return fd;
}

// A file system whose files the kernel makes as they are read: their size
// reads 0 whatever they hold, and a read may wait or take what it reads
// (the kernel's log). The file system tells, so no byte is read to find out.
bool HOST_IsKernelFile(int fd) {
    struct statfs fs;
    if (fstatfs(fd, &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case PSTOREFS_MAGIC:
    case BPF_FS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case EFIVARFS_MAGIC:
        return true;
    default:
        return false;
    }
}

// Reads the whole file at [path]; null when it cannot be opened, is not a
// regular file, is empty or too large, cannot be buffered or reads short.
// The open does not block (a FIFO without a writer is refused, not waited
// for) and the size is known before a byte is read: a kernel file that
// gives its size as 0 is refused unread. The LOAD_SLACK_BYTES behind the
// data are zero, the first of them ending the last text.
uint8_t* LoadWholeFile(const char* path) {
    struct stat st;
    int fd = HOST_OpenWithoutWaiting(path, &st);
    if (fd < 0) return nullptr;
    if (!S_ISREG(st.st_mode) || st.st_size <= 0 ||
        static_cast<uint64_t>(st.st_size) > 0x7FFFFFFFull - LOAD_SLACK_BYTES) {
        close(fd);
        return nullptr;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    // Zeroed by calloc: a buffer of this size comes from fresh pages of the
    // system, zero already, so the slack behind the file costs no clearing.
    uint8_t* buffer = static_cast<uint8_t*>(calloc(1, size + LOAD_SLACK_BYTES));
    if (!buffer) {
        close(fd);
        return nullptr;
    }
    size_t got = 0;
    while (got < size) {
        ssize_t n = read(fd, buffer + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    if (got < size) {
        free(buffer);
        return nullptr;
    }
    loaded_file_size = static_cast<uint32_t>(size);
    return buffer;
}

// Gives standard output its one large buffer.
void HOST_InitOutput() {
    static char output_buffer[1 << 16];
    setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
}

namespace {

const char* process_name = "progsvm";  // the word the line of HOST_OutputFailed begins with
bool output_closed_at_start;           // descriptor 1 was closed when the process started
bool input_closed_at_start;            // descriptor 0 was closed when the process started

// The writer of the standard output stream that HOST_StartProcess sets up:
// every flush of the stream comes here, so its failure is seen at once.
ssize_t WriteStreamBytes(void*, const char* data, size_t size) {
    HOST_WriteOutput(data, size);
    return static_cast<ssize_t>(size);
}

// Registered with atexit: the buffered output is written while the process
// can still report a failure, whichever way it ends.
void FlushOutputAtExit() { fflush(stdout); }

}  // namespace

bool HOST_InputClosedAtStart() { return input_closed_at_start; }
bool HOST_OutputClosedAtStart() { return output_closed_at_start; }

// Prints "NAME: standard output: CAUSE" on standard error, the cause the
// text of [error], and ends the process with status 1 at once: nothing is
// flushed again.
void HOST_OutputFailed(int error) {
    fprintf(stderr, "%s: standard output: %s\n", process_name, strerror(error));
    _exit(1);
}

// Writes all [size] bytes of [data] to descriptor 1, again after a partial
// write or an interruption. A write that fails, or any write at all when
// descriptor 1 was closed at start-up, ends the process through
// HOST_OutputFailed.
void HOST_WriteOutput(const char* data, size_t size) {
    if (host_output_muted) [[unlikely]] return;  // a replay: printed on the recorded run
    if (output_closed_at_start && size > 0) HOST_OutputFailed(EBADF);
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(1, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) HOST_OutputFailed(n < 0 ? errno : EIO);
        done += static_cast<size_t>(n);
    }
}

// Opens /dev/null on each closed standard descriptor, so that no file the
// program opens can take one; a closed descriptor 1 is remembered, so that
// output sent there fails. Then standard output becomes a stream with one
// large buffer that writes through HOST_WriteOutput, and is flushed at exit
// before the process ends.
void HOST_StartProcess(const char* name) {
    process_name = name;
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (fd == 0) input_closed_at_start = true;
        if (fd == 1) output_closed_at_start = true;
        if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd) {
            fprintf(stderr, "%s: cannot open /dev/null on closed descriptor %d\n", name, fd);
            _exit(1);
        }
    }
    cookie_io_functions_t writer = {nullptr, WriteStreamBytes, nullptr, nullptr};
    FILE* stream = fopencookie(nullptr, "w", writer);
    if (!stream) {
        fprintf(stderr, "%s: cannot set up standard output: %s\n", name, strerror(errno));
        _exit(1);
    }
    stdout = stream;
    HOST_InitOutput();
    atexit(FlushOutputAtExit);
}

// Joins the free arguments, each followed by one blank. Arguments that do
// not fit in 1023 characters are refused rather than cut.
void HOST_BuildArgumentText(int count, char** words) {
    size_t used = 0;
    argument_text[0] = '\0';
    for (int i = 0; i < count; i++) {
        size_t len = strlen(words[i]);
        if (used + len + 1 > ARGUMENT_TEXT_SIZE - 1)
            FatalError("main: the arguments do not fit in %d characters", ARGUMENT_TEXT_SIZE - 1);
        memcpy(argument_text + used, words[i], len);
        used += len;
        argument_text[used++] = ' ';
        argument_text[used] = '\0';
    }
}
