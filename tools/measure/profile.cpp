// tools/measure/profile.cpp: progstool profile, the statements a run spends per
// function, per call edge and per source line, written as text, callgrind or folded stacks.
//
// The counting is a hook of the watched loop: each call opens a frame of a
// shadow stack and each return closes it, and each statement is charged to
// the frame on top; a CALL whose function word names a builtin is the
// builtin's one statement, charged when the builtin is entered.
// Inclusive figures are counted once in recursion: a frame adds what it
// spent only when no outer frame of the same function is open, and so does
// the call edge that made it, so a function's inclusive is the sum of its
// callers' edges.
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "exec/exec.h"
#include "host/host.h"
#include "host/startup.h"
#include "progs/pr_lines.h"
#include "progs/progs.h"
#include "tools/debug/debug.h"
#include "tools/measure/line_reports.h"
#include "tools/value_texts.h"
#include "tools/tool.h"
#include "tools/tool_input.h"
#include "tools/tool_output.h"

namespace {

enum ProfileFormat { FORMAT_TEXT, FORMAT_CALLGRIND, FORMAT_FOLDED };

// One call edge from one call statement: the callgrind file keeps each
// call site, the text call graph sums them by caller and callee.
struct CallSite {
    int32_t caller;      // function number
    int32_t statement;   // the CALL; for a builtin's nested run, the CALL of the builtin
    int32_t callee;      // function number
    uint64_t calls;
    uint64_t inclusive;  // statements spent in the calls, counted once in recursion
};

// One open frame of the shadow stack.
struct Frame {
    int32_t fn;          // function number
    uint64_t entered;    // statements run when it began
    int32_t site;        // index in sites; -1 for the outermost frame
    int32_t node;        // its call stack, an index in nodes
    int32_t last_call;   // the latest CALL statement it ran, the site of the frame above it
};

// What the latest call from one CALL statement found: its site and stack,
// so that a call like the one before needs no table lookup.
struct CallMemo {
    int32_t site = -1;
    int32_t node = -1;
    int32_t parent_node = -2;
};

// One distinct call stack: its outer stack and its innermost function.
struct StackNode {
    int32_t parent;      // -1 for an outermost function
    int32_t fn;
    uint64_t self;       // statements run with exactly this stack
};

struct Profiler {
    ProfileFormat format = FORMAT_TEXT;
    std::string program_path;
    std::string source_dir;
    std::string output_path;             // empty: standard output
    ToolOutput output;
    bool output_open = false;
    bool written = false;                // the profile has been written (or tried)
    std::string ending;                  // how the run ended, "" while it runs normally
    std::vector<uint64_t> self;          // by function
    std::vector<uint64_t> inclusive;     // by function
    std::vector<uint64_t> calls;         // by function
    std::vector<int32_t> open;           // by function: its frames on the shadow stack
    std::vector<uint64_t> runs;          // by statement: times it ran
    std::vector<uint64_t> own_runs;      // by statement: times it ran as a self statement of the function holding it
    std::map<std::pair<int32_t, int32_t>, uint64_t> foreign_runs;  // function, statement: self runs of the others
    std::vector<CallMemo> memo;          // by statement: the latest call it made
    std::vector<CallSite> sites;
    std::unordered_map<std::string, int32_t> site_of;   // caller, statement, callee packed
    std::vector<StackNode> nodes;
    std::unordered_map<uint64_t, int32_t> node_of;      // parent + 1 and fn packed
    std::vector<Frame> stack;
    uint64_t total = 0;                  // statements run
    int32_t pending_builtin = 0;         // the builtin named by the CALL about to run, charged when entered
} prof;

// The index of the call site [caller] -> [callee] at [statement], made on first use.
int32_t SiteOf(int32_t caller, int32_t statement, int32_t callee) {
    char key[12];
    memcpy(key, &caller, 4);
    memcpy(key + 4, &statement, 4);
    memcpy(key + 8, &callee, 4);
    auto [it, added] = prof.site_of.try_emplace(std::string(key, sizeof key), static_cast<int32_t>(prof.sites.size()));
    if (added) prof.sites.push_back({caller, statement, callee, 0, 0});
    return it->second;
}

// The index of the stack [parent] (-1 for none) with [fn] inside, made on first use.
int32_t NodeOf(int32_t parent, int32_t fn) {
    uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(parent + 1)) << 32) | static_cast<uint32_t>(fn);
    auto [it, added] = prof.node_of.try_emplace(key, static_cast<int32_t>(prof.nodes.size()));
    if (added) prof.nodes.push_back({parent, fn, 0});
    return it->second;
}

bool IsBuiltin(int32_t fn) { return fn > 0 && progs.functions[fn].entry_statement < 0; }

// Opens a frame of [fn], called from the frame on top (if any).
void Enter(int32_t fn) {
    Frame frame{fn, prof.total, -1, -1, -1};
    if (prof.stack.empty()) {
        frame.node = NodeOf(-1, fn);
    } else {
        const Frame& caller = prof.stack.back();
        CallMemo* memo = caller.last_call >= 0 ? &prof.memo[static_cast<size_t>(caller.last_call)] : nullptr;
        if (memo && memo->site >= 0 && prof.sites[memo->site].caller == caller.fn && prof.sites[memo->site].callee == fn)
            frame.site = memo->site;
        else
            frame.site = SiteOf(caller.fn, caller.last_call, fn);
        if (prof.nodes[static_cast<size_t>(caller.node)].fn == fn)
            frame.node = caller.node;  // a recursive run of one function is one frame of the stack
        else if (memo && memo->parent_node == caller.node && prof.nodes[memo->node].fn == fn)
            frame.node = memo->node;
        else
            frame.node = NodeOf(caller.node, fn);
        if (memo) *memo = {frame.site, frame.node, caller.node};
        prof.sites[frame.site].calls++;
    }
    prof.calls[fn]++;
    prof.open[fn]++;
    prof.stack.push_back(frame);
}

// Closes the frame on top, adding what it spent when it is its function's outermost.
void Leave() {
    Frame frame = prof.stack.back();
    prof.stack.pop_back();
    if (--prof.open[frame.fn] != 0) return;
    uint64_t spent = prof.total - frame.entered;
    prof.inclusive[frame.fn] += spent;
    if (frame.site >= 0) prof.sites[frame.site].inclusive += spent;
}

// Charges one statement to the frame on top; [s] is the statement, -1
// for a builtin's CALL, which counts as the builtin's own.
void Charge(int32_t s) {
    Frame* top = &prof.stack.back();
    prof.total++;
    prof.self[top->fn]++;
    prof.nodes[top->node].self++;
    if (s < 0) return;
    if (top->fn == pr_lines.function_of[static_cast<size_t>(s)])
        prof.own_runs[s]++;
    else
        prof.foreign_runs[{top->fn, s}]++;
}

// The CALL of a builtin that the engine refused before entering it: the
// statement is the builtin's all the same.
void ChargePendingBuiltin() {
    if (!prof.pending_builtin) return;
    Enter(prof.pending_builtin);
    prof.pending_builtin = 0;
    Charge(-1);
}

bool FinishProfile();

// The hook: frames opened and closed by calls and returns, statements
// charged, the profile written at a fatal error.
void OnEvent(const PR_HookInfo& info) {
    switch (info.event) {
    case PR_HOOK_CALL:
        Enter(info.function);
        if (IsBuiltin(info.function)) {
            prof.pending_builtin = 0;
            Charge(-1);
        }
        return;
    case PR_HOOK_RETURN:
        if (!prof.stack.empty()) Leave();
        return;
    case PR_HOOK_STATEMENT: {
        const int32_t s = info.statement;
        const Statement& st = progs.statements[s];
        prof.runs[s]++;
        if (st.op >= OP_CALL0 && st.op <= OP_CALL8) {
            prof.stack.back().last_call = s;
            int32_t callee = progs.globals[st.a].i;
            if (callee > 0 && callee < progs.header->function_count && IsBuiltin(callee)) {
                prof.pending_builtin = callee;
                return;
            }
        }
        Charge(s);
        return;
    }
    case PR_HOOK_FATAL:
        ChargePendingBuiltin();
        if (prof.ending.empty())
            prof.ending = info.run_error
                              ? "the run ended with a run-time error: " + TOOL_EscapeControls(info.run_error)
                              : "the run ended with a fatal error";
        FinishProfile();
        return;
    }
}

// The name of function [fn] as the outputs show it, control bytes and [also] escaped.
std::string FunctionName(int32_t fn, const char* also = "") {
    if (fn <= 0 || fn >= progs.header->function_count) return "?";
    return TOOL_EscapeControls(progs.strings + progs.functions[fn].name, also);
}

// The percentage [part] of [whole], 0 for an empty whole.
double Percent(uint64_t part, uint64_t whole) {
    return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

// Functions that ran, by [key] from high to low, ties by number.
std::vector<int32_t> FunctionsBy(const std::vector<uint64_t>& key) {
    std::vector<int32_t> order;
    for (int32_t i = 1; i < progs.header->function_count; i++)
        if (prof.calls[i]) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return key[a] > key[b]; });
    return order;
}

// The source file of compiled function [fn] as the callgrind file names
// it: where it is found, else as the program records it.
std::string SourceOf(int32_t fn) {
    if (IsBuiltin(fn)) return "(builtin)";
    std::string file = progs.strings + progs.functions[fn].source_file;
    std::string found = TOOL_FindSource(file, prof.program_path, prof.source_dir);
    return TOOL_EscapeControls(found.empty() ? file : found);
}

// The text report: the flat profile, the hottest lines, the call graph.
void WriteText(FILE* out) {
    const uint64_t total = prof.total;
    const bool by_line = !pr_lines.line.empty();
    fprintf(out, "profile of %s: %" PRIu64 " statement%s run; %s\n", TOOL_EscapeControls(prof.program_path).c_str(),
            total, total == 1 ? "" : "s", prof.ending.empty() ? "the run ended normally" : prof.ending.c_str());
    fprintf(out,
            "counts are statements run, not time; inclusive counts a function and all it called, once in "
            "recursion; a builtin counts one statement a call, its CALL\n\n");

    // The flat profile.
    std::vector<int32_t> order = FunctionsBy(prof.self);
    std::vector<std::string> names;
    for (int32_t fn : order) names.push_back(FunctionName(fn) + (IsBuiltin(fn) ? " (builtin)" : ""));
    fprintf(out, "%12s %7s %12s %7s %10s  %s\n", "self", "self%", "inclusive", "incl%", "calls", "function");
    for (size_t i = 0; i < order.size(); i++) {
        int32_t fn = order[i];
        fprintf(out, "%12" PRIu64 " %6.2f%% %12" PRIu64 " %6.2f%% %10" PRIu64 "  %s\n", prof.self[fn],
                Percent(prof.self[fn], total), prof.inclusive[fn], Percent(prof.inclusive[fn], total), prof.calls[fn],
                names[i].c_str());
    }

    // The hottest lines (or statements), at most ten.
    struct Place {
        std::string where;
        int32_t fn;
        uint64_t runs;
    };
    std::vector<Place> places;
    std::map<std::pair<std::string, int32_t>, size_t> place_of;
    for (size_t s = 0; s < prof.runs.size(); s++) {
        if (!prof.runs[s]) continue;
        int32_t st = static_cast<int32_t>(s);
        int32_t line = by_line ? PR_StatementLine(st) : 0;
        std::pair<std::string, int32_t> key =
            line ? std::make_pair(std::string(PR_StatementFile(st)), line) : std::make_pair(std::string("@"), st);
        auto [it, added] = place_of.emplace(key, places.size());
        if (added) {
            std::string where = line ? TOOL_EscapeControls(PR_StatementPlace(st))
                                     : "@" + std::to_string(s) + " " + TOOL_EscapeControls(TOOL_StatementText(st));
            places.push_back({where, PR_StatementFunction(st), 0});
        }
        places[it->second].runs += prof.runs[s];
    }
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.runs > b.runs; });
    if (places.size() > 10) places.resize(10);
    fprintf(out, "\nhottest %s (statements run there, a builtin's CALL included):\n",
            by_line ? "lines" : "statements (no line table)");
    fprintf(out, "%12s %7s  %-24s %s\n", "statements", "%", by_line ? "line" : "statement", "function");
    for (const Place& p : places)
        fprintf(out, "%12" PRIu64 " %6.2f%%  %-24s %s\n", p.runs, Percent(p.runs, total), p.where.c_str(),
                FunctionName(p.fn).c_str());

    // The call graph: each function by inclusive, callers (<) above, callees (>) below.
    struct Edge {
        uint64_t calls = 0, inclusive = 0;
    };
    std::map<std::pair<int32_t, int32_t>, Edge> edges;
    for (const CallSite& site : prof.sites) {
        Edge& e = edges[{site.caller, site.callee}];
        e.calls += site.calls;
        e.inclusive += site.inclusive;
    }
    fprintf(out,
            "\ncall graph (each function with its callers (<) above and its callees (>) below; the calls and "
            "inclusive statements of each edge):\n");
    fprintf(out, "%12s %12s  %s\n", "calls", "inclusive", "function");
    // Each edge listed once under its caller and once under its callee, in
    // the order of the edges, so that the graph costs its edges, not
    // functions times edges.
    std::vector<std::vector<std::pair<int32_t, Edge>>> callers_of(static_cast<size_t>(progs.header->function_count));
    std::vector<std::vector<std::pair<int32_t, Edge>>> callees_of(callers_of.size());
    for (const auto& [key, e] : edges) {
        callers_of[static_cast<size_t>(key.second)].push_back({key.first, e});
        callees_of[static_cast<size_t>(key.first)].push_back({key.second, e});
    }
    for (int32_t fn : FunctionsBy(prof.inclusive)) {
        std::vector<std::pair<int32_t, Edge>>& callers = callers_of[static_cast<size_t>(fn)];
        std::vector<std::pair<int32_t, Edge>>& callees = callees_of[static_cast<size_t>(fn)];
        auto by_inclusive = [](const std::pair<int32_t, Edge>& a, const std::pair<int32_t, Edge>& b) {
            return a.second.inclusive > b.second.inclusive;
        };
        std::stable_sort(callers.begin(), callers.end(), by_inclusive);
        std::stable_sort(callees.begin(), callees.end(), by_inclusive);
        fprintf(out, "\n");
        if (callers.empty()) fprintf(out, "%12s %12s    < (the run)\n", "", "");
        for (const auto& [caller, e] : callers)
            fprintf(out, "%12" PRIu64 " %12" PRIu64 "    < %s\n", e.calls, e.inclusive, FunctionName(caller).c_str());
        fprintf(out, "%12" PRIu64 " %12" PRIu64 "  %s (self %" PRIu64 ")\n", prof.calls[fn], prof.inclusive[fn],
                FunctionName(fn).c_str(), prof.self[fn]);
        for (const auto& [callee, e] : callees)
            fprintf(out, "%12" PRIu64 " %12" PRIu64 "    > %s\n", e.calls, e.inclusive, FunctionName(callee).c_str());
    }
}

// Names of a callgrind file, each written in full once and as "(N)" after.
struct CompressedNames {
    std::map<std::string, int> ids;
    // "(N) NAME" the first time [name] is written, "(N)" after.
    std::string operator()(const std::string& name) {
        auto [it, added] = ids.emplace(name, static_cast<int>(ids.size()) + 1);
        std::string id = "(" + std::to_string(it->second) + ")";
        return added ? id + " " + name : id;
    }
};

// The position of statement [s] as "instr line" ("0 0" for a builtin's own).
std::string Position(int32_t s) {
    if (s < 0) return "0 0";
    char text[40];
    snprintf(text, sizeof text, "0x%x %d", static_cast<unsigned>(s), pr_lines.line.empty() ? 0 : PR_StatementLine(s));
    return text;
}

// The callgrind file: positions are the statement and its source line,
// the one event is Statements; each call site's cost is its inclusive.
void WriteCallgrind(FILE* out) {
    CompressedNames files, functions;
    fprintf(out, "# callgrind format\nversion: 1\ncreator: progstool profile\npid: %d\n", static_cast<int>(getpid()));
    fprintf(out, "cmd: %s %s\n", TOOL_EscapeControls(prof.program_path).c_str(),
            TOOL_EscapeControls(argument_text).c_str());
    fprintf(out, "part: 1\n");
    fprintf(out, "desc: Statements: statements run, not time; a builtin counts one statement a call\n");
    fprintf(out, "desc: Ending: %s\n", prof.ending.empty() ? "the run ended normally" : prof.ending.c_str());
    fprintf(out, "positions: instr line\nevents: Statements\nsummary: %" PRIu64 "\ntotals: %" PRIu64 "\n", prof.total,
            prof.total);
    // Self statements by statement, for each compiled function.
    std::vector<std::map<int32_t, uint64_t>> own(static_cast<size_t>(progs.header->function_count));
    for (size_t s = 0; s < prof.own_runs.size(); s++)
        if (prof.own_runs[s])
            own[static_cast<size_t>(PR_StatementFunction(static_cast<int32_t>(s)))][static_cast<int32_t>(s)] += prof.own_runs[s];
    for (const auto& [key, count] : prof.foreign_runs) own[static_cast<size_t>(key.first)][key.second] += count;
    std::vector<std::vector<const CallSite*>> out_of(static_cast<size_t>(progs.header->function_count));
    for (const CallSite& site : prof.sites) out_of[static_cast<size_t>(site.caller)].push_back(&site);
    for (int32_t fn = 1; fn < progs.header->function_count; fn++) {
        if (!prof.calls[fn]) continue;
        const std::string file = SourceOf(fn);
        fprintf(out, "\nfl=%s\nfn=%s\n", files(file).c_str(), functions(FunctionName(fn)).c_str());
        if (IsBuiltin(fn)) {
            fprintf(out, "0 0 %" PRIu64 "\n", prof.self[fn]);
        } else {
            for (const auto& [s, self] : own[static_cast<size_t>(fn)])
                fprintf(out, "%s %" PRIu64 "\n", Position(s).c_str(), self);
        }
        for (const CallSite* site : out_of[static_cast<size_t>(fn)]) {
            int32_t callee = site->callee;
            int32_t entry = IsBuiltin(callee) ? -1 : progs.functions[callee].entry_statement;
            // A callee of the same file is named without cfl=, as callgrind_annotate
            // matches it with its own fl= then.
            const std::string callee_file = SourceOf(callee);
            if (callee_file != file) fprintf(out, "cfl=%s\n", files(callee_file).c_str());
            fprintf(out, "cfn=%s\ncalls=%" PRIu64 " %s\n%s %" PRIu64 "\n", functions(FunctionName(callee)).c_str(),
                    site->calls, Position(entry).c_str(), Position(IsBuiltin(fn) ? -1 : site->statement).c_str(),
                    site->inclusive);
        }
    }
}

// The folded stacks: one line per distinct call stack with statements of
// its own, "outer;inner COUNT"; a function that calls itself shows once for
// the whole recursive run (Enter), so deep recursion stays one line.
void WriteFolded(FILE* out) {
    std::vector<std::string> lines;
    for (const StackNode& node : prof.nodes) {
        if (!node.self) continue;
        std::vector<int32_t> chain;
        for (const StackNode* n = &node;; n = &prof.nodes[static_cast<size_t>(n->parent)]) {
            chain.push_back(n->fn);
            if (n->parent < 0) break;
        }
        std::string line;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            if (!line.empty()) line += ';';
            line += FunctionName(*it, ";");
        }
        lines.push_back(line + " " + std::to_string(node.self));
    }
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines) fprintf(out, "%s\n", line.c_str());
}

// Closes every open frame and writes the profile; false when it could not be written.
bool FinishProfile() {
    if (prof.written) return true;
    prof.written = true;
    PR_RemoveHook(OnEvent);
    while (!prof.stack.empty()) Leave();
    fflush(stdout);
    FILE* out = prof.output_open ? prof.output.file : stdout;
    switch (prof.format) {
    case FORMAT_TEXT: WriteText(out); break;
    case FORMAT_CALLGRIND: WriteCallgrind(out); break;
    case FORMAT_FOLDED: WriteFolded(out); break;
    }
    bool done = true;
    if (prof.output_open) {
        prof.output_open = false;
        done = TOOL_CloseOutput(&prof.output, true);
    } else {
        fflush(stdout);
    }
    if (!prof.ending.empty()) {
        fflush(stdout);
        fprintf(stderr, "progstool profile: %s; the profile counts the statements up to it\n", prof.ending.c_str());
    }
    return done;
}

void Usage() {
    printf("usage: progstool profile [--format=text|callgrind|folded] [-o FILE] [--lines]\n"
           "                         [--source-dir DIR] [LIMITS] PROGRAM [ARGS...]\n\n"
           "Runs PROGRAM as progsvm does (its output and status unchanged) and then\n"
           "writes where its statements went: per function (self, inclusive, calls),\n"
           "per call edge and per source line (from the line table beside PROGRAM,\n"
           "its extension replaced by .lno; per statement without one). Builtins are\n"
           "functions of their own, one statement a call. A run that ends in an error\n"
           "is profiled up to the error, and the profile says so. Options come before\n"
           "PROGRAM; every word after it belongs to the program.\n\n"
           "  --format=text       the default: functions by self statements, the\n"
           "                      hottest lines, the call graph\n"
           "  --format=callgrind  the callgrind format (event Statements), for\n"
           "                      callgrind_annotate, KCachegrind and QCachegrind\n"
           "  --format=folded     one line per call stack, \"main;f;g COUNT\", for\n"
           "                      flame graph tools\n"
           "  -o FILE, --output=FILE\n"
           "                      write the profile to FILE (replaced when complete)\n"
           "                      instead of standard output, after the program's output\n"
           "  --lines             add FILE:LINE to the program's error reports and stack\n"
           "                      traces, as run --lines does\n"
           "  --source-dir DIR    look for source files under DIR first (callgrind's fl=)\n\n"
           "%s\n"
           "The counts are statements run, not time (docs/profiling.md).\n\n%s",
           TOOL_LIMITS_USAGE, TOOL_SPELLINGS_USAGE);
}

}  // namespace

int TOOL_Profile(int argc, char** argv) {
    const char* output = nullptr;
    bool lines = false;
    TOOL_Limits limits = TOOL_DefaultLimits();
    std::vector<TOOL_Option> options = {
        {"format", 0, "text|callgrind|folded", false,
         [](const char* f) {
             if (strcmp(f, "text") == 0) prof.format = FORMAT_TEXT;
             else if (strcmp(f, "callgrind") == 0) prof.format = FORMAT_CALLGRIND;
             else if (strcmp(f, "folded") == 0) prof.format = FORMAT_FOLDED;
             else return TOOL_UsageError("profile", "unknown format '%s' (text, callgrind or folded)", f);
             return 0;
         }},
        {"output", 'o', "FILE", false, TOOL_SetText(&output)},
        {"source-dir", 0, "DIR", false, [](const char* dir) { prof.source_dir = dir; return 0; }},
        {"lines", 0, nullptr, false, TOOL_SetFlag(&lines)},
    };
    for (TOOL_Option& o : TOOL_LimitOptions("profile", &limits)) options.push_back(o);
    std::vector<char*> words;  // PROGRAM and its ARGS
    int status = TOOL_ParseOptions("profile", argc, argv, options, false, &words);
    if (status == TOOL_HELP) {
        Usage();
        return 0;
    }
    if (status) return status;
    if (words.empty()) return TOOL_MissingOperand("profile", "PROGRAM");
    const char* path = words[0];
    prof.program_path = path;
    if (output && !TOOL_CheckOutput("progstool profile", output, {path})) return 1;
    HOST_BuildArgumentText(static_cast<int>(words.size()) - 1, words.data() + 1);
    TOOL_LoadProgram("profile", path);
    if ((status = TOOL_ApplyLimits("profile", limits))) return status;
    int32_t start = HOST_StartLoadedProgram();
    if (lines) {
        if (TOOL_EnableLineReports(path)) TOOL_ShowFatalPlaces();  // the place of an error before the profile
    } else
        PR_LoadLines(path);
    // The output is made before the run, so that a path that cannot be
    // written is refused before anything runs.
    if (output) {
        if (!TOOL_OpenOutput(&prof.output, "progstool profile", output)) return 1;
        prof.output_open = true;
    }
    const size_t functions = static_cast<size_t>(progs.header->function_count);
    prof.self.assign(functions, 0);
    prof.inclusive.assign(functions, 0);
    prof.calls.assign(functions, 0);
    prof.open.assign(functions, 0);
    prof.runs.assign(static_cast<size_t>(std::max(progs.header->statement_count, 0)), 0);
    prof.own_runs.assign(prof.runs.size(), 0);
    prof.memo.assign(prof.runs.size(), CallMemo{});
    PR_AddHook(OnEvent, PR_HOOK_RUN_EVENTS | PR_HOOK_FATAL);
    PR_ExecuteProgram(start);
    return FinishProfile() ? 0 : 1;
}
