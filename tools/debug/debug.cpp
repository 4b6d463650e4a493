// tools/debug/debug.cpp: progstool debug, its command table and command loop,
// and the stop hooks that ride the engine's statement hook.
//
// The program runs inside PR_ExecuteProgram as under progsvm. The statement
// hook sees every statement before it runs; when a breakpoint, a watch or a
// step ends there (debug_run.cpp decides), the hook reads commands until one
// resumes the program. Run-time and fatal errors, the break builtin and an
// interrupted read stop in hooks of their own. `run` from a stop or `kill`
// leave the program by throwing LeaveRun up to Run, which loads the program
// afresh.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdio_ext.h>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <unistd.h>

#ifdef PROGSTOOL_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

#include "builtins/builtins.h"
#include "entity/edict.h"
#include "exec/exec.h"
#include "host/fuzz_unwind.h"
#include "host/host.h"
#include "host/startup.h"
#include "progs/pr_lines.h"
#include "progs/pr_strings.h"
#include "progs/progs.h"
#include "tools/debug/debug.h"
#include "tools/debug/debug_expr.h"
#include "tools/debug/debug_state.h"
#include "tools/debug/record.h"
#include "tools/measure/line_reports.h"
#include "tools/tool.h"
#include "tools/tool_input.h"

DBG_State dbg;

namespace {

// A text that commands are read from: the commands file, or a file given to
// source.
struct CommandText {
    std::string text;
    size_t at = 0;  // the next line
};

// Where commands come from.
struct CommandInput {
    FILE* file = nullptr;              // the terminal
    bool terminal = false;             // prompt and line editing
    bool editing = false;              // libedit reads the lines
    std::string last;                  // the command an empty terminal line repeats
    std::vector<CommandText> texts;    // the commands file at the bottom, sourced files above it
} input;

constexpr size_t MAX_SOURCE_DEPTH = 16;  // source inside source, as deep as this

// Thrown from a stop to leave the program: `run` again (restart) or `kill`.
struct LeaveRun {
    bool again;
};

volatile sig_atomic_t interrupted = 0;
const FunctionRecord* last_stop_function = nullptr;
int32_t last_stop_depth = -1;
bool trace_wanted = false;    // trace on before run: applied at the first statement
bool first_statement = true;
bool in_stop = false;         // the command loop runs inside a stop of the program
bool statement_stop = false;  // ... a stop at a statement, in the statement hook
bool hooked = false;          // the session's hooks are set
std::vector<uint8_t> pristine;  // the program image as loaded, before it ran
std::vector<uint8_t> rebuilt;   // the buffer of a program read again, once one was
std::string run_arguments;      // run ARGS or set args: the words of later runs, redirections included
bool run_arguments_set = false; // false: the arguments of the command line, as built at the start

// The debugger's own standard streams, and the files a run redirects to.
struct Streams {
    int input = -1;           // the debugger's standard input, what a run without < reads
    off_t input_start = -1;   // where it stood at the start, for each run to read from (-1: not seekable)
    int output = -1;          // the debugger's standard output (both kept once a run redirected them)
    int program_output = -1;  // a run's > FILE while it runs, else -1
} streams;

// SIGINT: the program stops at its next statement or interrupted read.
void OnInterrupt(int) { interrupted = 1; }

// quit, or the end of the commands at a stop: the debugger ends with status
// 0 (the fuzz build goes back to its target instead).
[[noreturn]] void EndDebugger() {
    fflush(stdout);
#ifdef PROGSVM_FUZZ
    HOST_FuzzUnwind();
#else
    exit(0);
#endif
}

// Ctrl-C at a terminal: while the program runs, a read it waits in is
// interrupted (no SA_RESTART) so that it stops at once; at the prompt the
// debugger's own reads go on.
void CatchInterrupts(bool running) {
    if (!input.terminal) return;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = running ? 0 : SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

// The blank-separated words of [text].
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        size_t b = text.find_first_not_of(" \t", at);
        if (b == std::string::npos) break;
        size_t e = text.find_first_of(" \t", b);
        if (e == std::string::npos) e = text.size();
        words.push_back(text.substr(b, e - b));
        at = e;
    }
    return words;
}

// " at FILE:LINE", or " at statement S" when the line is not known.
std::string Where(int32_t s) {
    const char* place = PR_StatementPlace(s);
    if (place[0]) return std::string(" at ") + place;
    return " at statement " + std::to_string(s);
}

// Whether the program is inside a run (stopped in it, at an error too).
bool Running() { return dbg.started && !dbg.ended; }

// Reads one command line with [prompt] at a terminal; false at the end of
// the commands. [echoed] says whether it came from a file (and is echoed).
// With [in_text], a file's lines end at that file's end (the lines of a
// commands block go no further than the file they began in). A Ctrl-C at
// the prompt cancels the line typed so far and prompts again.
bool ReadLine(std::string* line, const char* prompt, bool* echoed, bool in_text = false) {
    fflush(stdout);
    line->clear();
    *echoed = false;
    while (!input.texts.empty()) {
        CommandText& t = input.texts.back();
        if (t.at >= t.text.size()) {
            if (in_text) return false;
            input.texts.pop_back();
            if (input.texts.empty() && !input.terminal) return false;  // the end of the commands file
            continue;
        }
        size_t end = t.text.find('\n', t.at);
        if (end == std::string::npos) end = t.text.size();
        *line = t.text.substr(t.at, end - t.at);
        t.at = end + 1;
        *echoed = true;
        return true;
    }
    if (!input.terminal) return false;
    for (;;) {
        interrupted = 0;
#ifdef PROGSTOOL_HAVE_LIBEDIT
        if (input.editing) {
            char* text = readline(prompt);
            if (!text && interrupted) {  // the line editor gives up the line at the signal
                fputc('\n', input.file);
                continue;
            }
            if (!text) return false;
            *line = text;
            if (!DBG_Trim(*line).empty()) add_history(text);
            free(text);
            return true;
        }
#endif
        fputs(prompt, input.file);
        fflush(input.file);
        // The read ends at a Ctrl-C (no SA_RESTART while it waits).
        struct sigaction action {}, old {};
        action.sa_handler = OnInterrupt;
        sigaction(SIGINT, &action, &old);
        int c;
        line->clear();
        while ((c = fgetc(input.file)) != EOF && c != '\n')
            if (line->size() < 65536) *line += static_cast<char>(c);
        const bool cancelled = c == EOF && interrupted;
        sigaction(SIGINT, &old, nullptr);
        if (cancelled) {
            clearerr(input.file);
            fputc('\n', input.file);
            continue;
        }
        return c != EOF || !line->empty();
    }
}

// --- the program's runs -------------------------------------------------------

// Fills the argument text from the words of [args]; false (with the
// reason) when they do not fit.
bool SetArguments(const std::string& args) {
    std::vector<std::string> words = Words(args);
    size_t total = 0;
    for (const std::string& w : words) total += w.size() + 1;
    if (total > ARGUMENT_TEXT_SIZE - 1) {
        printf("The arguments do not fit in %d characters.\n", ARGUMENT_TEXT_SIZE - 1);
        return false;
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    HOST_BuildArgumentText(static_cast<int>(argv.size()), argv.data());
    return true;
}

// The run's words: its arguments and its redirections.
struct RunSetup {
    std::vector<std::string> words;  // the program's arguments
    std::string input, output;       // < FILE, > FILE or >> FILE; "" for none
    bool append = false;             // >> FILE
};

// Reads run ARGS: "< FILE", "> FILE" and ">> FILE" (the file name may follow
// at once) redirect, the other words are arguments; false with the reason printed.
bool ParseRunWords(const std::string& args, RunSetup* setup) {
    std::vector<std::string> words = Words(args);
    *setup = RunSetup{};
    for (size_t i = 0; i < words.size(); i++) {
        const std::string& w = words[i];
        size_t mark = w.rfind(">>", 0) == 0 ? 2 : (w[0] == '<' || w[0] == '>') ? 1 : 0;
        if (mark == 0) {
            setup->words.push_back(w);
            continue;
        }
        std::string file = w.substr(mark);
        if (file.empty()) {
            if (i + 1 >= words.size()) {
                printf("'%s' needs a file name after it.\n", w.c_str());
                return false;
            }
            file = words[++i];
        }
        if (w[0] == '<') {
            setup->input = file;
        } else {
            setup->output = file;
            setup->append = mark == 2;
        }
    }
    return true;
}

// A copy of descriptor [fd] kept by the debugger, numbered above those a
// program's files usually get, so that its files are numbered as in progsvm.
int KeepDescriptor(int fd) {
    int kept = fcntl(fd, F_DUPFD_CLOEXEC, 256);
    return kept >= 0 ? kept : fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

// Gives the run its standard input (the < FILE, else the debugger's own from
// where it stood at the start) and output (the > FILE, else the debugger's);
// false, with the reason printed, when a file cannot be opened.
bool OpenRunStreams(const RunSetup& setup) {
#ifdef PROGSVM_FUZZ
    if (!setup.input.empty() || !setup.output.empty()) {
        printf("run redirects to no files in the fuzz build.\n");  // the inputs touch nothing outside the process
        return false;
    }
#endif
    int in = -1, out = -1;
    if (!setup.input.empty()) {
        struct stat st;
        in = HOST_OpenWithoutWaiting(setup.input.c_str(), &st);
        if (in >= 0 && S_ISDIR(st.st_mode)) {
            close(in);
            in = -1;
            errno = EISDIR;
        }
        if (in < 0) {
            printf("%s: %s.\n", setup.input.c_str(), strerror(errno));
            return false;
        }
        int flags = fcntl(in, F_GETFL);  // the program reads as from any input: a FIFO waits
        if (flags >= 0) fcntl(in, F_SETFL, flags & ~O_NONBLOCK);
    }
    if (!setup.output.empty()) {
        out = open(setup.output.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (setup.append ? O_APPEND : O_TRUNC), 0666);
        if (out < 0) {
            printf("%s: %s.\n", setup.output.c_str(), strerror(errno));
            if (in >= 0) close(in);
            return false;
        }
        int flags = fcntl(out, F_GETFL);
        if (flags >= 0) fcntl(out, F_SETFL, flags & ~O_NONBLOCK);
    }
    fflush(stdout);
    if (in >= 0 && streams.input < 0) streams.input = KeepDescriptor(0);
    if (out >= 0 && streams.output < 0) streams.output = KeepDescriptor(1);
    if (in >= 0) {
        dup2(in, 0);
        close(in);
    } else {
        if (streams.input >= 0) dup2(streams.input, 0);
        if (streams.input_start >= 0) lseek(0, streams.input_start, SEEK_SET);
    }
    __fpurge(stdin);  // nothing the run before read ahead is left for this one
    clearerr(stdin);
    if (out >= 0) {
        streams.program_output = out;
        dup2(out, 1);
    }
    return true;
}

// While the program is stopped the debugger speaks on its own output;
// [program] gives the run's > FILE back when it goes on.
void ProgramOutput(bool program) {
    if (streams.program_output < 0) return;
    fflush(stdout);
    dup2(program ? streams.program_output : streams.output, 1);
}

// The end of a run: its files are closed, the debugger's streams back.
void CloseRunStreams() {
    fflush(stdout);
    if (streams.input >= 0) dup2(streams.input, 0);
    __fpurge(stdin);
    clearerr(stdin);
    if (streams.program_output >= 0) {
        dup2(streams.output, 1);
        close(streams.program_output);
        streams.program_output = -1;
    }
}

// Returns the program to a fresh load (HOST_FreshRun, the limits of the
// command line kept): of the file read again when it was rebuilt, else of
// the same image. Breakpoints, watches and displays stay (placed again in
// a rebuilt program). Without [again], only a rebuilt file is loaded.
void Reload(bool again = true) {
    std::vector<uint8_t> image;
    std::vector<int32_t> lines;
    std::string error;
    const DBG_Rebuilt rebuilt_file = DBG_CheckRebuilt(dbg.program_path, pristine, &image, &lines, &error);
    if (rebuilt_file == REBUILT_REFUSED)
        printf("`%s' has changed, but is not read again: %s\nThe program as loaded before runs.\n", dbg.program_path.c_str(),
               error.c_str());
    if (rebuilt_file != REBUILT_CHANGED && !again) return;
    uint8_t* buffer = progs.buffer;  // the loader's buffer, kept by its owner: as large as the pristine copy
    const int32_t old_statements = progs.header->statement_count;
    progs.buffer = nullptr;          // not the fresh run's to free
    HOST_FreshRun(KEEP_LIMITS);
    if (rebuilt_file == REBUILT_CHANGED) {
        printf("`%s' has changed; re-reading.\n", dbg.program_path.c_str());
        pristine = image;
        rebuilt.swap(image);
        buffer = rebuilt.data();
    } else {
        memcpy(buffer, pristine.data(), pristine.size());
    }
    PR_LoadProgsFromBuffer(buffer, static_cast<uint32_t>(pristine.size() - LOAD_SLACK_BYTES));
    TOOL_ResetLookups();
    if (rebuilt_file == REBUILT_CHANGED) {
        PR_UseLines(lines);
        if (!lines.empty()) pr_lines.path = PR_LinesPathFor(dbg.program_path);
        DBG_ResetShown();  // list reads the sources again
        std::vector<std::string> notes;
        DBG_PlaceAgain(old_statements, &notes);
        for (const std::string& note : notes) printf("%s\n", note.c_str());
    }
    dbg.start_function = HOST_StartLoadedProgram();
    dbg.started = dbg.ended = dbg.failed = false;
    dbg.selected = 0;
    dbg.step = DBG_Step{};
    first_statement = true;
    last_stop_function = nullptr;
    last_stop_depth = -1;
    interrupted = 0;
    DBG_ListReset();
    DBG_RecordNewRun();
}

bool SetUpRun(RunSetup* setup);

// Runs the program: from its start function, or with [resume] from the
// state a rewind chose, until it ends, is killed or stops for good.
void RunLoop(bool resume) {
    for (;;) {
        if (!resume) {
            RunSetup setup;
            if (!SetUpRun(&setup) || !OpenRunStreams(setup)) return;
            dbg.started = true;
            for (DBG_Breakpoint& b : dbg.breakpoints) b.hits = 0;  // each run counts its own hits
            for (int number : DBG_RefreshWatches())
                printf("Watchpoint %d deleted: the frame of its local is gone with the run before.\n", number);
        }
        CatchInterrupts(true);
        try {
            if (resume) {
                resume = false;
                dbg.ended = dbg.failed = false;
                DBG_RecordResume();
            } else {
                DBG_RecordNewRun();
                PR_ExecuteProgram(dbg.start_function);
            }
            if (DBG_RecordRunEnded()) {
                resume = true;  // a reverse command goes on from a saved state
                continue;
            }
            dbg.ended = true;
            CatchInterrupts(false);
            CloseRunStreams();
            printf("Program exited normally.\n");
            return;
        } catch (const DBG_Rewind&) {
            in_stop = statement_stop = false;
            resume = true;
        } catch (const LeaveRun& leave) {
            in_stop = statement_stop = false;
            CloseRunStreams();
            Reload();
            CatchInterrupts(false);
            if (!leave.again) {
                printf("Program killed.\n");
                return;
            }
            printf("Starting the program again from the start.\n");
        }
    }
}

// The arguments and redirections of the next run into [setup]: the words
// of run or set args, else those of the command line (as built already);
// false, the reason printed, when they cannot be used.
bool SetUpRun(RunSetup* setup) {
    *setup = RunSetup{};
    if (!run_arguments_set) return true;
    if (!ParseRunWords(run_arguments, setup)) return false;
    std::string joined;
    for (const std::string& w : setup->words) joined += w + " ";
    return SetArguments(joined);
}

// run [ARGS]: runs the start function; ARGS (with their redirections)
// replace those given before. At a stop the run in progress is left and
// the program starts again.
void Run(const std::string& args, bool has_args) {
    if (has_args) {
        RunSetup check;
        if (!ParseRunWords(args, &check)) return;
        run_arguments = DBG_Trim(args);
        run_arguments_set = true;
    }
    if (Running()) throw LeaveRun{true};
    Reload(dbg.started);
    RunLoop(false);
}

// --- stops --------------------------------------------------------------------

// Prints every display with its number.
void ShowDisplays() {
    for (const DBG_Display& d : dbg.displays) {
        printf("%d: ", d.number);
        DBG_Print(d.expression, d.hex);
    }
}

bool CommandLoop(bool stopped);
bool Execute(const std::string& line, bool stopped);

// Shows why and where the program stopped at [s], runs the stopping
// breakpoints' commands, then reads commands until one resumes it.
// [header] says whether to print the frame line; [quiet] shows nothing of
// the stop (a breakpoint whose commands begin with silent).
void Stop(int32_t s, const std::string& report, bool header, const std::string& trailer = "",
          const std::vector<std::vector<std::string>>& commands = {}, bool quiet = false) {
    ProgramOutput(false);
    dbg.stop_statement = s;
    dbg.selected = 0;
    dbg.step = DBG_Step{};  // whatever stopped the program ends the step in progress
    DBG_ListReset();
    DBG_RecordStopBegins();
    if (!quiet) {
        fputs(report.c_str(), stdout);
        if (header || current_function != last_stop_function || PR_CallDepth() != last_stop_depth)
            printf("%s%s\n", DBG_FrameTitle(0).c_str(), Where(s).c_str());
        DBG_ShowPosition(0);
        fputs(trailer.c_str(), stdout);
        ShowDisplays();
    }
    last_stop_function = current_function;
    last_stop_depth = PR_CallDepth();
    CatchInterrupts(false);
    in_stop = true;
    for (const std::vector<std::string>& list : commands)
        for (size_t i = 0; i < list.size(); i++) {
            if (i == 0 && DBG_Trim(list[i]) == "silent") continue;
            if (Execute(list[i], true)) {
                in_stop = false;
                CatchInterrupts(true);
                DBG_RecordStopEnds();
                ProgramOutput(true);
                return;
            }
        }
    CommandLoop(true);
    in_stop = false;
    CatchInterrupts(true);
    DBG_RecordStopEnds();
    ProgramOutput(true);
}

[[gnu::always_inline]] inline void CheckStop(int32_t s);

// The statement hook: breakpoints, watches and steps.
void OnStatement(int32_t s) {
    dbg.stop_statement = s;
    if (first_statement) {
        first_statement = false;
        if (trace_wanted) trace_enabled = 1;
    }
    if (dbg.failed) return;
    CheckStop(s);
}

// The statement hook while a record is on: the record's part first.
void OnRecordedStatement(int32_t s) {
    dbg.stop_statement = s;
    if (first_statement) {
        first_statement = false;
        if (trace_wanted) trace_enabled = 1;
    }
    if (dbg.failed) return;
    if (DBG_RecordStatement(s)) return;
    CheckStop(s);
}

// Whether statement [s] stops the program, and the stop.
[[gnu::always_inline]] inline void CheckStop(int32_t s) {
    const bool interrupt = interrupted;
    interrupted = 0;
    const DBG_StepKind stepping = dbg.step.kind;
    if (!interrupt && stepping == STEP_NONE && dbg.breakpoints.empty()) return;  // nothing can stop here
    DBG_StopInfo info = DBG_CheckStatement(s);
    if (!info.stop && !interrupt) return;
    dbg.step = DBG_Step{};
    std::string report;
    bool header = false;
    for (const DBG_StopInfo::ConditionError& e : info.errors)
        report += "Error in testing condition for breakpoint " + std::to_string(e.number) + ": " + e.error + "\n";
    if (interrupt) {
        report += "\nProgram interrupted.\n";
        header = true;
    }
    for (int number : info.scope_ended) {
        report += "\nWatchpoint " + std::to_string(number) +
                  " deleted because the program has left the block in which its expression is valid.\n";
        header = true;
    }
    for (const DBG_StopInfo::Change& c : info.watches) {
        report += "\nWatchpoint " + std::to_string(c.number) + ": " + c.what + "\n\nOld value = " +
                  (c.old_ok ? DBG_ValueString(c.old_value) : "<not available>") +
                  "\nNew value = " + DBG_ValueString(c.new_value) + "\n";
        header = true;
    }
    // Several breakpoints at one statement share the line: "Breakpoint 1, Breakpoint 2, main () ...".
    std::vector<std::vector<std::string>> commands;
    bool all_silent = !info.breakpoints.empty() && !interrupt && info.watches.empty() && !info.step_ended &&
                      info.errors.empty();
    for (size_t i = 0; i < info.breakpoints.size(); i++) {
        const DBG_StopInfo::Hit& h = info.breakpoints[i];
        if (i == 0) report += "\n";
        report += std::string(h.temporary ? "Temporary breakpoint " : "Breakpoint ") + std::to_string(h.number) + ", ";
        commands.push_back(h.commands);
        if (h.commands.empty() || DBG_Trim(h.commands[0]) != "silent") all_silent = false;
    }
    if (!info.breakpoints.empty()) {
        report += DBG_FrameTitle(0) + Where(s) + "\n";
        last_stop_function = current_function;
        last_stop_depth = PR_CallDepth();
    }
    std::string trailer;
    if (info.finished) {
        header = true;
        if (info.has_return) {
            int n = DBG_RecordValue(info.return_value);
            trailer = "Value returned is $" + std::to_string(n) + " = " + DBG_ValueString(info.return_value) + "\n";
        }
    }
    // stepi and nexti that stop inside a line show the statement as well.
    if (info.step_ended && (stepping == STEP_STEPI || stepping == STEP_NEXTI) && PR_StatementLine(s) && s > 0 &&
        PR_StatementLine(s - 1) == PR_StatementLine(s) && PR_StatementFunction(s - 1) == PR_StatementFunction(s)) {
        std::string text;
        if (DBG_SourceLine(PR_StatementFile(s), PR_StatementLine(s), &text))
            trailer = "@" + std::to_string(s) + "\t" + TOOL_StatementText(s) + "\n" + trailer;
    }
    if (!info.breakpoints.empty()) header = false;  // the breakpoint's line names the frame already
    statement_stop = true;
    Stop(s, report, header, trailer, commands, all_silent);
    statement_stop = false;
}

// The break builtin: a stop at the CALL that ran it.
void OnBreakBuiltin() {
    if (!dbg.started || dbg.failed || DBG_ReverseUnderWay()) return;
    int32_t s = dbg.stop_statement;
    last_stop_function = current_function;
    last_stop_depth = PR_CallDepth();
    Stop(s, "\nProgram hit the break builtin, " + DBG_FrameTitle(0) + Where(s) + "\n", false);
}

// A read of the program's input that Ctrl-C interrupted: a stop at the
// CALL of the builtin that reads; the read goes on when the program does.
void OnReadInterrupted() {
    if (!interrupted || !dbg.started || dbg.failed) return;
    interrupted = 0;
    Stop(dbg.stop_statement, "\nProgram interrupted.\n", true);
}

// The run-time error hook: the report (its message included) is printed;
// stop before the process ends.
void OnRuntimeError(const char*) {
    if (!dbg.started || dbg.failed) return;
    ProgramOutput(false);
    dbg.failed = true;
    DBG_RecordStopBegins();
    DBG_RecordFailed();
    int32_t s = PR_CurrentStatement();
    if (s < 0 || s >= progs.header->statement_count) s = dbg.stop_statement;
    dbg.stop_statement = s;
    dbg.selected = 0;
    DBG_ListReset();
    if (DBG_Frames().empty()) {  // the start function could not be entered: no place to show
        printf("\nProgram stopped by the run-time error above.\n");
    } else {
        printf("\nProgram stopped by the run-time error above, in %s%s\n", DBG_FrameTitle(0).c_str(), Where(s).c_str());
        DBG_ShowPosition(0);
    }
    ShowDisplays();
    CatchInterrupts(false);
    in_stop = true;
    CommandLoop(true);
    printf("The program ends with status 1.\n");
    fflush(stdout);
}

// The fatal exit hook: an error that is not the compiled program's own report.
void OnFatalError() {
    if (!dbg.started || dbg.failed || dbg.ended) return;
    DBG_RecordStopBegins();
    DBG_RecordFailed();
    TOOL_PrintFatalPlace();  // the statement and the call chain, as run --lines shows them
    ProgramOutput(false);
    dbg.failed = true;
    dbg.selected = 0;
    DBG_ListReset();
    int32_t s = dbg.stop_statement;
    if (DBG_Frames().empty())
        printf("\nProgram stopped by the fatal error above.\n");
    else {
        printf("\nProgram stopped by the fatal error above, in %s%s\n", DBG_FrameTitle(0).c_str(), Where(s).c_str());
        DBG_ShowPosition(0);
    }
    ShowDisplays();
    CatchInterrupts(false);
    in_stop = true;
    CommandLoop(true);
    printf("The program ends with status 1.\n");
    fflush(stdout);
}

// --- the commands ---------------------------------------------------------------

// A command's handler: carries out [args]; true when the program is to go on.
typedef bool (*Handler)(const std::string& args);

// One command: every part of it that help, matching and dispatch read.
struct Command {
    const char* name;
    const char* aliases;  // blank-separated short forms
    const char* usage;    // the words after the name
    const char* help;     // one sentence
    Handler run;
    bool resumes;         // goes on with the program: refused unless it is stopped
    bool repeats;         // an empty terminal line runs it again
};

// The breakpoint numbered by [word], or null with the reason printed.
DBG_Breakpoint* BreakpointNamed(const std::string& word) {
    int64_t n;
    DBG_Breakpoint* b = DBG_ParseNumber(word, &n) ? DBG_FindBreakpoint(n) : nullptr;
    if (!b) printf("No breakpoint number %s.\n", word.c_str());
    return b;
}

// break and tbreak: PLACE [if EXPR].
void AddBreakpoint(const std::string& args, bool temporary) {
    std::string place = args, condition;
    std::vector<std::string> words = Words(args);
    size_t at = std::string::npos;
    // "if" as a word: the place ends before it.
    for (size_t k = 0; k + 2 <= args.size(); k++)
        if (args.compare(k, 2, "if") == 0 && (k == 0 || args[k - 1] == ' ' || args[k - 1] == '\t') &&
            (k + 2 == args.size() || args[k + 2] == ' ' || args[k + 2] == '\t' || args[k + 2] == '(')) {
            at = k;
            break;
        }
    DBG_Expression parsed;
    if (at != std::string::npos) {
        place = args.substr(0, at);
        condition = args.substr(at + 2);
        std::string error;
        if (DBG_Trim(condition).empty()) {
            printf("break ... if takes a condition.\n");
            return;
        }
        if (!DBG_ParseExpression(condition, &parsed, &error)) {
            printf("%s\n", error.c_str());
            return;
        }
    }
    std::vector<int32_t> statements;
    std::string what, error;
    if (!DBG_ResolveLocation(place, dbg.selected, &statements, &what, &error)) {
        printf("%s\n", error.c_str());
        return;
    }
    DBG_Breakpoint* bp = DBG_AddBreakpoint(statements, what, temporary);
    bp->condition = parsed;
    // How it was set, for a rebuilt program: a function, a line, or a statement (no source).
    const std::string asked = DBG_Trim(place);
    if (!asked.empty() && asked[0] != '@') {
        bp->by_function = PR_FunctionByName(asked.c_str()) != nullptr;
        bp->source = bp->by_function ? asked : PR_StatementFile(statements[0]);
        bp->line = PR_StatementLine(statements[0]);
        if (!bp->by_function && bp->line == 0) bp->source.clear();
    }
    std::string list;
    for (size_t i = 0; i < statements.size(); i++) list += (i ? ", " : "") + std::to_string(statements[i]);
    const char* where = PR_StatementPlace(statements[0]);
    printf("%s %d at %s%sstatement%s %s\n", temporary ? "Temporary breakpoint" : "Breakpoint", bp->number, where,
           where[0] ? ", " : "", statements.size() > 1 ? "s" : "", list.c_str());
}

// break PLACE [if EXPR].
bool CmdBreak(const std::string& args) {
    AddBreakpoint(args, false);
    return false;
}

// tbreak PLACE [if EXPR]: a breakpoint deleted at its first stop.
bool CmdTbreak(const std::string& args) {
    AddBreakpoint(args, true);
    return false;
}

// condition N [EXPR]: sets or removes breakpoint N's condition.
bool CmdCondition(const std::string& args) {
    std::vector<std::string> words = Words(args);
    if (words.empty()) {
        printf("usage: condition N [EXPR]\n");
        return false;
    }
    DBG_Breakpoint* b = BreakpointNamed(words[0]);
    if (!b) return false;
    std::string expression = DBG_Trim(DBG_Trim(args).substr(words[0].size()));
    std::string error;
    if (!DBG_SetCondition(b, expression, &error)) {
        printf("%s\n", error.c_str());
        return false;
    }
    if (expression.empty()) printf("Breakpoint %d now unconditional.\n", b->number);
    return false;
}

// ignore N COUNT: the next COUNT hits of breakpoint N do not stop.
bool CmdIgnore(const std::string& args) {
    std::vector<std::string> words = Words(args);
    int64_t count;
    if (words.size() != 2 || !DBG_ParseNumber(words[1], &count)) {
        printf("usage: ignore N COUNT\n");
        return false;
    }
    DBG_Breakpoint* b = BreakpointNamed(words[0]);
    if (!b) return false;
    b->ignore = std::max<int64_t>(count, 0);
    if (b->ignore == 0) printf("Will stop next time breakpoint %d is reached.\n", b->number);
    else if (b->ignore == 1) printf("Will ignore next crossing of breakpoint %d.\n", b->number);
    else printf("Will ignore next %lld crossings of breakpoint %d.\n", static_cast<long long>(b->ignore), b->number);
    return false;
}

// enable and disable [N...]: the numbered ones, or all. A watch enabled
// again sees the value now as its old one: what changed while it was off
// is no change it stops at.
void SetEnabled(const std::string& args, bool enabled) {
    std::vector<std::string> words = Words(args);
    if (words.empty())
        for (DBG_Breakpoint& b : dbg.breakpoints) b.enabled = enabled;
    for (const std::string& w : words)
        if (DBG_Breakpoint* b = BreakpointNamed(w)) b->enabled = enabled;
    if (enabled) DBG_RereadWatches();
}

// enable [N...].
bool CmdEnable(const std::string& args) {
    SetEnabled(args, true);
    return false;
}

// disable [N...].
bool CmdDisable(const std::string& args) {
    SetEnabled(args, false);
    return false;
}

// Declared here, defined below: commands refuses some commands in its list.
void SplitCommand(const std::string& text, std::string* word, std::string* args);
const Command* QuietFind(const std::string& word);
bool CmdRun(const std::string& args);
bool CmdStart(const std::string& args);
bool CmdKill(const std::string& args);
bool CmdSource(const std::string& args);

// commands [N] ... end: the lines that run at each stop of breakpoint N.
bool CmdCommands(const std::string& args) {
    std::vector<std::string> words = Words(args);
    DBG_Breakpoint* b = nullptr;
    if (words.empty()) {
        if (dbg.breakpoints.empty()) printf("No breakpoints specified.\n");
        else b = &dbg.breakpoints.back();
    } else if (words.size() == 1) {
        b = BreakpointNamed(words[0]);
    } else {
        printf("usage: commands [N]\n");
    }
    // The lines up to "end" are the list, read even when N is wrong so that
    // they do not run as commands.
    std::vector<std::string> body;
    std::string line;
    bool echoed;
    bool ended = false;
    const bool in_text = !input.texts.empty();  // a sourced file's block ends with the file
    while (ReadLine(&line, ">", &echoed, in_text)) {
        std::string text = DBG_Trim(line);
        if (echoed) printf(">%s%s\n", text.empty() ? "" : " ", text.c_str());
        if (text == "end") {
            ended = true;
            break;
        }
        if (!text.empty() && text[0] != '#') body.push_back(text);
    }
    if (!ended && b) printf("The commands of breakpoint %d end without \"end\".\n", b->number);
    if (!ended && !b) printf("The commands end without \"end\".\n");
    if (!b) return false;
    for (const std::string& c : body) {
        // What would start the program again from its stops, and so never
        // end: run, start and kill, and source (which could hold them).
        std::string word, rest;
        SplitCommand(c, &word, &rest);
        const Command* row = QuietFind(word);
        if (row && (row->run == CmdRun || row->run == CmdStart || row->run == CmdKill || row->run == CmdSource ||
                    row->run == CmdCommands)) {
            printf("%s cannot be given inside the commands of a breakpoint.\n", row->name);
            return false;
        }
    }
    b->commands = body;
    return false;
}

// delete [N...]: the numbered breakpoints and watchpoints, or all.
bool CmdDelete(const std::string& args) {
    std::vector<std::string> words = Words(args);
    if (words.empty()) {
        DBG_DeleteAllBreakpoints();
        printf("All breakpoints deleted.\n");
        return false;
    }
    for (const std::string& w : words) {
        int64_t n;
        if (!DBG_ParseNumber(w, &n) || !DBG_DeleteBreakpoint(n)) printf("No breakpoint number %s.\n", w.c_str());
        else printf("Deleted breakpoint %s.\n", w.c_str());
    }
    return false;
}

// watch EXPR: the value now is the one later changes are seen against.
bool CmdWatch(const std::string& args) {
    if (DBG_Trim(args).empty()) {
        printf("usage: watch EXPR\n");
        return false;
    }
    std::string error;
    DBG_Breakpoint* b = DBG_AddWatch(args, &error);
    if (!b) {
        printf("%s\n", error.c_str());
        return false;
    }
    printf("Watchpoint %d: %s = %s\n", b->number, b->what.c_str(), DBG_ValueString(b->old_value).c_str());
    return false;
}

// info breakpoints: a table of the breakpoints and watchpoints.
void InfoBreakpoints() {
    if (dbg.breakpoints.empty()) {
        printf("No breakpoints or watchpoints.\n");
        return;
    }
    printf("Num  Type        Disp  Enb  Hits  What\n");
    for (const DBG_Breakpoint& b : dbg.breakpoints) {
        std::string what = b.what;
        if (b.kind == BREAK_STATEMENTS && b.statements.empty()) {
            what += " <PENDING>: " + b.problem;
        } else if (b.kind == BREAK_STATEMENTS) {
            what += " (statement";
            what += b.statements.size() > 1 ? "s " : " ";
            for (size_t i = 0; i < b.statements.size(); i++) what += (i ? ", " : "") + std::to_string(b.statements[i]);
            what += ")";
        }
        printf("%-4d %-11s %-5s %-4s %-5lld %s\n", b.number, b.kind == BREAK_WATCH ? "watchpoint" : "breakpoint",
               b.temporary ? "del" : "keep", b.enabled ? "y" : "n", static_cast<long long>(b.hits), what.c_str());
        if (b.condition.root >= 0) printf("        stop only if %s\n", b.condition.source.c_str());
        if (b.ignore > 0) printf("        ignore next %lld hits\n", static_cast<long long>(b.ignore));
        for (const std::string& c : b.commands) printf("        %s\n", c.c_str());
    }
}

// The frame shown by info frame, frame, up and down.
void SelectFrame(int64_t k) {
    std::vector<DBG_Frame> frames = DBG_Frames();
    if (frames.empty()) {
        printf("No stack.\n");
        return;
    }
    if (k < 0 || k >= static_cast<int64_t>(frames.size())) {
        printf(k < 0 ? "Bottom (innermost) frame selected; you cannot go down.\n"
                     : "Initial frame selected; you cannot go up.\n");
        return;
    }
    dbg.selected = static_cast<int>(k);
    DBG_ListReset();
    printf("#%d  %s%s, statement %d\n", dbg.selected, DBG_FrameTitle(dbg.selected).c_str(),
           Where(frames[k].statement).c_str(), frames[k].statement);
    DBG_ShowPosition(dbg.selected);
}

// info WHAT, WHAT as short as it stays unique.
bool CmdInfo(const std::string& args) {
    std::string what = Words(args).empty() ? "" : Words(args)[0];
    auto is = [&](const char* full, size_t least) {
        return what.size() >= least && strncmp(full, what.c_str(), what.size()) == 0;
    };
    if (is("breakpoints", 1) || is("watchpoints", 1)) InfoBreakpoints();
    else if (is("locals", 2)) DBG_InfoLocals(false);
    else if (is("args", 2)) DBG_InfoLocals(true);
    else if (is("globals", 1) || is("variables", 1)) DBG_InfoGlobals();
    else if (is("functions", 2)) DBG_InfoFunctions();
    else if (is("entities", 1)) DBG_InfoEntities();
    else if (is("display", 1)) {
        if (dbg.displays.empty()) printf("No displays.\n");
        for (const DBG_Display& d : dbg.displays) printf("%d: %s%s\n", d.number, d.hex ? "/x " : "", d.expression.c_str());
    } else if (is("frame", 2)) SelectFrame(dbg.selected);
    else if (is("record", 3)) DBG_InfoRecord();
    else printf("info takes breakpoints, watchpoints, locals, args, globals, variables, functions, entities, display, frame or record.\n");
    return false;
}

// run [ARGS...].
bool CmdRun(const std::string& args) {
    Run(args, !DBG_Trim(args).empty());
    return false;
}

// start [ARGS...]: a temporary breakpoint on the start function, then run.
bool CmdStart(const std::string& args) {
    int32_t start = dbg.start_function;
    if (start > 0 && start < progs.header->function_count && progs.functions[start].entry_statement >= 0) {
        DBG_Breakpoint* bp = DBG_AddBreakpoint({progs.functions[start].entry_statement},
                                               progs.strings + progs.functions[start].name, true);
        bp->by_function = true;
        bp->source = bp->what;
        const char* where = PR_StatementPlace(bp->statements[0]);
        printf("Temporary breakpoint %d at %s%sstatement %d\n", bp->number, where, where[0] ? ", " : "", bp->statements[0]);
    }
    Run(args, !DBG_Trim(args).empty());
    return false;
}

// kill: leaves the run in progress; Run loads the program afresh.
bool CmdKill(const std::string&) {
    if (!Running()) {
        printf("The program is not being run.\n");
        return false;
    }
    throw LeaveRun{false};
}

// continue: on to the next stop.
bool CmdContinue(const std::string&) {
    dbg.step = DBG_Step{};
    return true;
}

// The steps: refused after an error, where the program cannot go on.
bool BeginStep(DBG_StepKind kind) {
    if (dbg.failed) {
        printf("The program stopped at an error and cannot go on.\n");
        return true;
    }
    DBG_BeginStep(kind, dbg.selected);
    return true;
}

// step, next, stepi and nexti.
bool CmdStep(const std::string&) { return BeginStep(STEP_STEP); }
bool CmdNext(const std::string&) { return BeginStep(STEP_NEXT); }
bool CmdStepi(const std::string&) { return BeginStep(STEP_STEPI); }
bool CmdNexti(const std::string&) { return BeginStep(STEP_NEXTI); }

// finish: runs until the selected frame returns.
bool CmdFinish(const std::string&) {
    if (dbg.failed) return BeginStep(STEP_FINISH);
    if (!DBG_CanFinish(dbg.selected)) {
        printf("\"finish\" not meaningful in the outermost frame.\n");
        return false;
    }
    std::vector<DBG_Frame> frames = DBG_Frames();
    int k = std::min<int>(dbg.selected, static_cast<int>(frames.size()) - 1);
    printf("Run till exit from #%d  %s%s\n", k, DBG_FrameTitle(k).c_str(), Where(frames[k].statement).c_str());
    DBG_BeginStep(STEP_FINISH, dbg.selected);
    return true;
}

// until and advance with a place: run there, or until the frame returns.
bool RunToPlace(const std::string& args) {
    std::vector<int32_t> where;
    std::string what, error;
    if (!DBG_ResolveLocation(args, dbg.selected, &where, &what, &error)) {
        printf("%s\n", error.c_str());
        return false;
    }
    if (dbg.failed) return BeginStep(STEP_LOCATION);
    DBG_BeginStep(STEP_LOCATION, dbg.selected, where);
    return true;
}

// until [PLACE].
bool CmdUntil(const std::string& args) { return DBG_Trim(args).empty() ? BeginStep(STEP_UNTIL) : RunToPlace(args); }

// advance PLACE.
bool CmdAdvance(const std::string& args) {
    if (DBG_Trim(args).empty()) {
        printf("advance takes a place: FUNCTION, FILE:LINE or @STATEMENT.\n");
        return false;
    }
    return RunToPlace(args);
}

// backtrace [N | -N] [full].
bool CmdBacktrace(const std::string& args) {
    DBG_Backtrace(args);
    return false;
}

// frame [N]: selects frame N, the selected one without N.
bool CmdFrame(const std::string& args) {
    int64_t n = dbg.selected;
    if (!DBG_Trim(args).empty() && !DBG_ParseNumber(DBG_Trim(args), &n)) {
        printf("frame takes a frame number.\n");
        return false;
    }
    const int64_t frames = static_cast<int64_t>(DBG_Frames().size());
    if (frames > 0 && (n < 0 || n >= frames)) {
        printf("No frame at level %s.\n", DBG_Trim(args).c_str());
        return false;
    }
    SelectFrame(n);
    return false;
}

// up and down [N]: as far as the frames go; a message only when already at the end.
void MoveFrame(const std::string& args, int direction, const char* name) {
    int64_t n = 1;
    if (!DBG_Trim(args).empty() && !DBG_ParseNumber(DBG_Trim(args), &n)) {
        printf("%s takes a count.\n", name);
        return;
    }
    n = std::max<int64_t>(std::min<int64_t>(n, INT32_MAX), -static_cast<int64_t>(INT32_MAX));  // no overflow below
    const int64_t frames = static_cast<int64_t>(DBG_Frames().size());
    int64_t k = dbg.selected + direction * n;
    if (frames > 0 && k >= frames && dbg.selected != frames - 1) k = frames - 1;
    if (k < 0 && dbg.selected != 0) k = 0;
    SelectFrame(k);
}

// up [N].
bool CmdUp(const std::string& args) {
    MoveFrame(args, 1, "up");
    return false;
}

// down [N].
bool CmdDown(const std::string& args) {
    MoveFrame(args, -1, "down");
    return false;
}

// A leading /x of print and display: [hex] set, the rest in [rest]; false
// (with the reason) for another format.
bool ReadFormat(const std::string& args, bool* hex, std::string* rest) {
    std::string text = DBG_Trim(args);
    *hex = false;
    *rest = text;
    if (text.empty() || text[0] != '/') return true;
    size_t end = text.find_first_of(" \t");
    std::string format = text.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    if (format != "x") {
        printf("Undefined output format \"%s\": print and display take /x.\n", format.c_str());
        return false;
    }
    *hex = true;
    *rest = end == std::string::npos ? "" : DBG_Trim(text.substr(end));
    return true;
}

// print [/x] [EXPR]: "$N = VALUE", the value kept as $N.
bool CmdPrint(const std::string& args) {
    bool hex;
    std::string expression;
    if (!ReadFormat(args, &hex, &expression)) return false;
    DBG_Value v;
    std::string error;
    if (!DBG_EvaluateText(expression.empty() ? "$" : expression, dbg.selected, &v, &error)) {
        printf("%s\n", error.c_str());
        return false;
    }
    int n = DBG_RecordValue(v);
    printf("$%d = %s\n", n, DBG_ValueString(v, hex).c_str());
    return false;
}

// set [var] X = VALUE.
bool CmdSet(const std::string& args) {
    std::string text = DBG_Trim(args);
    // set args [ARGS]: the words of later runs; "set args = 1" is a variable.
    std::string rest = text.size() > 4 ? DBG_Trim(text.substr(4)) : "";
    if ((text == "args" || text.rfind("args ", 0) == 0 || text.rfind("args\t", 0) == 0) &&
        !(rest[0] == '=' && rest.compare(0, 2, "==") != 0)) {
        RunSetup check;
        if (!ParseRunWords(rest, &check)) return false;
        run_arguments = rest;
        run_arguments_set = true;
        return false;
    }
    if (text.rfind("var ", 0) == 0 || text.rfind("var\t", 0) == 0) text = DBG_Trim(text.substr(4));
    std::string why;
    if (!DBG_RecordMayChange(&why)) {
        printf("%s\n", why.c_str());
        return false;
    }
    DBG_Set(text);
    DBG_RereadWatches();  // the user's own write is no change a watch stops at
    DBG_RecordChanged();
    return false;
}

// show args: the words the next run is given.
bool CmdShow(const std::string& args) {
    if (DBG_Trim(args) != "args") {
        printf("show takes args.\n");
        return false;
    }
    std::string words = run_arguments;
    if (!run_arguments_set) {  // the command line's, as the argument text holds them
        words = argument_text;
        if (!words.empty() && words.back() == ' ') words.pop_back();
    }
    printf("Arguments of the next run: \"%s\".\n", words.c_str());
    return false;
}

// display [/x] [EXPR]: a new display, shown now when stopped; all of them without EXPR.
bool CmdDisplay(const std::string& args) {
    bool hex;
    std::string expression;
    if (!ReadFormat(args, &hex, &expression)) return false;
    if (expression.empty()) {
        ShowDisplays();
        return false;
    }
    DBG_Expression parsed;
    std::string error;
    if (!DBG_ParseExpression(expression, &parsed, &error)) {
        printf("%s\n", error.c_str());
        return false;
    }
    dbg.displays.push_back({dbg.next_display++, parsed.source, hex});
    if (Running() && in_stop) {
        printf("%d: ", dbg.displays.back().number);
        DBG_Print(parsed.source, hex);
    }
    return false;
}

// undisplay [N...]: the numbered displays, or all; the others keep their numbers.
bool CmdUndisplay(const std::string& args) {
    std::vector<std::string> words = Words(args);
    if (words.empty()) dbg.displays.clear();
    for (const std::string& w : words) {
        int64_t n;
        auto found = dbg.displays.end();
        if (DBG_ParseNumber(w, &n))
            found = std::find_if(dbg.displays.begin(), dbg.displays.end(), [n](const DBG_Display& d) { return d.number == n; });
        if (found == dbg.displays.end()) printf("No display number %s.\n", w.c_str());
        else dbg.displays.erase(found);
    }
    return false;
}

// list [PLACE].
bool CmdList(const std::string& args) {
    DBG_List(args);
    return false;
}

// trace on | off.
bool CmdTrace(const std::string& args) {
    std::string word = DBG_Trim(args);
    if (word == "on") {
        trace_wanted = true;
        if (Running()) trace_enabled = 1;
    } else if (word == "off") {
        trace_wanted = false;
        trace_enabled = 0;
    } else {
        printf("trace takes on or off.\n");
        return false;
    }
    printf("Tracing is %s.\n", word.c_str());
    return false;
}

// source FILE: its lines are read before the next from where source came.
bool CmdSource(const std::string& args) {
    std::string path = DBG_Trim(args);
    if (path.empty()) {
        printf("source takes a file of commands.\n");
        return false;
    }
    if (input.texts.size() >= MAX_SOURCE_DEPTH + (input.terminal ? 0 : 1)) {
        printf("source files nest deeper than %zu; %s is not read.\n", MAX_SOURCE_DEPTH, path.c_str());
        return false;
    }
#ifdef PROGSVM_FUZZ
    printf("source reads no files in the fuzz build.\n");  // the inputs touch nothing outside the process
    return false;
#endif
    std::vector<uint8_t> bytes;
    std::string error;
    if (!TOOL_ReadInput(path.c_str(), TOOL_TEXT_LIMIT, true, &bytes, &error)) {
        printf("%s\n", error.c_str());
        return false;
    }
    input.texts.push_back({std::string(bytes.begin(), bytes.end()), 0});
    return false;
}

// echo TEXT.
bool CmdEcho(const std::string& args) {
    // The text as written after the word, with C escapes; no newline added.
    std::string out;
    for (size_t i = 0; i < args.size(); i++) {
        char c = args[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= args.size()) break;  // a backslash at the end stands for nothing
        char e = args[i];
        out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'a' ? '\a' : e == 'e' ? '\033' : e;
    }
    fputs(out.c_str(), stdout);
    return false;
}

// record [stop]: starts recording the run here, or stops and deletes the record.
bool CmdRecord(const std::string& args) { return DBG_CmdRecord(DBG_Trim(args)); }

void RunLoop(bool resume);

// The reverse commands: refused without a run to go back in; at the start
// of the record, the message and the place; otherwise the program goes
// back (from the end of a run, the run is resumed).
bool Reverse(DBG_ReverseKind kind) {
    if (!Running() && !dbg.ended) {
        printf("The program is not being run.\n");
        return false;
    }
    const std::vector<DBG_Frame> frames = DBG_Frames();
    const int k = std::min<int>(dbg.selected, frames.empty() ? 0 : static_cast<int>(frames.size()) - 1);
    std::string why;
    switch (DBG_StartReverse(kind, &why)) {
    case REVERSE_REFUSED:
        printf("%s\n", why.c_str());
        return false;
    case REVERSE_AT_START:
        printf("\nNo more reverse-execution history.\n");
        if (!frames.empty()) {
            printf("%s%s\n", DBG_FrameTitle(0).c_str(), Where(dbg.stop_statement).c_str());
            DBG_ShowPosition(0);
        }
        return false;
    case REVERSE_GOES: break;
    }
    if (kind == REVERSE_FINISH)
        printf("Run back to call of #%d  %s%s\n", k, DBG_FrameTitle(k).c_str(), Where(frames[k].statement).c_str());
    if (dbg.ended) {
        RunLoop(true);
        return false;
    }
    throw DBG_Rewind{};
}
bool CmdReverseStep(const std::string&) { return Reverse(REVERSE_STEP); }
bool CmdReverseNext(const std::string&) { return Reverse(REVERSE_NEXT); }
bool CmdReverseStepi(const std::string&) { return Reverse(REVERSE_STEPI); }
bool CmdReverseNexti(const std::string&) { return Reverse(REVERSE_NEXTI); }
bool CmdReverseFinish(const std::string&) { return Reverse(REVERSE_FINISH); }
bool CmdReverseContinue(const std::string&) { return Reverse(REVERSE_CONTINUE); }

// quit: ends the debugger, or at an error lets the fatal path end the process.
bool CmdQuit(const std::string&) {
    if (dbg.failed) return true;  // the fatal path ends the process with the program's status
    EndDebugger();
}

bool CmdHelp(const std::string& args);

const Command commands[] = {
    {"break", "b br brea", "[PLACE] [if EXPR]",
     "stop at PLACE: FUNCTION, FILE:LINE, LINE, @STATEMENT, or where the selected frame is; with if, only when EXPR is true",
     CmdBreak, false, false},
    {"tbreak", "tb", "[PLACE] [if EXPR]", "stop at PLACE once", CmdTbreak, false, false},
    {"condition", "cond", "N [EXPR]", "stop at breakpoint N only when EXPR is true; without EXPR, always", CmdCondition,
     false, false},
    {"ignore", "", "N COUNT", "pass over the next COUNT hits of breakpoint N", CmdIgnore, false, false},
    {"enable", "en", "[N...]", "enable breakpoints and watchpoints (all without N)", CmdEnable, false, false},
    {"disable", "dis disa", "[N...]", "disable breakpoints and watchpoints (all without N)", CmdDisable, false, false},
    {"commands", "", "[N]",
     "the lines up to \"end\" run at each stop of breakpoint N (the last one without N); silent first hides the stop",
     CmdCommands, false, false},
    {"delete", "d", "[N...]", "delete breakpoints and watchpoints (all without N)", CmdDelete, false, false},
    {"watch", "wa", "EXPR", "stop when the value of EXPR changes", CmdWatch, false, false},
    {"info", "i", "WHAT",
     "breakpoints, watchpoints, locals, args, globals, variables, functions, entities, display, frame or record",
     CmdInfo,
     false, false},
    {"run", "r", "[ARGS...] [< FILE] [> FILE | >> FILE]",
     "run the program from the start (again, at a stop; a rebuilt file is read again); ARGS replace those given, "
     "< FILE, > FILE and >> FILE redirect its input and output",
     CmdRun, false, false},
    {"start", "", "[ARGS...] [< FILE] [> FILE | >> FILE]", "tbreak at the start function, then run", CmdStart, false, false},
    {"kill", "k", "", "end the run; the breakpoints stay for the next", CmdKill, false, false},
    {"continue", "c cont", "", "run on to the next stop", CmdContinue, true, true},
    {"step", "s", "", "run to the next line, into calls", CmdStep, true, true},
    {"next", "n", "", "run to the next line of this function, over calls", CmdNext, true, true},
    {"stepi", "si", "", "run one statement", CmdStepi, true, true},
    {"nexti", "ni", "", "run one statement, over calls", CmdNexti, true, true},
    {"finish", "fin", "", "run until the selected frame returns; shows the value", CmdFinish, true, false},
    {"until", "u", "[PLACE]", "run to a line past this one (not back round a loop), or to PLACE", CmdUntil, true, true},
    {"advance", "", "PLACE", "run to PLACE, or until the selected frame returns", CmdAdvance, true, false},
    {"record", "rec", "[stop]",
     "record the run from here, so that the reverse commands can go back over it; stop deletes the record", CmdRecord,
     false, false},
    {"reverse-step", "rs", "", "run back to the start of the line before, into calls", CmdReverseStep, false, true},
    {"reverse-next", "rn", "", "run back to the start of the line before in this function, over calls",
     CmdReverseNext, false, true},
    {"reverse-stepi", "rsi", "", "run back one statement", CmdReverseStepi, false, true},
    {"reverse-nexti", "rni", "", "run back one statement, over calls", CmdReverseNexti, false, true},
    {"reverse-finish", "", "", "run back to the CALL of the selected frame", CmdReverseFinish, false, false},
    {"reverse-continue", "rc", "", "run back to the latest breakpoint or watch change, or the start of the record",
     CmdReverseContinue, false, true},
    {"backtrace", "bt where", "[N | -N] [full]",
     "the frames: function, FILE:LINE, statement; N innermost, -N outermost, full with their locals", CmdBacktrace,
     false, false},
    {"frame", "f", "[N]", "select frame N and show it", CmdFrame, false, false},
    {"up", "", "[N]", "select the frame N calls out", CmdUp, false, false},
    {"down", "", "[N]", "select the frame N calls in", CmdDown, false, false},
    {"print", "p inspect", "[/x] [EXPR]", "show the value of EXPR as $N (/x: its words in hexadecimal)", CmdPrint,
     false, false},
    {"set", "", "[var] X = VALUE | args [ARGS...]", "change a float, vector or entity value; set args: the words of later runs",
     CmdSet, false, false},
    {"show", "", "args", "the words the next run is given", CmdShow, false, false},
    {"display", "disp", "[/x] [EXPR]", "show EXPR at every stop; without EXPR, show the displays now", CmdDisplay,
     false, false},
    {"undisplay", "", "[N...]", "stop showing displays (all without N)", CmdUndisplay, false, false},
    {"list", "l", "[FUNCTION | LINE | FILE:LINE | @STATEMENT]", "ten source lines around a place; again for the next ten",
     CmdList, false, true},
    {"trace", "", "on | off", "print every statement as it runs", CmdTrace, false, false},
    {"source", "", "FILE", "read commands from FILE", CmdSource, false, false},
    {"echo", "", "TEXT", "print TEXT (\\n for a new line)", CmdEcho, false, false},
    {"help", "h ?", "[COMMAND]", "list the commands, or show one", CmdHelp, false, false},
    {"quit", "q exit", "", "end the debugger", CmdQuit, false, false},
};

// The commands that [word] names: a full name or an alias gives its row;
// otherwise every row whose name it begins.
std::vector<const Command*> Matches(const std::string& word) {
    for (const Command& c : commands) {
        std::string aliases = std::string(" ") + c.aliases + " ";
        if (word == c.name || aliases.find(" " + word + " ") != std::string::npos) return {&c};
    }
    std::vector<const Command*> found;
    if (!word.empty())
        for (const Command& c : commands)
            if (strncmp(c.name, word.c_str(), word.size()) == 0) found.push_back(&c);
    return found;
}

// The one command that [word] names, or null.
const Command* QuietFind(const std::string& word) {
    std::vector<const Command*> found = Matches(word);
    return found.size() == 1 ? found[0] : nullptr;
}

// The command that [word] names: a full name, an alias, or the one full name
// it begins. Null, with the reason printed, when none or several.
const Command* FindCommand(const std::string& word) {
    std::vector<const Command*> found = Matches(word);
    if (found.size() == 1) return found[0];
    if (found.empty()) {
        printf("Undefined command: \"%s\".  Try \"help\".\n", word.c_str());
    } else {
        std::string names;
        for (size_t i = 0; i < found.size(); i++) names += (i ? ", " : "") + std::string(found[i]->name);
        printf("Ambiguous command \"%s\": %s.\n", word.c_str(), names.c_str());
    }
    return nullptr;
}

// help [COMMAND]: every row of the table, or one.
bool CmdHelp(const std::string& args) {
    std::string word = DBG_Trim(args);
    if (!word.empty()) {
        const Command* c = FindCommand(word);
        if (!c) return false;
        printf("%s%s%s\n  %s.\n", c->name, c->usage[0] ? " " : "", c->usage, c->help);
        if (c->aliases[0]) printf("  Short forms: %s.\n", c->aliases);
        return false;
    }
    printf("Commands (short forms in brackets); \"help COMMAND\" for one:\n");
    for (const Command& c : commands) {
        std::string head = std::string(c.name) + (c.aliases[0] ? std::string(" [") + c.aliases + "]" : "");
        if (c.usage[0]) head += std::string(" ") + c.usage;
        printf("  %s\n      %s\n", head.c_str(), c.help);
    }
    printf("EXPR: numbers, \"texts\", 'x y z' vectors, names, #WORD, $N, $_; + - * / ! == != < <= > >= && || ( );\n"
           "ENTITY.FIELD and VECTOR.x/.y/.z.\n");
    return false;
}

// The command word of [text] (up to a blank or the / of a format) and its arguments.
void SplitCommand(const std::string& text, std::string* word, std::string* args) {
    size_t end = text.find_first_of(" \t/");
    *word = text.substr(0, end);
    *args = end == std::string::npos ? "" : text.substr(end);
    if (!args->empty() && (*args)[0] != '/') *args = args->substr(1);
    // echo keeps its text as written, blanks after the first one included.
    if (*word != "echo") *args = DBG_Trim(*args);
}

// Carries out one command line. Returns true when the program is to go on
// (only while [stopped] in it).
bool Execute(const std::string& line, bool stopped) {
    std::string text = line;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    size_t lead = text.find_first_not_of(" \t");
    text = lead == std::string::npos ? "" : text.substr(lead);
    std::string word, args;
    SplitCommand(text, &word, &args);
    if (word == "end") {
        printf("\"end\" closes the commands of a breakpoint; none are being given.\n");
        return false;
    }
    const Command* c = FindCommand(word);
    if (!c) return false;
    if (c->resumes && !stopped) {
        printf(dbg.ended ? "The program has ended.\n" : "The program is not being run.\n");
        return false;
    }
    return c->run(args);
}

// Reads and carries out commands until one resumes the program (true) or
// they run out (false). At the end of the commands while the program is
// stopped, the debugger ends as quit does.
bool CommandLoop(bool stopped) {
    std::string line;
    bool echoed;
    while (ReadLine(&line, "(progs) ", &echoed)) {
        if (memchr(line.data(), '\0', line.size())) {
            std::string shown = line;
            for (char& ch : shown)
                if (ch == '\0') ch = '?';
            if (echoed) printf("(progs) %s\n", DBG_Trim(shown).c_str());
            printf("unexpected byte 0x00 in the command line; the line is ignored.\n");
            continue;
        }
        std::string text = DBG_Trim(line);
        if (!echoed && text.empty()) text = input.last;
        if (echoed && (text.empty() || text[0] == '#')) continue;
        if (text.empty()) continue;
        if (echoed) printf("(progs) %s\n", text.c_str());
        std::string word, args;
        SplitCommand(text, &word, &args);
        const Command* c = nullptr;
        for (const Command& row : commands) {  // the repeat rule, without a message for a bad word
            std::string aliases = std::string(" ") + row.aliases + " ";
            if (word == row.name || aliases.find(" " + word + " ") != std::string::npos) c = &row;
        }
        input.last = c && c->repeats ? text : "";
        if (Execute(text, stopped)) {
            interrupted = 0;  // a Ctrl-C at the prompt is not meant for the run that follows
            return true;
        }
    }
    if (stopped && !dbg.failed) EndDebugger();
    return false;
}

// The record's stop at a statement it went back to, shown as a forward
// stop is: the watches with the value come back from as Old and the one
// here as New, the breakpoints, or the start of the record; stepi and
// nexti inside a line show the statement too.
void PresentReverseStop(int32_t s, const DBG_ReverseStop& stop) {
    std::string report, trailer;
    bool header = stop.kind == REVERSE_FINISH;
    std::vector<std::vector<std::string>> commands;
    if (stop.history_start) {
        report = "\nNo more reverse-execution history.\n";
        header = true;
    }
    for (const DBG_StopInfo::Change& c : stop.watches) {
        report += "\nWatchpoint " + std::to_string(c.number) + ": " + c.what + "\n\nOld value = " +
                  DBG_ValueString(c.old_value) + "\nNew value = " +
                  (c.old_ok ? DBG_ValueString(c.new_value) : "<not available>") + "\n";
        header = true;
    }
    for (size_t i = 0; i < stop.breakpoints.size(); i++) {
        const DBG_StopInfo::Hit& h = stop.breakpoints[i];
        if (i == 0) report += "\n";
        report += std::string(h.temporary ? "Temporary breakpoint " : "Breakpoint ") + std::to_string(h.number) + ", ";
        commands.push_back(h.commands);
    }
    if (!stop.breakpoints.empty()) {
        report += DBG_FrameTitle(0) + Where(s) + "\n";
        last_stop_function = current_function;
        last_stop_depth = PR_CallDepth();
    }
    const bool by_statement = stop.kind == REVERSE_STEPI || stop.kind == REVERSE_NEXTI;
    if (by_statement && report.empty() && PR_StatementLine(s) && s > 0 &&
        PR_StatementLine(s - 1) == PR_StatementLine(s) && PR_StatementFunction(s - 1) == PR_StatementFunction(s)) {
        std::string text;
        if (DBG_SourceLine(PR_StatementFile(s), PR_StatementLine(s), &text))
            trailer = "@" + std::to_string(s) + "\t" + TOOL_StatementText(s) + "\n";
    }
    bool all_silent = !commands.empty();
    for (const std::vector<std::string>& list : commands)
        if (list.empty() || DBG_Trim(list[0]) != "silent") all_silent = false;
    statement_stop = true;
    Stop(s, report, header, trailer, commands, all_silent);
    statement_stop = false;
}

bool AtStatementStop() { return statement_stop; }

// The engine's hook: the statement and fatal events; with a record on,
// the fatal event only, and the statements go to the record's hook.
void OnEvent(const PR_HookInfo& e) { e.event == PR_HOOK_STATEMENT ? OnStatement(e.statement) : OnFatalError(); }
void OnRecordedEvent(const PR_HookInfo& e) { OnRecordedStatement(e.statement); }

// The statement hook for a record on or off, once the session has set its hooks.
void UseRecordHook(bool recording) {
    if (!hooked) return;
    if (recording) {
        PR_AddHook(OnEvent, PR_HOOK_FATAL);
        PR_AddHook(OnRecordedEvent, PR_HOOK_STATEMENT);
    } else {
        PR_RemoveHook(OnRecordedEvent);
        PR_AddHook(OnEvent, PR_HOOK_STATEMENT | PR_HOOK_FATAL);
    }
}

// Sets the hooks and reads the commands: the session proper, once the
// program is loaded and its line table set up.
void Session() {
    // The image before anything writes it: what a run again starts from.
    pristine.assign(progs.buffer, progs.buffer + progs.file_size + LOAD_SLACK_BYTES);
    DBG_NoteLoaded(dbg.program_path);
    streams.input_start = lseek(0, 0, SEEK_CUR);
    dbg.start_function = HOST_StartLoadedProgram();
    DBG_RecordFrontEnd({PresentReverseStop, AtStatementStop, UseRecordHook});
    hooked = true;
    UseRecordHook(DBG_Recording());
    pr_hooks.runtime_error = OnRuntimeError;
    pr_hooks.break_builtin = OnBreakBuiltin;
    pr_hooks.read_interrupted = OnReadInterrupted;
    CatchInterrupts(false);
    CommandLoop(false);
    fflush(stdout);
}

}  // namespace

void TOOL_DebugUsage(FILE* out) {
    fprintf(out,
            "usage: progstool debug [--commands FILE] [--source-dir DIR] [--record] [--record-limit=SIZE]\n"
            "                       [LIMITS] PROGRAM [ARGS...]\n\n"
            "Runs PROGRAM under a command-line debugger: breakpoints by function,\n"
            "FILE:LINE or @STATEMENT with conditions and commands, stepping by line or\n"
            "statement, finish, backtrace, expressions over globals, locals and entity\n"
            "fields, watch, display, list, and run again from the start (a rebuilt\n"
            "PROGRAM is read again; run < FILE and > FILE redirect the program).\n"
            "Commands come from the terminal (prompt \"(progs) \") or, with --commands,\n"
            "from FILE, one per line, each echoed before its output. The program's\n"
            "standard input stays its own. Lines come from the line table beside PROGRAM;\n"
            "source files are looked for beside PROGRAM and under --source-dir.\n"
            "A run-time or fatal error stops the program first; the debugger then ends\n"
            "with the program's status. \"help\" lists the commands (docs/debugging.md).\n"
            "--record records every run from its first statement, so that reverse-step,\n"
            "reverse-continue and the other reverse commands go back over it; the record\n"
            "holds at most --record-limit=SIZE bytes (default 64M), the oldest part\n"
            "dropped first.\n"
            "Options come before PROGRAM; every word after it belongs to the program.\n\n"
            "%s\n%s",
            TOOL_LIMITS_USAGE, TOOL_SPELLINGS_USAGE);
}

// progstool debug without --dap, its options read: loads the program
// words[0] with the arguments behind it, sets the hooks and reads commands.
int TOOL_Debug(const char* commands_path, const TOOL_Limits& limits, std::vector<char*> words) {
    int status = 0;
    if (commands_path) {
        // Read whole before anything runs: the program's standard input stays its own.
        if (strcmp(commands_path, "-") == 0)
            return TOOL_UsageError("debug", "--commands - would take the program's standard input; name a file");
        std::string error;
        std::vector<uint8_t> bytes;
        if (!TOOL_ReadInput(commands_path, TOOL_TEXT_LIMIT, true, &bytes, &error)) return TOOL_Fail("debug", "%s", error.c_str());
        input.texts.push_back({std::string(bytes.begin(), bytes.end()), 0});
    } else {
        input.file = fopen("/dev/tty", "r+");
        if (!input.file || !isatty(fileno(input.file)))
            return TOOL_Fail("debug", "no terminal to read commands from; give --commands FILE");
        input.terminal = true;
#ifdef PROGSTOOL_HAVE_LIBEDIT
        rl_instream = input.file;
        rl_outstream = input.file;
        input.editing = true;
#endif
    }
    const char* path = words[0];
    std::string program = path;
    dbg.program_path = program;
    size_t slash = program.find_last_of('/');
    dbg.program_dir = slash == std::string::npos ? "." : program.substr(0, slash);
    if (dbg.program_dir.empty()) dbg.program_dir = "/";
    HOST_BuildArgumentText(static_cast<int>(words.size()) - 1, words.data() + 1);
    TOOL_LoadProgram("debug", path);
    if ((status = TOOL_ApplyLimits("debug", limits))) return status;
    TOOL_EnableLineReports(path);  // traces and stack traces with FILE:LINE, as run --lines
    fflush(stderr);
    Session();
    return 0;
}

// The fuzz target's session: the commands as a commands file gives them.
void DBG_RunCommands(const std::string& text, const std::string& program_dir) {
    input.texts.push_back({text, 0});
    dbg.program_dir = program_dir;
    Session();
}

// Every record of the debugger as at process start.
void DBG_ResetSession() {
    dbg = DBG_State{};
    input = CommandInput{};
    interrupted = 0;
    last_stop_function = nullptr;
    last_stop_depth = -1;
    trace_wanted = false;
    first_statement = true;
    in_stop = false;
    pristine.clear();
    rebuilt.clear();
    run_arguments.clear();
    run_arguments_set = false;
    if (streams.input >= 0) close(streams.input);
    if (streams.output >= 0) close(streams.output);
    if (streams.program_output >= 0) close(streams.program_output);
    streams = Streams{};
    pr_hooks = PR_Hooks{};
    host_fatal_hook = nullptr;
    statement_stop = hooked = false;
    DBG_ResetRecord();
    DBG_ClearHistory();
    DBG_ResetShown();
    TOOL_ResetLookups();
}
