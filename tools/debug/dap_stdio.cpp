// tools/debug/dap_stdio.cpp: the transport of progstool debug --dap: the
// protocol on the process's standard input and output, the program's own
// standard output and error caught in pipes and sent as output events.
//
// Threads: a reader cuts the protocol input into messages and queues them;
// a writer writes the protocol output; a pump turns what the program writes
// into output events. The program and the session run on the main thread
// only. A message that the main thread does not take at once (the program
// waits in a read) is followed by a signal that only interrupts the call:
// the engine's safe point for an interrupted read serves it on the main
// thread, and the read goes on.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "progs/progs.h"
#include "tools/debug/dap.h"
#include "tools/debug/record.h"
#include "tools/debug/debug.h"
#include "tools/measure/line_reports.h"
#include "tools/debug/debug_state.h"
#include "tools/tool.h"
#include "tools/tool_input.h"

namespace {

constexpr size_t MAX_QUEUED_MESSAGES = 1024;
constexpr size_t MAX_QUEUED_BYTES = 64u << 20;  // bodies waiting, at most
constexpr size_t MAX_OUTGOING_BYTES = 16u << 20;

int protocol_in = -1;   // the client's messages
int protocol_out = -1;  // to the client
int program_out = -1;   // read end of the program's standard output
int program_err = -1;   // read end of the program's standard error
TOOL_Limits limits;     // the limit options of the command line
pthread_t main_thread;

// What the threads share is never destroyed: a thread may still use it when
// the process ends, and destroying a condition waits for its waiters.
// Incoming messages.
std::mutex& in_mutex = *new std::mutex;
std::condition_variable& in_ready = *new std::condition_variable;
std::condition_variable& in_taken = *new std::condition_variable;
std::deque<DAP_Incoming>& incoming = *new std::deque<DAP_Incoming>;
uint64_t pushed = 0, taken = 0;
size_t queued_bytes = 0;
std::atomic<bool> in_pending{false};
std::atomic<bool> program_running{false};  // the program runs and is not stopped

// Outgoing frames.
std::mutex& out_mutex = *new std::mutex;
std::condition_variable& out_ready = *new std::condition_variable;
std::condition_variable& out_room = *new std::condition_variable;
std::deque<std::string>& outgoing = *new std::deque<std::string>;
size_t outgoing_bytes = 0;
bool writing = false;  // the writer holds a frame it has not finished
int64_t next_seq = 1;

// The program's output.
std::mutex& pump_mutex = *new std::mutex;
std::string* const held = new std::string[2];  // an incomplete UTF-8 sequence at the end of the last read

// Queues [message] for the writer, numbered with the next seq.
void Send(const nlohmann::json& message) {
    std::unique_lock<std::mutex> lock(out_mutex);
    nlohmann::json m = message;
    m["seq"] = next_seq++;
    std::string frame = DAP_Frame(m);
    // A client that does not read holds the sender back rather than growing the queue.
    out_room.wait(lock, [] { return outgoing_bytes < MAX_OUTGOING_BYTES; });
    outgoing_bytes += frame.size();
    outgoing.push_back(std::move(frame));
    out_ready.notify_one();
}

// The writer thread: frames to the client in order. A client that has gone
// ends the session.
void Writer() {
    while (true) {
        std::string frame;
        {
            std::unique_lock<std::mutex> lock(out_mutex);
            out_ready.wait(lock, [] { return !outgoing.empty(); });
            frame = std::move(outgoing.front());
            outgoing.pop_front();
            writing = true;
        }
        size_t done = 0;
        while (done < frame.size()) {
            ssize_t n = write(protocol_out, frame.data() + done, frame.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) _exit(0);
            done += static_cast<size_t>(n);
        }
        std::lock_guard<std::mutex> lock(out_mutex);
        writing = false;
        outgoing_bytes -= frame.size();
        out_room.notify_all();
    }
}

// The bytes at the end of [text] that begin a UTF-8 sequence not yet complete.
size_t IncompleteTail(const std::string& text) {
    for (size_t back = 1; back <= 3 && back <= text.size(); back++) {
        unsigned char c = static_cast<unsigned char>(text[text.size() - back]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return need > back ? back : 0;
    }
    return 0;
}

// Sends what the program wrote so far (pump_mutex held).
void DrainLocked() {
    const int fds[2] = {program_out, program_err};
    static const char* const categories[2] = {"stdout", "stderr"};
    for (int i = 0; i < 2; i++) {
        std::string text = held[i];
        char buffer[65536];
        while (text.size() < (1u << 20)) {
            ssize_t n = read(fds[i], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        size_t keep = IncompleteTail(text);
        held[i] = text.substr(text.size() - keep);
        text.resize(text.size() - keep);
        if (text.empty()) continue;
        Send({{"type", "event"}, {"event", "output"}, {"body", {{"category", categories[i]}, {"output", text}}}});
    }
}

// The pump thread: the program's output as it comes. A pipe whose writing
// end the program closed is watched no more (poll would report its hang-up
// again and again); what was in it has been sent.
void Pump() {
    pollfd fds[2] = {{program_out, POLLIN, 0}, {program_err, POLLIN, 0}};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
        std::lock_guard<std::mutex> lock(pump_mutex);
        DrainLocked();
        for (pollfd& p : fds)
            if (p.fd >= 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN)) p.fd = -1;
    }
}

// Sends what the program printed so far, its buffered output first.
void FlushOutput() {
    fflush(stdout);
    fflush(stderr);
    std::lock_guard<std::mutex> lock(pump_mutex);
    DrainLocked();
}

// The handler of the hand-over signal: it does nothing but interrupt the
// call the main thread waits in (it is set without SA_RESTART).
void OnHandOver(int) {}

// Queues a message. While the program runs, the main thread is made to take
// it: at its next statement, or, when it has not within 2 ms, through the
// signal that interrupts a read it waits in.
void Push(DAP_Incoming in) {
    std::unique_lock<std::mutex> lock(in_mutex);
    // A client that sends faster than the session takes waits: at most so
    // many messages, and so many bytes of them, are held (one always fits).
    const size_t bytes = in.bytes;
    in_taken.wait(lock, [bytes] {
        return incoming.empty() || (incoming.size() < MAX_QUEUED_MESSAGES && queued_bytes + bytes <= MAX_QUEUED_BYTES);
    });
    queued_bytes += bytes;
    incoming.push_back(std::move(in));
    uint64_t mine = ++pushed;
    in_pending = true;
    in_ready.notify_all();
    while (taken < mine && program_running.load()) {
        if (in_taken.wait_for(lock, std::chrono::milliseconds(2), [mine] { return taken >= mine || !program_running.load(); }))
            break;
        pthread_kill(main_thread, SIGUSR1);
    }
}

// The reader thread.
void Reader() {
    DAP_Framer framer;
    std::vector<char> buffer(65536);
    while (true) {
        ssize_t n = read(protocol_in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        DAP_Feed(&framer, buffer.data(), static_cast<size_t>(n));
        std::string text;
        DAP_FrameKind kind;
        while ((kind = DAP_NextFrame(&framer, &text)) != FRAME_NONE) {
            DAP_Incoming in{};
            if (kind == FRAME_ERROR) {
                in.kind = DAP_Incoming::MALFORMED;
                in.error = text;
            } else {
                DAP_ParseBody(text, &in);
                in.bytes = text.size();
            }
            Push(std::move(in));
        }
    }
    DAP_Incoming closed{};
    closed.kind = DAP_Incoming::CLOSED;
    Push(std::move(closed));
}

// The next message, waiting for one.
DAP_Incoming Next() {
    std::unique_lock<std::mutex> lock(in_mutex);
    in_ready.wait(lock, [] { return !incoming.empty(); });
    DAP_Incoming in = std::move(incoming.front());
    incoming.pop_front();
    queued_bytes -= in.bytes;
    taken++;
    in_pending = !incoming.empty();
    in_taken.notify_all();
    return in;
}

// True when a message waits.
bool Pending() { return in_pending.load(std::memory_order_relaxed); }

// Loads the program file [path] (absolute: the launch makes it so, and "-"
// names a file there) with its line table and the limits of the command line.
bool Load(const std::string& path, std::string* error) {
    static std::vector<uint8_t> image;  // lives as long as the program
    if (!TOOL_ReadInput(path.c_str(), PROGS_MAX_FILE_BYTES, false, &image, error, LOAD_SLACK_BYTES)) return false;
    if (TOOL_LooksLikeText(image)) {
        *error = path + " is a text file: assemble it with progstool asm";
        return false;
    }
    const size_t size = image.size();
    image.resize(size + LOAD_SLACK_BYTES, 0);
    TOOL_PrepareLoad("debug --dap", path.c_str());
    try {
        PR_LoadProgsFromBuffer(image.data(), static_cast<uint32_t>(size));  // a refusal goes through the fatal path
    } catch (...) {
        progs.buffer = nullptr;  // the image is this function's: a fresh run after the refusal does not free it
        throw;
    }
    if (TOOL_ApplyLimits("debug", limits) != 0) {
        *error = "the limits do not fit this program (--entities)";
        return false;
    }
    TOOL_EnableLineReports(path.c_str());  // the line table, and FILE:LINE in traces and error reports
    return true;
}

// Makes [path] (or /dev/null for "") the program's standard input.
bool SetStdin(const std::string& path, std::string* error) {
    struct stat st;
    int fd = path.empty() ? open("/dev/null", O_RDONLY | O_CLOEXEC) : HOST_OpenWithoutWaiting(path.c_str(), &st);
    if (fd < 0) {
        *error = "cannot open " + (path.empty() ? std::string("/dev/null") : path) + ": " + strerror(errno);
        return false;
    }
    if (!path.empty() && S_ISDIR(st.st_mode)) {
        close(fd);
        *error = path + " is a directory";
        return false;
    }
    // The program reads as from any input: a FIFO or a terminal waits.
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    dup2(fd, 0);
    close(fd);
    return true;
}

// Notes whether the program runs now.
void Running(bool now) { program_running = now; }

// Sends what is queued (for at most two seconds: a client that reads
// nothing does not hold the end back), then ends the process.
[[noreturn]] void End(int status) {
    program_running = false;
    {
        std::unique_lock<std::mutex> lock(out_mutex);
        out_room.wait_for(lock, std::chrono::seconds(2), [] { return outgoing.empty() && !writing; });
    }
    _exit(status);
}

// The usage of progstool debug --dap, on [out].
void AdapterUsage(FILE* out) {
    fprintf(out,
            "usage: progstool debug --dap [--source-dir DIR] [LIMITS]\n\n"
            "Speaks the Debug Adapter Protocol on standard input and output, for\n"
            "editors: the launch request names the program, its arguments, folder,\n"
            "source folder and standard input (/dev/null unless named). What the\n"
            "program prints reaches the client as output events. docs/debugging.md\n"
            "shows the editor set-ups.\n\n"
            "%s\n%s",
            TOOL_LIMITS_USAGE, TOOL_SPELLINGS_USAGE);
}

}  // namespace

// progstool debug: reads the options once, then runs the adapter with
// --dap among them, else the command-line debugger.
int TOOL_DebugCommand(int argc, char** argv) {
    const char* commands_path = nullptr;
    bool dap = false;
    bool record = false;
    size_t record_limit = DBG_RECORD_LIMIT_DEFAULT;
    TOOL_Limits given = TOOL_DefaultLimits();
    std::vector<TOOL_Option> options = {
        {"commands", 0, "FILE", false, TOOL_SetText(&commands_path)},
        {"source-dir", 0, "DIR", false,
         [](const char* dir) {
             dbg.source_dir = dir;
             return 0;
         }},
        {"dap", 0, nullptr, false, TOOL_SetFlag(&dap)},
        {"record", 0, nullptr, false, TOOL_SetFlag(&record)},
        {"record-limit", 0, "SIZE", false,
         [&record_limit](const char* size) {
             if (DBG_ParseRecordLimit(size, &record_limit)) return 0;
             return TOOL_UsageError("debug", "'--record-limit=%s' takes a size: bytes, or a number with K, M or G", size);
         }},
    };
    for (TOOL_Option& o : TOOL_LimitOptions("debug", &given)) options.push_back(o);
    std::vector<char*> words;  // PROGRAM and its ARGS
    int status = TOOL_ParseOptions("debug", argc, argv, options, false, &words);
    if (status == TOOL_HELP && dap) {
        AdapterUsage(stdout);
        return 0;
    }
    if (status == TOOL_HELP) {  // the debugger's usage, to which the adapter's line is added
        TOOL_DebugUsage(stdout);
        printf("\nprogstool debug --dap [--source-dir DIR] [LIMITS] speaks the Debug Adapter\n"
               "Protocol on standard input and output for editors instead\n"
               "(progstool debug --dap --help).\n");
        return 0;
    }
    if (status) return status;
    if (!dap && words.empty()) return TOOL_MissingOperand("debug", "PROGRAM");
    if (!dap) {
        DBG_RecordOptions(record, record_limit);
        return TOOL_Debug(commands_path, given, words);
    }
    if (record) return TOOL_UsageError("debug", "--record does not go with --dap: the launch's \"record\" asks for it");
    if (commands_path) return TOOL_UsageError("debug", "--commands does not go with --dap");
    if (!words.empty())
        return TOOL_UsageError("debug", "--dap takes no PROGRAM ('%s'): the launch request names it", words[0]);
    return TOOL_DebugAdapter(given);
}

// progstool debug --dap: sets up the streams and threads, then runs the session.
int TOOL_DebugAdapter(const TOOL_Limits& given) {
    limits = given;
    fflush(stdout);
    // The protocol keeps the standard descriptors as they came; the program
    // gets /dev/null to read and pipes to write.
    protocol_in = fcntl(0, F_DUPFD_CLOEXEC, 3);
    protocol_out = fcntl(1, F_DUPFD_CLOEXEC, 3);
    int out_pipe[2], err_pipe[2];
    if (protocol_in < 0 || protocol_out < 0 || pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
        return TOOL_Fail("debug", "cannot set up the protocol streams: %s", strerror(errno));
    std::string error;
    if (!SetStdin("", &error)) return TOOL_Fail("debug", "%s", error.c_str());
    fflush(stderr);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[1]);
    close(err_pipe[1]);
    program_out = out_pipe[0];
    program_err = err_pipe[0];
    fcntl(program_out, F_SETFL, fcntl(program_out, F_GETFL) | O_NONBLOCK);
    fcntl(program_err, F_SETFL, fcntl(program_err, F_GETFL) | O_NONBLOCK);
    setvbuf(stderr, nullptr, _IONBF, 0);

    main_thread = pthread_self();
    struct sigaction action {};
    action.sa_handler = OnHandOver;
    action.sa_flags = 0;  // no SA_RESTART: a read the program waits in ends with EINTR
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);
    // The helper threads never take the hand-over signal, and see a client
    // that has gone as a failed write, not as a signal.
    sigset_t blocked, old;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigaddset(&blocked, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &blocked, &old);
    std::thread(Reader).detach();
    std::thread(Writer).detach();
    std::thread(Pump).detach();
    pthread_sigmask(SIG_SETMASK, &old, nullptr);

    static const DAP_Transport transport = {Next, Pending, Send, FlushOutput, Load, SetStdin, Running, End};
    DAP_RunSession(transport);
}
