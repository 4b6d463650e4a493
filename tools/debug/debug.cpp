// tools/debug/debug.cpp: progstool debug, the command loop, breakpoints,
// watches and stepping, riding the engine's statement hook.
//
// The program runs inside PR_ExecuteProgram as under progsvm. The statement
// hook sees every statement before it runs; when a breakpoint, a watch or a
// step ends there, the hook reads commands until one resumes the program.
// Run-time and fatal errors stop in their own hooks before the process ends.
#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

#ifdef PROGSTOOL_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

#include "exec/exec.h"
#include "host/host.h"
#include "host/startup.h"
#include "progs/pr_lines.h"
#include "progs/progs.h"
#include "tools/tool.h"
#include "tools/debug/debug.h"
#include "tools/debug/line_reports.h"
#include "tools/debug/debug_state.h"
#include "tools/tool_input.h"

DBG_State dbg;

namespace {

// Where commands come from.
struct CommandInput {
    FILE* file = nullptr;      // the terminal
    std::string text;          // the commands file, read whole
    size_t at = 0;             // the next line of [text]
    bool terminal = false;     // prompt and line editing
    bool editing = false;      // libedit reads the lines
    std::string last;          // the command an empty terminal line repeats
} input;

enum RunMode {
    MODE_FREE,      // run until a breakpoint or watch
    MODE_STEPI,     // stop at the next statement
    MODE_NEXTI,     // the next statement of this frame or an older one
    MODE_STEP,      // a new line, into calls
    MODE_NEXT,      // a new line of this frame or an older one
    MODE_UNTIL,     // next, never stopping on a jump back
    MODE_FINISH,    // until the frame returns
    MODE_LOCATION,  // until a place, or the frame returns
};

struct StepState {
    RunMode mode = MODE_FREE;
    int32_t depth = 0;                      // call depth of the frame the step began in
    int32_t line = 0;                       // its line then, 0 when none is known
    int32_t statement = 0;                  // its statement then
    const FunctionRecord* function = nullptr;
    std::vector<int32_t> location;          // MODE_LOCATION: where to stop
    bool returned = false;                  // MODE_FINISH: a RETURN of that frame was seen
    unsigned return_type = TYPE_FLOAT;
} step;

volatile sig_atomic_t interrupted = 0;
int32_t start_function = 0;
const FunctionRecord* last_stop_function = nullptr;
int32_t last_stop_depth = -1;
bool trace_wanted = false;  // trace on before run: applied at the first statement
bool first_statement = true;

void OnInterrupt(int) { interrupted = 1; }

// " at FILE:LINE", or " at statement S" when the line is not known.
std::string Where(int32_t s) {
    const char* place = PR_StatementPlace(s);
    if (place[0]) return std::string(" at ") + place;
    return " at statement " + std::to_string(s);
}

// Reads one command line; false at the end of the commands.
bool ReadLine(std::string* line) {
    fflush(stdout);
#ifdef PROGSTOOL_HAVE_LIBEDIT
    if (input.editing) {
        char* text = readline("(progs) ");
        if (!text) return false;
        *line = text;
        if (!DBG_Trim(*line).empty()) add_history(text);
        free(text);
        return true;
    }
#endif
    if (input.terminal) {
        fputs("(progs) ", input.file);
        fflush(input.file);
    }
    line->clear();
    if (!input.terminal) {
        if (input.at >= input.text.size()) return false;
        size_t end = input.text.find('\n', input.at);
        if (end == std::string::npos) end = input.text.size();
        *line = input.text.substr(input.at, end - input.at);
        input.at = end + 1;
        return true;
    }
    int c;
    while ((c = fgetc(input.file)) != EOF && c != '\n')
        if (line->size() < 65536) *line += static_cast<char>(c);
    return c != EOF || !line->empty();
}

// --- breakpoints -----------------------------------------------------------

// Source file names [a] and [b] are the same file, or have the same last part.
bool SameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    auto base = [](const std::string& p) { size_t k = p.find_last_of('/'); return k == std::string::npos ? p : p.substr(k + 1); };
    return base(a) == base(b);
}

// The statements that begin line [line] of [file]: the first of each run of
// statements with that line.
std::vector<int32_t> StatementsOfLine(const std::string& file, int32_t line) {
    std::vector<int32_t> found;
    int32_t count = progs.header->statement_count;
    for (int32_t s = 0; s < count; s++) {
        if (PR_StatementLine(s) != line || PR_StatementFunction(s) == 0 || !SameFile(PR_StatementFile(s), file)) continue;
        if (s > 0 && PR_StatementLine(s - 1) == line && PR_StatementFunction(s - 1) == PR_StatementFunction(s)) continue;
        found.push_back(s);
    }
    return found;
}

// The source file of the selected frame, or of the start function.
std::string CurrentFile() {
    std::vector<DBG_Frame> frames = DBG_Frames();
    if (!frames.empty()) return PR_StatementFile(frames[std::min<size_t>(dbg.selected, frames.size() - 1)].statement);
    if (start_function > 0 && start_function < progs.header->function_count &&
        progs.functions[start_function].entry_statement >= 0)
        return PR_StatementFile(progs.functions[start_function].entry_statement);
    return "";
}

// Resolves a breakpoint place: FUNCTION, FILE:LINE, LINE, @STATEMENT, or
// nothing for the place the selected frame is at. Fills [what]; false
// (with the reason printed) when there is no such place.
bool ResolveLocation(const std::string& raw, std::vector<int32_t>* statements, std::string* what) {
    std::string text = DBG_Trim(raw);
    statements->clear();
    int64_t n;
    if (text.empty()) {
        std::vector<DBG_Frame> frames = DBG_Frames();
        if (frames.empty()) {
            printf("No default place: the program is not stopped.\n");
            return false;
        }
        statements->push_back(frames[std::min<size_t>(dbg.selected, frames.size() - 1)].statement);
    } else if (text[0] == '@') {
        if (!DBG_ParseNumber(text.substr(1), &n) || n < 0 || n >= progs.header->statement_count) {
            printf("No statement %s (the program has statements 0 to %d).\n", text.substr(1).c_str(),
                   progs.header->statement_count - 1);
            return false;
        }
        statements->push_back(static_cast<int32_t>(n));
    } else if (FunctionRecord* f = PR_FunctionByName(text.c_str())) {
        if (f->entry_statement < 0) {
            printf("%s is builtin %d: it runs no statements to stop at.\n", text.c_str(), -f->entry_statement);
            return false;
        }
        statements->push_back(f->entry_statement);
        *what = text;
    } else {
        std::string file = CurrentFile();
        std::string number = text;
        size_t colon = text.rfind(':');
        if (colon != std::string::npos) {
            file = text.substr(0, colon);
            number = text.substr(colon + 1);
        }
        if (!DBG_ParseNumber(number, &n) || n <= 0 || n > 0x7FFFFFFF) {
            printf("No function, FILE:LINE or @STATEMENT '%s'.\n", text.c_str());
            return false;
        }
        if (pr_lines.line.empty()) {
            printf("No line table is loaded: break at a FUNCTION or @STATEMENT.\n");
            return false;
        }
        // A line without statements moves on to the next line that has some.
        int32_t best = 0;
        for (int32_t s = 0; s < progs.header->statement_count; s++) {
            int32_t l = PR_StatementLine(s);
            if (l >= n && (best == 0 || l < best) && PR_StatementFunction(s) && SameFile(PR_StatementFile(s), file))
                best = l;
        }
        if (best == 0) {
            printf("No line %lld in %s.\n", static_cast<long long>(n), file.c_str());
            return false;
        }
        *statements = StatementsOfLine(file, best);
    }
    if (what->empty()) {
        const char* place = PR_StatementPlace((*statements)[0]);
        *what = place[0] ? place : "@" + std::to_string((*statements)[0]);
    }
    return true;
}

// break and tbreak.
void AddBreakpoint(const std::string& args, bool temporary) {
    DBG_Breakpoint bp{};
    if (!ResolveLocation(args, &bp.statements, &bp.what)) return;
    bp.number = dbg.next_number++;
    bp.kind = BREAK_STATEMENTS;
    bp.temporary = temporary;
    std::string list;
    for (size_t i = 0; i < bp.statements.size(); i++) list += (i ? ", " : "") + std::to_string(bp.statements[i]);
    const char* place = PR_StatementPlace(bp.statements[0]);
    printf("%s %d at %s%sstatement%s %s\n", temporary ? "Temporary breakpoint" : "Breakpoint", bp.number, place,
           place[0] ? ", " : "", bp.statements.size() > 1 ? "s" : "", list.c_str());
    dbg.breakpoints.push_back(bp);
}

// watch: the value now is the one later changes are seen against.
void AddWatch(const std::string& args) {
    DBG_Breakpoint bp{};
    bp.place = DBG_Resolve(args);
    if (!bp.place.ok) {
        printf("%s\n", bp.place.error.c_str());
        return;
    }
    if (!DBG_ReadPlace(bp.place, &bp.old_words)) {
        printf("'%s' lies outside its store\n", bp.place.name.c_str());
        return;
    }
    bp.number = dbg.next_number++;
    bp.kind = BREAK_WATCH;
    bp.what = bp.place.name;
    printf("Watchpoint %d: %s = %s\n", bp.number, bp.what.c_str(), DBG_ValueText(bp.place, bp.old_words).c_str());
    dbg.breakpoints.push_back(bp);
}

// delete [N...]: the numbered ones, or all.
void DeleteBreakpoints(const std::string& args) {
    std::string text = DBG_Trim(args);
    if (text.empty()) {
        dbg.breakpoints.clear();
        printf("All breakpoints deleted.\n");
        return;
    }
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (word.empty()) continue;
        int64_t n;
        auto found = dbg.breakpoints.end();
        if (DBG_ParseNumber(word, &n))
            found = std::find_if(dbg.breakpoints.begin(), dbg.breakpoints.end(), [n](const DBG_Breakpoint& b) { return b.number == n; });
        if (found == dbg.breakpoints.end()) {
            printf("No breakpoint number %s.\n", word.c_str());
            continue;
        }
        dbg.breakpoints.erase(found);
        printf("Deleted breakpoint %s.\n", word.c_str());
    }
}

// info breakpoints: a table of the breakpoints and watchpoints.
void InfoBreakpoints() {
    if (dbg.breakpoints.empty()) {
        printf("No breakpoints or watchpoints.\n");
        return;
    }
    printf("Num  Type        Disp  Hits  What\n");
    for (const DBG_Breakpoint& b : dbg.breakpoints) {
        std::string what = b.what;
        if (b.kind == BREAK_STATEMENTS) {
            what += " (statement";
            what += b.statements.size() > 1 ? "s " : " ";
            for (size_t i = 0; i < b.statements.size(); i++) what += (i ? ", " : "") + std::to_string(b.statements[i]);
            what += ")";
        }
        printf("%-4d %-11s %-5s %-5d %s\n", b.number, b.kind == BREAK_WATCH ? "watchpoint" : "breakpoint",
               b.temporary ? "del" : "keep", b.hits, what.c_str());
    }
}

// --- stops ------------------------------------------------------------------

// Prints every display expression with its number.
void ShowDisplays() {
    for (size_t i = 0; i < dbg.displays.size(); i++) {
        printf("%zu: ", i + 1);
        DBG_Print(dbg.displays[i]);
    }
}

bool CommandLoop(bool stopped);

// Shows why and where the program stopped at [s], then reads commands
// until one resumes it. [header] says whether to print the frame line.
void Stop(int32_t s, const std::string& report, bool header, const std::string& trailer = "") {
    dbg.stop_statement = s;
    dbg.selected = 0;
    step.mode = MODE_FREE;
    DBG_ListReset();
    fputs(report.c_str(), stdout);
    if (header || current_function != last_stop_function || PR_CallDepth() != last_stop_depth)
        printf("%s%s\n", DBG_FrameTitle(0).c_str(), Where(s).c_str());
    last_stop_function = current_function;
    last_stop_depth = PR_CallDepth();
    DBG_ShowPosition(0);
    fputs(trailer.c_str(), stdout);
    ShowDisplays();
    CommandLoop(true);
}

// A RETURN or DONE at [s] in the frame being finished: the type of its
// operand's definition is the type of the value it returns.
void NoteReturn(int32_t s) {
    if (s < 0 || s >= progs.header->statement_count) return;
    const Statement& st = progs.statements[s];
    if (st.op >= OP_COUNT || !(pr_opcode_info[st.op].flags & OPF_RETURNS)) return;
    step.returned = st.a != 0;
    const Definition* d = st.a ? TOOL_GlobalAt(st.a) : nullptr;
    step.return_type = d ? d->type & DEF_TYPE_MASK : TYPE_FLOAT;
}

// Whether the step in progress ends at statement [s].
bool StepEnds(int32_t s) {
    const int32_t depth = PR_CallDepth();
    const int32_t line = PR_StatementLine(s);
    switch (step.mode) {
    case MODE_FREE: return false;
    case MODE_STEPI: return true;
    case MODE_NEXTI: return depth <= step.depth;
    case MODE_FINISH: return depth < step.depth;
    case MODE_LOCATION:
        return depth < step.depth || std::find(step.location.begin(), step.location.end(), s) != step.location.end();
    case MODE_STEP:
    case MODE_NEXT:
    case MODE_UNTIL:
        break;
    }
    if (depth > step.depth) return step.mode == MODE_STEP;
    if (depth < step.depth) {
        if (step.mode == MODE_UNTIL) return true;
        // Back in a caller in the middle of its line: go on to its next line.
        step.depth = depth;
        step.function = current_function;
        step.line = PR_StatementLine(TOOL_FrameStatement(depth));
        step.statement = depth >= 0 && depth < pr_limits.call_depth ? TOOL_FrameStatement(depth) : s;
        if (step.line == 0 || line == 0) return true;
        return line != step.line;
    }
    if (step.line == 0 || line == 0 || current_function != step.function) return true;  // by statement
    if (line != step.line) return step.mode != MODE_UNTIL || s > step.statement;
    // The same line entered again from its start: a new pass of a loop.
    return step.mode != MODE_UNTIL && s <= step.statement &&
           (s == 0 || PR_StatementLine(s - 1) != line || PR_StatementFunction(s - 1) != PR_StatementFunction(s));
}

// The statement hook: breakpoints, watches and steps.
void OnStatement(int32_t s) {
    dbg.stop_statement = s;
    if (first_statement) {
        first_statement = false;
        if (trace_wanted) trace_enabled = 1;
    }
    if (dbg.failed) return;
    std::string report;
    bool stop = false, header = false;
    if (interrupted) {
        interrupted = 0;
        report += "Program interrupted.\n";
        stop = header = true;
    }
    dbg.selected = 0;
    for (DBG_Breakpoint& b : dbg.breakpoints) {
        if (b.kind != BREAK_WATCH) continue;
        std::vector<uint32_t> now;
        if (!DBG_ReadPlace(b.place, &now) || now == b.old_words) continue;
        b.hits++;
        report += "\nWatchpoint " + std::to_string(b.number) + ": " + b.what + "\n\nOld value = " +
                  DBG_ValueText(b.place, b.old_words) + "\nNew value = " + DBG_ValueText(b.place, now) + "\n";
        b.old_words = now;
        stop = header = true;
    }
    std::vector<int> spent;
    for (DBG_Breakpoint& b : dbg.breakpoints) {
        if (b.kind != BREAK_STATEMENTS || std::find(b.statements.begin(), b.statements.end(), s) == b.statements.end())
            continue;
        b.hits++;
        // Several breakpoints at one statement share the line: "Breakpoint 1, Breakpoint 2, main () ...".
        if (report.empty() || report.back() != ' ') report += "\n";
        report += std::string(b.temporary ? "Temporary breakpoint " : "Breakpoint ") + std::to_string(b.number) + ", ";
        if (b.temporary) spent.push_back(b.number);
        stop = header = true;
    }
    for (int number : spent)
        dbg.breakpoints.erase(std::find_if(dbg.breakpoints.begin(), dbg.breakpoints.end(),
                                           [number](const DBG_Breakpoint& b) { return b.number == number; }));
    if (step.mode == MODE_FINISH && PR_CallDepth() == step.depth) NoteReturn(s);
    const bool finishing = step.mode == MODE_FINISH;
    std::string trailer;
    if (StepEnds(s)) {
        stop = true;
        if (finishing) {
            header = true;
            if (step.returned) {
                DBG_Place p{};
                p.ok = true;
                p.at = GLOBAL_RETURN;
                p.type = step.return_type;
                p.typed = true;
                std::vector<uint32_t> words;
                if (DBG_ReadPlace(p, &words)) trailer = "Value returned: " + DBG_ValueText(p, words) + "\n";
            }
        }
    }
    if (!stop) return;
    // "Breakpoint N, " goes on with the frame line.
    if (report.size() >= 2 && report.compare(report.size() - 2, 2, ", ") == 0) {
        report += DBG_FrameTitle(0) + Where(s) + "\n";
        header = false;
        last_stop_function = current_function;
        last_stop_depth = PR_CallDepth();
    }
    Stop(s, report, header, trailer);
}

// The run-time error hook: the report (its message included) is printed;
// stop before the process ends.
void OnRuntimeError(const char*) {
    if (!dbg.started || dbg.failed) return;
    dbg.failed = true;
    int32_t s = PR_CurrentStatement();
    if (s < 0 || s >= progs.header->statement_count) s = dbg.stop_statement;
    dbg.stop_statement = s;
    dbg.selected = 0;
    DBG_ListReset();
    printf("\nProgram stopped by the run-time error above, in %s%s\n", DBG_FrameTitle(0).c_str(), Where(s).c_str());
    DBG_ShowPosition(0);
    ShowDisplays();
    CommandLoop(true);
    printf("The program ends with status 1.\n");
    fflush(stdout);
}

// The fatal exit hook: an error that is not the compiled program's own report.
void OnFatalError() {
    if (!dbg.started || dbg.failed || dbg.ended) return;
    TOOL_PrintFatalPlace();  // the statement and the call chain, as run --lines shows them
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
    CommandLoop(true);
    printf("The program ends with status 1.\n");
    fflush(stdout);
}

// --- commands ---------------------------------------------------------------

// help: the commands with their abbreviations.
void Help() {
    printf("Commands (abbreviations in brackets):\n"
           "  break [b] FUNCTION | FILE:LINE | LINE | @STATEMENT   stop there\n"
           "  tbreak [tb] PLACE        stop there once\n"
           "  delete [d] [N...]        delete breakpoints and watchpoints (all without N)\n"
           "  info [i] breakpoints | locals | globals | functions | entities | display\n"
           "  run [r] [ARGS...]        start the program (ARGS replace those given)\n"
           "  continue [c]             run on to the next stop\n"
           "  step [s]                 run to the next line, into calls\n"
           "  next [n]                 run to the next line of this function, over calls\n"
           "  stepi [si]               run one statement\n"
           "  nexti [ni]               run one statement, over calls\n"
           "  finish [fin]             run until this function returns; shows the value\n"
           "  until [u] [PLACE]        run to a line past this one, or to PLACE\n"
           "  backtrace [bt]           the frames: function, FILE:LINE, statement\n"
           "  frame [f] N, up [N], down [N]   select a frame\n"
           "  print [p] NAME | #WORD | ENTITY.FIELD   show a value\n"
           "  set NAME = VALUE         change a float, vector or entity value\n"
           "  display EXPR, undisplay [N]   show a value at every stop\n"
           "  watch NAME | ENTITY.FIELD   stop when the value changes\n"
           "  list [l] [FUNCTION | LINE | FILE:LINE | @STATEMENT]   source around a place\n"
           "  trace on | off           print every statement as it runs\n"
           "  help [h], quit [q]\n");
}

struct Command {
    const char* name;
    const char* aliases;  // blank-separated
};
const Command commands[] = {
    {"break", "b br brea"}, {"tbreak", "tb"},      {"delete", "d"},   {"info", "i"},    {"run", "r"},
    {"continue", "c cont"}, {"step", "s"},         {"next", "n"},     {"stepi", "si"},  {"nexti", "ni"},
    {"finish", "fin"},      {"until", "u"},        {"advance", ""},   {"backtrace", "bt where"},
    {"frame", "f"},         {"up", ""},            {"down", ""},      {"print", "p inspect"},
    {"set", ""},            {"display", "disp"},   {"undisplay", ""}, {"watch", "wa"},
    {"list", "l"},          {"trace", ""},         {"help", "h ?"},   {"quit", "q exit"},
};

// The full name of command word [word]: an alias, a full name, or the one
// full name it begins; "" when none or more than one.
std::string CommandName(const std::string& word) {
    for (const Command& c : commands) {
        if (word == c.name) return c.name;
        std::string aliases = std::string(" ") + c.aliases + " ";
        if (aliases.find(" " + word + " ") != std::string::npos) return c.name;
    }
    std::string found;
    for (const Command& c : commands)
        if (strncmp(c.name, word.c_str(), word.size()) == 0) {
            if (!found.empty()) return "";
            found = c.name;
        }
    return found;
}

bool Running() { return dbg.started && !dbg.ended; }

// Prepares a resume from a stop; false (with the reason) when there is no
// program to resume.
bool CanResume(bool stopped) {
    if (!stopped) {
        printf(dbg.ended ? "The program has ended.\n" : "The program is not being run.\n");
        return false;
    }
    return true;
}

// Starts a step of [mode] from the selected frame.
void BeginStep(RunMode mode) {
    std::vector<DBG_Frame> frames = DBG_Frames();
    int k = std::min<int>(dbg.selected, frames.empty() ? 0 : static_cast<int>(frames.size()) - 1);
    step = StepState{};
    step.mode = mode;
    step.depth = PR_CallDepth() - k;
    step.statement = frames.empty() ? 0 : frames[k].statement;
    step.line = PR_StatementLine(step.statement);
    step.function = frames.empty() ? nullptr : frames[k].function;
    // Finishing from the RETURN itself: the hook has seen it already.
    if (mode == MODE_FINISH && k == 0 && !frames.empty()) NoteReturn(frames[0].statement);
}

// frame, up and down: selects frame [k] and shows it.
void SelectFrame(int k) {
    std::vector<DBG_Frame> frames = DBG_Frames();
    if (frames.empty()) {
        printf("No stack.\n");
        return;
    }
    if (k < 0 || k >= static_cast<int>(frames.size())) {
        printf(k < 0 ? "Bottom (innermost) frame selected; you cannot go down.\n"
                     : "Initial frame selected; you cannot go up.\n");
        return;
    }
    dbg.selected = k;
    DBG_ListReset();
    printf("#%d  %s%s, statement %d\n", k, DBG_FrameTitle(k).c_str(), Where(frames[k].statement).c_str(),
           frames[k].statement);
    DBG_ShowPosition(k);
}

void Run(const std::string& args);

// Carries out one command line. Returns true when the program is to go on
// (only while [stopped] in it).
bool Execute(const std::string& line, bool stopped) {
    std::string text = DBG_Trim(line);
    size_t space = text.find_first_of(" \t");
    std::string word = text.substr(0, space), args = space == std::string::npos ? "" : DBG_Trim(text.substr(space));
    // print/x style suffixes are not known; p/ is read as print.
    std::string name = CommandName(word);
    if (name.empty()) {
        printf("Undefined command: \"%s\".  Try \"help\".\n", word.c_str());
        return false;
    }
    if (name == "help") Help();
    else if (name == "break") AddBreakpoint(args, false);
    else if (name == "tbreak") AddBreakpoint(args, true);
    else if (name == "delete") DeleteBreakpoints(args);
    else if (name == "watch") AddWatch(args);
    else if (name == "info") {
        std::string what = args.substr(0, args.find(' '));
        auto is = [&](const char* full, size_t least) { return what.size() >= least && strncmp(full, what.c_str(), what.size()) == 0; };
        if (is("breakpoints", 1) || is("watchpoints", 1)) InfoBreakpoints();
        else if (is("locals", 2) || is("args", 2)) DBG_InfoLocals();
        else if (is("globals", 1) || is("variables", 1)) DBG_InfoGlobals();
        else if (is("functions", 2)) DBG_InfoFunctions();
        else if (is("entities", 1)) DBG_InfoEntities();
        else if (is("display", 1)) {
            if (dbg.displays.empty()) printf("No displays.\n");
            for (size_t i = 0; i < dbg.displays.size(); i++) printf("%zu: %s\n", i + 1, dbg.displays[i].c_str());
        } else if (is("frame", 2)) SelectFrame(dbg.selected);
        else printf("info takes breakpoints, locals, globals, functions, entities or display.\n");
    } else if (name == "run") {
        if (dbg.started) {
            printf(dbg.ended ? "The program has run; start progstool debug again to run it once more.\n"
                             : "The program is already running.\n");
            return false;
        }
        Run(args);
    } else if (name == "continue") {
        if (!CanResume(stopped)) return false;
        step = StepState{};
        return true;
    } else if (name == "step" || name == "next" || name == "stepi" || name == "nexti" || name == "until" ||
               name == "finish" || name == "advance") {
        if (!CanResume(stopped)) return false;
        if (dbg.failed) {
            printf("The program stopped at an error and cannot go on.\n");
            return true;
        }
        if (name == "finish") {
            std::vector<DBG_Frame> frames = DBG_Frames();
            int k = std::min<int>(dbg.selected, static_cast<int>(frames.size()) - 1);
            if (k + 1 >= static_cast<int>(frames.size()) && PR_CallDepth() - k <= 1) {
                printf("\"finish\" not meaningful in the outermost frame.\n");
                return false;
            }
            printf("Run till exit from #%d  %s%s\n", k, DBG_FrameTitle(k).c_str(), Where(frames[k].statement).c_str());
            BeginStep(MODE_FINISH);
            return true;
        }
        if ((name == "until" || name == "advance") && !args.empty()) {
            std::vector<int32_t> where;
            std::string what;
            if (!ResolveLocation(args, &where, &what)) return false;
            BeginStep(MODE_LOCATION);
            step.location = where;
            return true;
        }
        if (name == "advance") {
            printf("advance takes a place: FUNCTION, FILE:LINE or @STATEMENT.\n");
            return false;
        }
        BeginStep(name == "step" ? MODE_STEP : name == "next" ? MODE_NEXT : name == "stepi" ? MODE_STEPI
                  : name == "nexti" ? MODE_NEXTI : MODE_UNTIL);
        return true;
    } else if (name == "backtrace") DBG_Backtrace(args);
    else if (name == "frame") {
        int64_t n = dbg.selected;
        if (!args.empty() && !DBG_ParseNumber(args, &n)) {
            printf("frame takes a frame number.\n");
            return false;
        }
        SelectFrame(static_cast<int>(n));
    } else if (name == "up" || name == "down") {
        int64_t n = 1;
        if (!args.empty() && !DBG_ParseNumber(args, &n)) {
            printf("%s takes a count.\n", name.c_str());
            return false;
        }
        // As far as the frames go; a message only when already at the end.
        int frames = static_cast<int>(DBG_Frames().size());
        int64_t k = dbg.selected + (name == "up" ? n : -n);
        if (frames > 0 && k >= frames && dbg.selected != frames - 1) k = frames - 1;
        if (k < 0 && dbg.selected != 0) k = 0;
        SelectFrame(static_cast<int>(std::max<int64_t>(std::min<int64_t>(k, INT32_MAX), INT32_MIN)));
    } else if (name == "print") {
        if (args.empty()) printf("usage: print NAME | #WORD | ENTITY.FIELD\n");
        else DBG_Print(args);
    } else if (name == "set") {
        if (args.rfind("var ", 0) == 0) args = DBG_Trim(args.substr(4));
        DBG_Set(args);
    } else if (name == "display") {
        if (args.empty()) {
            ShowDisplays();
            return false;
        }
        dbg.displays.push_back(args);
        if (Running() && stopped) {
            printf("%zu: ", dbg.displays.size());
            DBG_Print(args);
        }
    } else if (name == "undisplay") {
        int64_t n;
        if (args.empty()) dbg.displays.clear();
        else if (DBG_ParseNumber(args, &n) && n >= 1 && n <= static_cast<int64_t>(dbg.displays.size()))
            dbg.displays.erase(dbg.displays.begin() + (n - 1));
        else printf("No display number %s.\n", args.c_str());
    } else if (name == "list") DBG_List(args);
    else if (name == "trace") {
        if (args == "on") {
            trace_wanted = true;
            if (Running()) trace_enabled = 1;
        } else if (args == "off") {
            trace_wanted = false;
            trace_enabled = 0;
        } else {
            printf("trace takes on or off.\n");
            return false;
        }
        printf("Tracing is %s.\n", args.c_str());
    } else if (name == "quit") {
        if (dbg.failed) return true;  // the fatal path ends the process with the program's status
        fflush(stdout);
        exit(0);
    }
    return false;
}

// Reads and carries out commands until one resumes the program (true) or
// they run out (false). At the end of the commands while the program is
// stopped, the debugger ends as quit does.
bool CommandLoop(bool stopped) {
    std::string line;
    while (ReadLine(&line)) {
        std::string text = DBG_Trim(line);
        if (input.terminal && text.empty()) text = input.last;
        if (!input.terminal && (text.empty() || text[0] == '#')) continue;
        if (text.empty()) continue;
        if (!input.terminal) printf("(progs) %s\n", text.c_str());
        std::string name = CommandName(text.substr(0, text.find_first_of(" \t")));
        if (name == "step" || name == "next" || name == "stepi" || name == "nexti" || name == "continue" ||
            name == "list" || name == "until")
            input.last = text;
        else
            input.last.clear();
        if (Execute(text, stopped)) {
            interrupted = 0;  // a Ctrl-C at the prompt is not meant for the run that follows
            return true;
        }
    }
    if (stopped && !dbg.failed) {
        fflush(stdout);
        exit(0);
    }
    return false;
}

// run [ARGS]: runs the start function; ARGS replace the argument text.
void Run(const std::string& args) {
    if (!args.empty()) {
        // The words replace the arguments from the command line; refused
        // here when they do not fit, before anything runs.
        std::vector<std::string> words;
        size_t at = 0, total = 0;
        while (at < args.size()) {
            size_t end = args.find_first_of(" \t", at);
            std::string w = args.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? args.size() : end + 1;
            if (w.empty()) continue;
            total += w.size() + 1;
            words.push_back(w);
        }
        if (total > ARGUMENT_TEXT_SIZE - 1) {
            printf("The arguments do not fit in %d characters.\n", ARGUMENT_TEXT_SIZE - 1);
            return;
        }
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        HOST_BuildArgumentText(static_cast<int>(argv.size()), argv.data());
    }
    dbg.started = true;
    step = StepState{};
    if (input.terminal) {
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, nullptr);
    }
    PR_ExecuteProgram(start_function);
    dbg.ended = true;
    printf("Program exited normally.\n");
}

// The usage of progstool debug, on [out].
void Usage(FILE* out) {
    fprintf(out,
            "usage: progstool debug [--commands FILE] [--source-dir DIR] [LIMITS] PROGRAM [ARGS...]\n\n"
            "Runs PROGRAM under a command-line debugger: breakpoints by function,\n"
            "FILE:LINE or @STATEMENT, stepping by line or statement, finish, backtrace,\n"
            "print and set of globals, locals and entity fields, watch, display, list.\n"
            "Commands come from the terminal (prompt \"(progs) \") or, with --commands,\n"
            "from FILE, one per line, each echoed before its output. The program's\n"
            "standard input stays its own. Lines come from the line table beside PROGRAM;\n"
            "source files are looked for beside PROGRAM and under --source-dir.\n"
            "A run-time or fatal error stops the program first; the debugger then ends\n"
            "with the program's status. \"help\" lists the commands (docs/debugging.md).\n\n"
            "%s",
            TOOL_LIMITS_USAGE);
}

}  // namespace

// progstool debug: loads the program, sets the hooks and reads commands.
int TOOL_Debug(int argc, char** argv) {
    const char* commands_path = nullptr;
    TOOL_Limits limits = TOOL_DefaultLimits();
    int status = 0;
    int first = 0;
    for (; first < argc && TOOL_IsOption(argv[first]); first++) {
        std::string a = argv[first];
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        }
        if (a == "--commands" || a == "--source-dir") {
            if (first + 1 >= argc) return TOOL_UsageError("debug", "'%s' needs a %s after it", argv[first], a == "--commands" ? "FILE" : "DIR");
            if (a == "--commands")
                commands_path = argv[++first];
            else
                dbg.source_dir = argv[++first];
        } else if (a.rfind("--commands=", 0) == 0 && a.size() > 11) {
            commands_path = argv[first] + 11;
        } else if (a.rfind("--source-dir=", 0) == 0 && a.size() > 13) {
            dbg.source_dir = a.substr(13);
        } else if (TOOL_LimitOption("debug", argv[first], &limits, &status)) {
            if (status) return status;
        } else if (a == "--") {
            first++;
            break;
        } else {
            return TOOL_UsageError("debug", "unknown option '%s'", argv[first]);
        }
    }
    if (first >= argc) return TOOL_UsageError("debug", "missing PROGRAM");
    if (commands_path) {
        // Read whole before anything runs: the program's standard input stays its own.
        if (strcmp(commands_path, "-") == 0)
            return TOOL_UsageError("debug", "--commands - would take the program's standard input; name a file");
        std::string error;
        std::vector<uint8_t> bytes;
        if (!TOOL_ReadInput(commands_path, TOOL_TEXT_LIMIT, true, &bytes, &error)) return TOOL_Fail("debug", "%s", error.c_str());
        input.text.assign(bytes.begin(), bytes.end());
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
    const char* path = argv[first];
    std::string program = path;
    size_t slash = program.find_last_of('/');
    dbg.program_dir = slash == std::string::npos ? "." : program.substr(0, slash);
    if (dbg.program_dir.empty()) dbg.program_dir = "/";
    HOST_BuildArgumentText(argc - first - 1, argv + first + 1);
    TOOL_LoadProgram("debug", path);
    if ((status = TOOL_ApplyLimits("debug", limits))) return status;
    start_function = HOST_StartLoadedProgram();
    TOOL_EnableLineReports(path);  // traces and stack traces with FILE:LINE, as run --lines
    fflush(stderr);
    pr_hooks.statement = OnStatement;
    pr_hooks.runtime_error = OnRuntimeError;
    host_fatal_hook = OnFatalError;
    CommandLoop(false);
    fflush(stdout);
    return 0;
}
