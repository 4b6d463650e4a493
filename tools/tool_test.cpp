// tools/tool_test.cpp: progstool test, which runs each test function of a
// program in a process of its own, forked from one load, and reports them.
//
// The program is read, checked and started once (global store, pool,
// texts); each test runs in a child forked from that state, so copy-on-write
// gives it the image of a fresh start without a second load. The child's
// standard output and error go to a pipe (what the test printed); at the
// first line of an error report the child sends the rest of its output to
// a buffer instead (the report), and at its end it writes its outcome to a
// second pipe. -j N keeps N children running; the report is written in the
// program's order as the outcomes come in.
#include <fcntl.h>
#include <fnmatch.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "exec/exec.h"
#include "host/host.h"
#include "host/startup.h"
#include "progs/pr_lines.h"
#include "progs/pr_strings.h"
#include "progs/progs.h"
#include "tools/measure/line_reports.h"
#include "tools/value_texts.h"
#include "tools/tool.h"
#include "tools/tool_input.h"
#include "tools/tool_output.h"
#include "tools/tool_test.h"

namespace {

const char* const COMMAND = "test";
constexpr int JOBS_MAX = 1024;
constexpr size_t RESULT_LIMIT = 16 << 20;  // a child's outcome record, at most

// One test function of the program.
struct TestFunction {
    int32_t number;    // its index in the function table
    std::string name;
    bool chosen;       // by the filters (all when there are none)
};

// The options of the command and the loaded program's tests.
struct TestRun {
    std::vector<std::string> filters;
    bool lines = false;
    bool coverage = false;
    int32_t setup = 0;  // the setup function, 0 for none
    std::vector<TestFunction> tests;
} run;

// The state of a test's own process, after the fork.
struct Child {
    int result_fd = -1;
    bool in_setup = false;
    bool reporting = false;        // the error report has begun; standard output is the report buffer
    char* report = nullptr;        // the report buffer's bytes
    size_t report_size = 0;
    bool runtime_error = false;    // the report is a run-time error's
    std::string runtime_message;
    int32_t statement = -1;        // the failing statement
} child;

// One running child, in the parent.
struct Worker {
    size_t index;                  // into run.tests
    pid_t pid;
    int out_fd;                    // what the test prints; -1 once closed
    int result_fd;
    std::string output;
    uint64_t output_cut = 0;
    std::string result;
    std::chrono::steady_clock::time_point start;
};

// Prints the usage of progstool test.
void Usage() {
    printf("usage: progstool test [--filter=PATTERN] [--format=text|tap|junit] [-o FILE] [-j N]\n"
           "                      [--coverage=FILE [--source-dir DIR]] [--lines] [--verbose]\n"
           "                      [LIMITS] PROGRAM\n\n"
           "Runs every test of PROGRAM, each in a fresh start of the program: a test is a\n"
           "function whose name begins with test_ and that takes no parameters. A function\n"
           "named setup, when there is one, runs before each test in the same start. A test\n"
           "passes when it returns; it fails on a run-time error, the error or objerror\n"
           "builtin, another fatal error or a limit (a test that never ends meets the\n"
           "statement limit). What a test prints is kept and shown with its failure.\n"
           "Tests run in the current folder and share it (docs/testing.md).\n\n"
           "  --filter=PATTERN  run only the tests whose name matches PATTERN, a shell\n"
           "                    pattern (* ? [...]); a PATTERN without those characters\n"
           "                    matches every name that holds it; repeated: any of them\n"
           "  --format=text     the default: one line per test, the failures' reports and\n"
           "                    output, the summary\n"
           "  --format=tap      TAP version 13, for prove and other TAP consumers\n"
           "  --format=junit    JUnit XML, for CI systems\n"
           "  -o FILE, --output=FILE\n"
           "                    write the report to FILE (replaced when complete); the\n"
           "                    summary goes to standard error\n"
           "  -j N, --jobs=N    run N tests at a time, 1 to %d (default 1); the report\n"
           "                    keeps the program's order\n"
           "  --coverage=FILE   add every test's statements and branches to the lcov\n"
           "                    tracefile FILE, as run --coverage does\n"
           "  --source-dir DIR  look for the source files the tracefile names under DIR\n"
           "  --lines           FILE:LINE from the line table beside PROGRAM in the\n"
           "                    reports, as run --lines gives them\n"
           "  --verbose         show the output of every test, passed ones too\n\n"
           "%s\n"
           "The summary is \"N passed, N failed\" (\", N skipped\" when a filter left tests\n"
           "out): the last line of a text report, and on standard error with -o or\n"
           "another format. Status 0 when every test chosen passed, 1 when one failed or\n"
           "the program has no test, 2 for a usage error.\n\n%s",
           JOBS_MAX, TOOL_LIMITS_USAGE, TOOL_SPELLINGS_USAGE);
}

// True when [name] matches one of the filters, or there are none.
bool Chosen(const std::string& name) {
    if (run.filters.empty()) return true;
    for (const std::string& f : run.filters) {
        if (f.find_first_of("*?[") == std::string::npos ? name.find(f) != std::string::npos
                                                        : fnmatch(f.c_str(), name.c_str(), 0) == 0)
            return true;
    }
    return false;
}

// The name of function [i] of the loaded program.
std::string FunctionName(int32_t i) {
    const char* name = PR_StringText(progs.functions[i].name);
    return name ? name : "";
}

// Finds the tests and the setup function of the loaded program. False, with
// a message, when setup is not a compiled function without parameters.
bool FindTests() {
    for (int32_t i = 1; i < progs.header->function_count; i++) {
        const FunctionRecord& f = progs.functions[i];
        const std::string name = FunctionName(i);
        if (name == "setup") {
            if (f.entry_statement < 0 || f.param_count != 0) {
                TOOL_Fail(COMMAND, "setup %s; a setup function is compiled code that takes no parameters",
                          f.entry_statement < 0 ? "is a builtin" : "takes parameters");
                return false;
            }
            if (!run.setup) run.setup = i;
            continue;
        }
        if (name.compare(0, 5, "test_") != 0) continue;
        if (f.entry_statement < 0 || f.param_count != 0) {
            fflush(stdout);
            fprintf(stderr, "progstool test: warning: %s %s; not a test\n", TOOL_EscapeControls(name).c_str(),
                    f.entry_statement < 0 ? "is a builtin" : "takes parameters");
            continue;
        }
        run.tests.push_back({i, name, Chosen(name)});
    }
    return true;
}

// --- The test's own process ---

// Appends [field] to [record] as its length, a colon and its bytes.
void AddField(std::string* record, const std::string& field) {
    *record += std::to_string(field.size()) + ":" + field;
}

// Writes [record] to the outcome pipe in full.
void WriteRecord(const std::string& record) {
    size_t done = 0;
    while (done < record.size()) {
        ssize_t n = write(child.result_fd, record.data() + done, record.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the parent is gone
        done += static_cast<size_t>(n);
    }
}

// Adds the test's counts to the tracefile, standard error held in memory:
// the per-run summary of run --coverage is no line of this report. Returns
// what went wrong, or "" when the counts were added; its warnings go to
// [warnings].
std::string FinishCoverage(std::string* warnings) {
    if (!run.coverage) return "";
    char* text = nullptr;
    size_t size = 0;
    FILE* held = open_memstream(&text, &size);
    FILE* saved = stderr;
    if (held) stderr = held;
    const bool written = TOOL_FinishCoverage();
    if (held) {
        stderr = saved;
        fclose(held);
    }
    std::string diagnostics = text ? std::string(text, size) : "";
    free(text);
    size_t at = 0;
    while (at < diagnostics.size()) {
        size_t end = diagnostics.find('\n', at);
        if (end == std::string::npos) end = diagnostics.size();
        std::string line = diagnostics.substr(at, end - at);
        if (line.find(": warning: ") != std::string::npos) *warnings += line + "\n";
        at = end + 1;
    }
    return written ? "" : (diagnostics.empty() ? "the tracefile was not written\n" : diagnostics);
}

// Ends the test's process: the coverage, then the outcome record with
// [status] ("pass" or "fail") and the failure's fields.
[[noreturn]] void EndChild(const char* status, const std::string& kind, const std::string& message,
                           const std::string& report) {
    fflush(stdout);
    std::string warnings;
    const std::string coverage_error = FinishCoverage(&warnings);
    std::string record;
    AddField(&record, status);
    AddField(&record, kind);
    AddField(&record, message);
    AddField(&record, child.statement >= 0 ? PR_StatementPlace(child.statement) : "");
    AddField(&record, child.in_setup ? "setup" : "");
    AddField(&record, report);
    AddField(&record, coverage_error);
    AddField(&record, warnings);
    WriteRecord(record);
    _exit(0);
}

// The report hook: what the test printed so far goes to its output, the
// rest of standard output into the report buffer.
void BeginReport() {
    if (child.reporting) return;
    child.reporting = true;
    fflush(stdout);
    if (FILE* buffer = open_memstream(&child.report, &child.report_size)) stdout = buffer;
}

// The run-time error hook: its message and statement.
void OnRuntimeError(const char* message) {
    child.runtime_error = true;
    child.runtime_message = message;
    while (!child.runtime_message.empty() && child.runtime_message.back() == '\n') child.runtime_message.pop_back();
    child.statement = PR_CurrentStatement();
}

// The first line of [text] from [at] on.
std::string LineAt(const std::string& text, size_t at) {
    if (at >= text.size()) return "";
    size_t end = text.find('\n', at);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The fatal event: the place of a fatal error behind its report, then the
// outcome: the kind, and the message of the error builtins' report or of
// the Error: line the engine passes.
void OnFatalError(const PR_HookInfo& e) {
    BeginReport();
    if (!child.runtime_error && PR_CallDepth() > 0) {
        child.statement = PR_CurrentStatement();
        fflush(stdout);
        const size_t before = child.report_size;
        TOOL_PrintFatalPlace();
        fflush(stdout);
        if (child.report_size == before) child.statement = -1;  // no place to show
    }
    fflush(stdout);
    const std::string report = child.report ? std::string(child.report, child.report_size) : "";
    std::string kind = "fatal error", message;
    if (child.runtime_error) {
        kind = "run-time error";
        message = child.runtime_message;
    } else if (report.rfind("======SERVER ERROR", 0) == 0 || report.rfind("======OBJECT ERROR", 0) == 0) {
        kind = report[6] == 'S' ? "error" : "objerror";
        message = LineAt(report, report.find('\n') == std::string::npos ? report.size() : report.find('\n') + 1);
    } else if (e.message) {
        message = e.message;
    }
    if (message.empty()) message = kind;
    EndChild("fail", kind, message, report);
}

// Runs test [t] in the forked child: standard input empty, standard output
// and error to [out_fd], the outcome to [result_fd]. Never returns.
[[noreturn]] void RunChild(const TestFunction& t, int out_fd, int result_fd) {
    child.result_fd = result_fd;
    int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0) dup2(null, 0);
    dup2(out_fd, 1);
    dup2(out_fd, 2);
    host_report_hook = BeginReport;
    pr_hooks.runtime_error = OnRuntimeError;
    PR_AddHook(OnFatalError, PR_HOOK_FATAL);  // behind coverage's, which counts up to the failure
    if (run.setup) {
        child.in_setup = true;
        PR_ExecuteProgram(run.setup);
        child.in_setup = false;
    }
    PR_ExecuteProgram(t.number);
    EndChild("pass", "", "", "");
}

// --- The parent ---

// Reads the next field of the outcome record [record] from [*at] into
// [field]; false when the record ends or is malformed.
bool ReadField(const std::string& record, size_t* at, std::string* field) {
    size_t colon = record.find(':', *at);
    if (colon == std::string::npos || colon == *at || colon - *at > 10) return false;
    size_t length = 0;
    for (size_t i = *at; i < colon; i++) {
        if (record[i] < '0' || record[i] > '9') return false;
        length = length * 10 + static_cast<size_t>(record[i] - '0');
    }
    if (length > record.size() - colon - 1) return false;
    *field = record.substr(colon + 1, length);
    *at = colon + 1 + length;
    return true;
}

// The name of signal [sig]: "SIGSEGV (Segmentation fault)".
std::string SignalName(int sig) {
    const char* abbrev = sigabbrev_np(sig);
    std::string name = abbrev ? std::string("SIG") + abbrev : "signal " + std::to_string(sig);
    return name + " (" + strsignal(sig) + ")";
}

// The outcome of the ended worker [w], whose process ended with [status].
// A coverage failure goes to [coverage_errors], its warnings to [warnings].
TOOL_TestResult Outcome(Worker& w, int status, std::string* coverage_errors, std::set<std::string>* warnings) {
    TOOL_TestResult r;
    r.name = run.tests[w.index].name;
    r.output = std::move(w.output);
    r.output_cut = w.output_cut;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - w.start).count();
    std::string fields[8];
    size_t at = 0;
    bool read = true;
    for (std::string& f : fields) read = read && ReadField(w.result, &at, &f);
    if (read && at == w.result.size() && (fields[0] == "pass" || fields[0] == "fail")) {
        r.status = fields[0] == "pass" ? TEST_PASSED : TEST_FAILED;
        r.kind = fields[1];
        r.message = fields[2];
        r.place = fields[3];
        r.in_setup = fields[4] == "setup";
        r.report = fields[5];
        if (!fields[6].empty() && coverage_errors->empty()) *coverage_errors = fields[6];
        size_t line = 0;
        while (line < fields[7].size()) {
            size_t end = fields[7].find('\n', line);
            if (end == std::string::npos) end = fields[7].size();
            warnings->insert(fields[7].substr(line, end - line));
            line = end + 1;
        }
        return r;
    }
    r.status = TEST_FAILED;
    r.kind = "signal";
    if (WIFSIGNALED(status))
        r.message = "the test's process was killed by " + SignalName(WTERMSIG(status));
    else
        r.message = "the test's process ended with status " + std::to_string(WEXITSTATUS(status)) +
                    " before it reported";
    return r;
}

// Appends what can be read from [w]'s output pipe now, keeping at most
// TOOL_TEST_OUTPUT_KEEP bytes and counting the rest; closes it at its end
// or after an error.
void ReadOutput(Worker& w) {
    char buffer[65536];
    for (;;) {
        ssize_t n = read(w.out_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        if (n <= 0) {
            close(w.out_fd);
            w.out_fd = -1;
            return;
        }
        const size_t room = TOOL_TEST_OUTPUT_KEEP - std::min(TOOL_TEST_OUTPUT_KEEP, w.output.size());
        const size_t keep = std::min(static_cast<size_t>(n), room);
        w.output.append(buffer, keep);
        w.output_cut += static_cast<uint64_t>(n) - keep;
    }
}

// Appends what can be read from [w]'s outcome pipe now; true at its end.
bool ReadResult(Worker& w) {
    char buffer[65536];
    for (;;) {
        ssize_t n = read(w.result_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return false;
        if (n <= 0) return true;
        if (w.result.size() < RESULT_LIMIT) w.result.append(buffer, static_cast<size_t>(n));
    }
}

// Starts test [index] in a new child as [w]. False, with a message, when
// the pipes or the process cannot be made.
bool StartWorker(size_t index, Worker* w) {
    int out[2], result[2];
    if (pipe2(out, O_CLOEXEC) != 0) return TOOL_Fail(COMMAND, "cannot make a pipe: %s", strerror(errno)), false;
    if (pipe2(result, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return TOOL_Fail(COMMAND, "cannot make a pipe: %s", strerror(errno)), false;
    }
    fflush(nullptr);  // nothing buffered here is written again by the child
    *w = Worker{index, -1, out[0], result[0], {}, 0, {}, std::chrono::steady_clock::now()};
    w->pid = fork();
    if (w->pid == 0) {
        close(out[0]);
        close(result[0]);
        RunChild(run.tests[index], out[1], result[1]);
    }
    const int error = errno;
    close(out[1]);
    close(result[1]);
    if (w->pid < 0) {
        close(out[0]);
        close(result[0]);
        TOOL_Fail(COMMAND, "cannot start a process for %s: %s", TOOL_EscapeControls(run.tests[index].name).c_str(),
                  strerror(error));
        return false;
    }
    fcntl(out[0], F_SETFL, fcntl(out[0], F_GETFL) | O_NONBLOCK);
    fcntl(result[0], F_SETFL, fcntl(result[0], F_GETFL) | O_NONBLOCK);
    return true;
}

// Runs the chosen tests, [jobs] at a time, and adds every test to [report]
// in the program's order. False when a process could not be started (the
// tests that ran are reported); a coverage failure is in [coverage_errors].
bool RunTests(int jobs, TOOL_TestReport* report, std::string* coverage_errors, std::set<std::string>* warnings) {
    std::vector<std::optional<TOOL_TestResult>> results(run.tests.size());
    size_t next = 0, reported = 0;
    std::vector<Worker> workers;
    bool started = true;
    auto report_ready = [&]() {
        while (reported < results.size() && results[reported]) {
            TOOL_ReportTest(report, reported + 1, *results[reported]);
            results[reported].reset();
            reported++;
        }
        fflush(report->out);
    };
    for (;;) {
        while (started && static_cast<int>(workers.size()) < jobs && next < run.tests.size()) {
            const size_t index = next++;
            if (!run.tests[index].chosen) {
                TOOL_TestResult r;
                r.name = run.tests[index].name;
                results[index] = r;
                continue;
            }
            Worker w;
            if (!(started = StartWorker(index, &w))) break;
            workers.push_back(std::move(w));
        }
        report_ready();
        if (workers.empty()) break;
        std::vector<pollfd> fds;
        for (const Worker& w : workers) {
            fds.push_back({w.result_fd, POLLIN, 0});
            fds.push_back({w.out_fd, static_cast<short>(w.out_fd >= 0 ? POLLIN : 0), 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            return TOOL_Fail(COMMAND, "cannot wait for the tests: %s", strerror(errno)), false;
        for (size_t i = workers.size(); i-- > 0;) {
            Worker& w = workers[i];
            if (w.out_fd >= 0 && fds[2 * i + 1].revents) ReadOutput(w);
            if (!fds[2 * i].revents || !ReadResult(w)) continue;
            // The outcome pipe is at its end: the child has ended (no command
            // it ran holds the pipe, which closes on exec).
            int status = 0;
            while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
            }
            if (w.out_fd >= 0) ReadOutput(w);  // what is there; a command left running may hold the pipe
            if (w.out_fd >= 0) close(w.out_fd);
            close(w.result_fd);
            results[w.index] = Outcome(w, status, coverage_errors, warnings);
            workers.erase(workers.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return started;
}

// The base name of [path] without its extension.
std::string ClassName(const std::string& path) {
    std::string base = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    size_t dot = base.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

}  // namespace

int TOOL_Test(int argc, char** argv) {
    TOOL_TestReport report;
    const char* output = nullptr;
    const char* coverage = nullptr;
    const char* source_dir = nullptr;
    int jobs = 1;
    TOOL_Limits limits = TOOL_DefaultLimits();
    std::vector<TOOL_Option> options = {
        {"filter", 0, "PATTERN", false,
         [](const char* f) {
             run.filters.push_back(f);
             return 0;
         }},
        {"format", 0, "text|tap|junit", false,
         [&](const char* f) {
             if (strcmp(f, "text") == 0) report.format = TEST_FORMAT_TEXT;
             else if (strcmp(f, "tap") == 0) report.format = TEST_FORMAT_TAP;
             else if (strcmp(f, "junit") == 0) report.format = TEST_FORMAT_JUNIT;
             else return TOOL_UsageError(COMMAND, "unknown format '%s' (text, tap or junit)", f);
             return 0;
         }},
        {"output", 'o', "FILE", false, TOOL_SetText(&output)},
        {"jobs", 'j', "N", false,
         [&](const char* j) {
             char* end = nullptr;
             errno = 0;
             long n = strtol(j, &end, 10);
             if (*j < '0' || *j > '9' || *end || errno || n < 1 || n > JOBS_MAX)
                 return TOOL_UsageError(COMMAND, "--jobs: expected a whole number from 1 to %d, found '%s'", JOBS_MAX,
                                        j);
             jobs = static_cast<int>(n);
             return 0;
         }},
        {"coverage", 0, "FILE", false, TOOL_SetText(&coverage)},
        {"source-dir", 0, "DIR", false, TOOL_SetText(&source_dir)},
        {"lines", 0, nullptr, false, TOOL_SetFlag(&run.lines)},
        {"verbose", 0, nullptr, false, TOOL_SetFlag(&report.verbose)},
    };
    for (TOOL_Option& o : TOOL_LimitOptions(COMMAND, &limits)) options.push_back(o);
    std::vector<char*> words;
    int status = TOOL_ParseOptions(COMMAND, argc, argv, options, false, &words);
    if (status == TOOL_HELP) {
        Usage();
        return 0;
    }
    if (status) return status;
    if (words.empty()) return TOOL_MissingOperand(COMMAND, "PROGRAM");
    if (words.size() > 1) return TOOL_UsageError(COMMAND, "unexpected argument '%s' after PROGRAM", words[1]);
    const char* path = words[0];
    std::vector<std::string> inputs = {path};
    if (coverage) inputs.push_back(coverage);
    if (output && !TOOL_CheckOutput("progstool test", output, inputs)) return 1;
    HOST_BuildArgumentText(0, nullptr);
    TOOL_LoadProgram(COMMAND, path);
    if ((status = TOOL_ApplyLimits(COMMAND, limits))) return status;
    HOST_StartLoadedProgram();
    if (!FindTests()) return 1;
    if (run.tests.empty()) return TOOL_Fail(COMMAND, "%s has no tests: no function whose name begins with test_ "
                                            "and that takes no parameters", TOOL_InputName(path).c_str());
    if (run.lines) TOOL_EnableLineReports(path);
    if (coverage && !TOOL_EnableCoverage("progstool test", path, coverage, source_dir)) return 1;
    run.coverage = coverage != nullptr;

    ToolOutput file;
    if (output && !TOOL_OpenOutput(&file, "progstool test", output)) return 1;
    report.out = output ? file.file : stdout;
    report.suite = TOOL_InputName(path);
    report.classname = ClassName(path);
    TOOL_BeginTestReport(&report, run.tests.size());
    std::string coverage_errors;
    std::set<std::string> warnings;
    const bool ran = RunTests(jobs, &report, &coverage_errors, &warnings);
    std::string summary = std::to_string(report.passed) + " passed, " + std::to_string(report.failed) + " failed";
    if (report.skipped) summary += ", " + std::to_string(report.skipped) + " skipped";
    TOOL_EndTestReport(&report, summary);
    bool written = true;
    if (output) written = TOOL_CloseOutput(&file, ran);
    fflush(stdout);
    if (output || report.format != TEST_FORMAT_TEXT) fprintf(stderr, "%s\n", summary.c_str());
    for (const std::string& w : warnings) fprintf(stderr, "%s\n", w.c_str());
    if (!coverage_errors.empty()) fputs(coverage_errors.c_str(), stderr);
    if (!ran || !written || !coverage_errors.empty()) return 1;
    return report.failed ? 1 : 0;
}
