// tools/debug/debug_run.cpp: run control of the debugger: places, breakpoints
// with conditions, ignore counts, hit conditions and log points, watches, and
// where a step ends.
//
// Nothing here prints: the command line and the adapter front end call these,
// stop where DBG_CheckStatement says, and show what it found their own way.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "exec/exec.h"
#include "host/host.h"
#include "host/startup.h"
#include "progs/pr_lines.h"
#include "progs/progs.h"
#include "tools/debug/debug.h"
#include "tools/debug/debug_state.h"
#include "tools/tool_input.h"
#include "tools/value_texts.h"

namespace {

// The statements that begin line [line] of [file]: the first of each run of
// statements with that line.
std::vector<int32_t> StatementsOfLine(const std::string& file, int32_t line) {
    std::vector<int32_t> found;
    int32_t count = progs.header->statement_count;
    for (int32_t s = 0; s < count; s++) {
        if (PR_StatementLine(s) != line || PR_StatementFunction(s) == 0 || !DBG_SameFile(PR_StatementFile(s), file)) continue;
        if (s > 0 && PR_StatementLine(s - 1) == line && PR_StatementFunction(s - 1) == PR_StatementFunction(s)) continue;
        found.push_back(s);
    }
    return found;
}

// Frame [frame], clamped to the frames there are.
int FrameIndex(const std::vector<DBG_Frame>& frames, int frame) {
    return std::max(0, std::min<int>(frame, frames.empty() ? 0 : static_cast<int>(frames.size()) - 1));
}

// The source file of frame [frame], or of the start function.
std::string CurrentFile(int frame) {
    std::vector<DBG_Frame> frames = DBG_Frames();
    if (!frames.empty()) return PR_StatementFile(frames[FrameIndex(frames, frame)].statement);
    int32_t start = dbg.start_function;
    if (start > 0 && start < progs.header->function_count && progs.functions[start].entry_statement >= 0)
        return PR_StatementFile(progs.functions[start].entry_statement);
    return "";
}

// Whether hit number [hits] passes the hit condition of [b]: a bare count N
// passes at the Nth hit and every one after.
bool HitPasses(const DBG_Breakpoint& b, int64_t hits) {
    const int64_t n = b.hit_count;
    switch (b.hit_test) {
    case HIT_ALWAYS: return true;
    case HIT_FROM: return hits >= n;
    case HIT_EQUAL: return hits == n;
    case HIT_UNEQUAL: return hits != n;
    case HIT_BELOW: return hits < n;
    case HIT_AT_MOST: return hits <= n;
    case HIT_ABOVE: return hits > n;
    case HIT_AT_LEAST: return hits >= n;
    case HIT_EVERY: return hits % n == 0;
    }
    return true;
}

// The text of log message [text] with each {EXPR} replaced by its value in
// the newest frame, or by <the reason> when it cannot be read.
std::string LogText(const std::string& text) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t open = text.find('{', at);
        size_t close = open == std::string::npos ? open : text.find('}', open);
        if (close == std::string::npos) {
            out += text.substr(at);
            break;
        }
        out += text.substr(at, open - at);
        DBG_Value v;
        std::string error;
        out += DBG_EvaluateText(text.substr(open + 1, close - open - 1), 0, &v, &error) ? DBG_ValueString(v) : "<" + error + ">";
        at = close + 1;
    }
    return out;
}

// Marks the statements some breakpoint has, and notes whether there are
// watches, for the quick test of each statement.
void MarkBreakpoints() {
    dbg.marks.assign(progs.header ? progs.header->statement_count : 0, 0);
    dbg.watching = false;
    for (const DBG_Breakpoint& b : dbg.breakpoints) {
        dbg.watching = dbg.watching || b.kind == BREAK_WATCH;
        for (int32_t s : b.statements)
            if (s >= 0 && static_cast<size_t>(s) < dbg.marks.size()) dbg.marks[s] = 1;
    }
    dbg.marks_stale = false;
}

// A RETURN or DONE at [s] in the frame being finished: whether it returns a value.
void NoteReturn(int32_t s) {
    if (s < 0 || s >= progs.header->statement_count) return;
    const Statement& st = progs.statements[s];
    if (st.op >= OP_COUNT || !(pr_opcode_info[st.op].flags & OPF_RETURNS)) return;
    dbg.step.returned = st.a != 0;
}

// Whether the step in progress ends at statement [s].
bool StepEnds(int32_t s) {
    DBG_Step& step = dbg.step;
    const int32_t depth = PR_CallDepth();
    const int32_t line = PR_StatementLine(s);
    switch (step.kind) {
    case STEP_NONE: return false;
    case STEP_STEPI: return true;
    case STEP_NEXTI: return depth <= step.depth;
    case STEP_FINISH: return depth < step.depth;
    case STEP_LOCATION:
        return depth < step.depth || std::find(step.location.begin(), step.location.end(), s) != step.location.end();
    case STEP_STEP:
    case STEP_NEXT:
    case STEP_UNTIL:
        break;
    }
    if (depth > step.depth) return step.kind == STEP_STEP;
    if (depth < step.depth) {
        if (step.kind == STEP_UNTIL) return true;
        // Back in a caller in the middle of its line: go on to its next line.
        step.depth = depth;
        step.function = current_function;
        step.statement = depth >= 0 && depth < pr_limits.call_depth ? TOOL_FrameStatement(depth) : s;
        step.line = PR_StatementLine(step.statement);
        if (step.line == 0 || line == 0) return true;
        return line != step.line;
    }
    if (step.line == 0 || line == 0 || current_function != step.function) return true;  // by statement
    if (line != step.line) return step.kind != STEP_UNTIL || s > step.statement;
    // The same line entered again from its start: a new pass of a loop.
    return step.kind != STEP_UNTIL && s <= step.statement &&
           (s == 0 || PR_StatementLine(s - 1) != line || PR_StatementFunction(s - 1) != PR_StatementFunction(s));
}

// The call depth of the selected frame when [e] reads a local of its
// function (a watch of it is bound to that frame); 0 when it reads none.
int32_t LocalScope(const DBG_Expression& e) {
    std::vector<DBG_Frame> frames = DBG_Frames();
    if (frames.empty()) return 0;
    const int k = FrameIndex(frames, dbg.selected);
    const FunctionRecord* f = frames[k].function;
    if (!f || f->entry_statement < 0) return 0;
    const int64_t first = f->frame_start, end = first + f->frame_words;
    for (const DBG_Node& n : e.nodes) {
        if (n.kind != NODE_NAME) continue;
        DBG_Place p = DBG_Resolve(n.name, k);
        if (p.ok && !p.in_pool && p.at >= first && p.at < end) return PR_CallDepth() - k;
    }
    return 0;
}

// Whether every name and field that [e] uses is in the loaded program; the
// first that is not in [why].
bool NamesResolve(const DBG_Expression& e, std::string* why) {
    for (const DBG_Node& n : e.nodes) {
        if (n.kind == NODE_NAME) {
            DBG_Place p = DBG_Resolve(n.name, -1);
            if (!p.ok) {
                *why = p.error;
                return false;
            }
        } else if (n.kind == NODE_MEMBER && n.index < 0 && !PR_FieldByName(n.name.c_str())) {
            *why = "no field called '" + n.name + "'";
            return false;
        }
    }
    return true;
}

// The stamp of a file: what tells that it was written again.
struct Stamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t seconds = 0, nanoseconds = 0;
};

// The stamps of the program file and its line table at the last load.
Stamp program_stamp, table_stamp;

// The stamp of [path] now.
Stamp StampOf(const std::string& path) {
    Stamp out;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return out;
    out.exists = true;
    out.device = st.st_dev;
    out.inode = st.st_ino;
    out.size = st.st_size;
    out.seconds = st.st_mtim.tv_sec;
    out.nanoseconds = st.st_mtim.tv_nsec;
    return out;
}

// Whether two stamps are of the same file as written at the same time.
bool SameStamp(const Stamp& a, const Stamp& b) {
    return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.seconds == b.seconds && a.nanoseconds == b.nanoseconds;
}

// Whether the loader takes [image] ([size] bytes of file, then slack): it
// is loaded in a child process, whose refusal ends only the child; its
// message goes into [error].
bool LoaderTakes(const std::vector<uint8_t>& image, size_t size, std::string* error) {
#ifdef PROGSVM_FUZZ
    (void)image;
    (void)size;
    *error = "the fuzz build loads no rebuilt file";
    return false;
#else
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
        *error = std::string("cannot check it: ") + strerror(errno);
        return false;
    }
    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child < 0) {
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        *error = std::string("cannot check it: ") + strerror(errno);
        return false;
    }
    if (child == 0) {
        dup2(pipe_ends[1], 1);
        dup2(pipe_ends[1], 2);
        progs.buffer = nullptr;  // the parent's; not the child's to free
        HOST_FreshRun(KEEP_LIMITS);
        host_fatal_hook = nullptr;  // a refusal ends the child without the debugger's hooks
        std::vector<uint8_t> copy(image);
        PR_LoadProgsFromBuffer(copy.data(), static_cast<uint32_t>(size));  // a refusal ends the child with 1
        _exit(0);
    }
    close(pipe_ends[1]);
    std::string said;
    char chunk[512];
    ssize_t n;
    while ((n = read(pipe_ends[0], chunk, sizeof chunk)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        if (said.size() < 4096) said.append(chunk, static_cast<size_t>(n));
    }
    close(pipe_ends[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    size_t nl = said.find_last_of('\n');
    *error = said.empty() ? "the loader refuses it" : said.substr(nl == std::string::npos ? 0 : nl + 1);
    return false;
#endif
}

}  // namespace

// Same file: equal names, or equal last parts.
bool DBG_SameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    auto base = [](const std::string& p) {
        size_t k = p.find_last_of('/');
        return k == std::string::npos ? p : p.substr(k + 1);
    };
    return base(a) == base(b);
}

// A line without statements moves on to the next line that has some.
bool DBG_LineStatements(const std::string& file, int64_t line, std::vector<int32_t>* statements, int32_t* found) {
    statements->clear();
    int32_t best = 0;
    const int32_t count = progs.header->statement_count;
    for (int32_t s = 0; s < count; s++) {
        int32_t l = PR_StatementLine(s);
        if (l >= line && (best == 0 || l < best) && PR_StatementFunction(s) && DBG_SameFile(PR_StatementFile(s), file))
            best = l;
    }
    *found = best;
    if (best == 0) return false;
    *statements = StatementsOfLine(file, best);
    return true;
}

// A place by function, @statement, FILE:LINE or LINE (the next line with statements).
bool DBG_ResolveLocation(const std::string& raw, int frame, std::vector<int32_t>* statements, std::string* what,
                         std::string* error) {
    std::string text = DBG_Trim(raw);
    statements->clear();
    what->clear();
    int64_t n;
    const int32_t count = progs.header->statement_count;
    if (text.empty()) {
        std::vector<DBG_Frame> frames = DBG_Frames();
        if (frames.empty()) {
            *error = "No default place: the program is not stopped.";
            return false;
        }
        statements->push_back(frames[FrameIndex(frames, frame)].statement);
    } else if (text[0] == '@') {
        if (!DBG_ParseNumber(text.substr(1), &n) || n < 0 || n >= count) {
            *error = "No statement " + text.substr(1) + " (the program has statements 0 to " + std::to_string(count - 1) + ").";
            return false;
        }
        statements->push_back(static_cast<int32_t>(n));
    } else if (FunctionRecord* f = PR_FunctionByName(text.c_str())) {
        if (f->entry_statement < 0) {
            *error = text + " is builtin " + std::to_string(-static_cast<int64_t>(f->entry_statement)) +
                     ": it runs no statements to stop at.";
            return false;
        }
        statements->push_back(int32_t{f->entry_statement});  // a copy: the record is packed
        *what = text;
    } else {
        std::string file = CurrentFile(frame);
        std::string number = text;
        size_t colon = text.rfind(':');
        if (colon != std::string::npos) {
            file = text.substr(0, colon);
            number = text.substr(colon + 1);
        }
        if (!DBG_ParseNumber(number, &n) || n <= 0 || n > 0x7FFFFFFF) {
            *error = "No function, FILE:LINE or @STATEMENT '" + text + "'.";
            return false;
        }
        if (pr_lines.line.empty()) {
            *error = "No line table is loaded: break at a FUNCTION or @STATEMENT.";
            return false;
        }
        int32_t found;
        if (!DBG_LineStatements(file, n, statements, &found)) {
            *error = "No line " + std::to_string(n) + " in " + file + ".";
            return false;
        }
    }
    if (what->empty()) {
        const char* place = PR_StatementPlace((*statements)[0]);
        *what = place[0] ? place : "@" + std::to_string((*statements)[0]);
    }
    return true;
}

// A new breakpoint, numbered after every earlier one.
DBG_Breakpoint* DBG_AddBreakpoint(const std::vector<int32_t>& statements, const std::string& what, bool temporary) {
    DBG_Breakpoint bp{};
    bp.number = dbg.next_number++;
    bp.kind = BREAK_STATEMENTS;
    bp.temporary = temporary;
    bp.statements = statements;
    bp.what = what;
    dbg.breakpoints.push_back(bp);
    dbg.marks_stale = true;
    return &dbg.breakpoints.back();
}

// A new watch: the expression parsed and its value now read.
DBG_Breakpoint* DBG_AddWatch(const std::string& expression, std::string* error) {
    DBG_Breakpoint bp{};
    if (!DBG_ParseExpression(expression, &bp.watched, error)) return nullptr;
    bp.old_ok = DBG_Evaluate(bp.watched, dbg.selected, &bp.old_value, error);
    if (!bp.old_ok) return nullptr;
    bp.number = dbg.next_number++;
    bp.kind = BREAK_WATCH;
    bp.what = bp.watched.source;
    bp.scope_depth = LocalScope(bp.watched);
    dbg.breakpoints.push_back(bp);
    dbg.marks_stale = true;
    return &dbg.breakpoints.back();
}

// The breakpoint or watch numbered [number].
DBG_Breakpoint* DBG_FindBreakpoint(int64_t number) {
    for (DBG_Breakpoint& b : dbg.breakpoints)
        if (b.number == number) return &b;
    return nullptr;
}

// Removes breakpoint [number].
bool DBG_DeleteBreakpoint(int64_t number) {
    auto found = std::find_if(dbg.breakpoints.begin(), dbg.breakpoints.end(),
                              [number](const DBG_Breakpoint& b) { return b.number == number; });
    if (found == dbg.breakpoints.end()) return false;
    dbg.breakpoints.erase(found);
    dbg.marks_stale = true;
    return true;
}

// The list emptied.
void DBG_DeleteAllBreakpoints() {
    dbg.breakpoints.clear();
    dbg.marks_stale = true;
}

// The marks are made again at the next statement.
void DBG_NoteBreakpoints() { dbg.marks_stale = true; }

// The condition parsed now; tested at each hit.
bool DBG_SetCondition(DBG_Breakpoint* b, const std::string& expression, std::string* error) {
    if (DBG_Trim(expression).empty()) {
        b->condition = DBG_Expression{};
        return true;
    }
    DBG_Expression parsed;
    if (!DBG_ParseExpression(expression, &parsed, error)) return false;
    b->condition = parsed;
    return true;
}

// A count, optionally after ==, !=, <, <=, >, >= or % (blanks between them allowed).
bool DBG_SetHitCondition(DBG_Breakpoint* b, const std::string& text, std::string* error) {
    static const struct {
        const char* op;
        DBG_HitTest test;
    } tests[] = {{"", HIT_FROM},  {"==", HIT_EQUAL}, {"!=", HIT_UNEQUAL}, {"<", HIT_BELOW},    {"<=", HIT_AT_MOST},
                 {">", HIT_ABOVE}, {">=", HIT_AT_LEAST}, {"%", HIT_EVERY}};
    b->hit_condition = text;
    b->hit_test = HIT_ALWAYS;
    if (text.empty()) return true;
    size_t k = 0;
    while (k < text.size() && strchr("=!<>% \t", text[k])) k++;
    std::string op = text.substr(0, k), number = text.substr(k);
    op.erase(std::remove_if(op.begin(), op.end(), [](char c) { return c == ' ' || c == '\t'; }), op.end());
    int64_t n = -1;
    const bool counted = number.size() <= 9 && number.find_first_not_of("0123456789") == std::string::npos &&
                         DBG_ParseNumber(number, &n);
    for (const auto& t : tests)
        if (op == t.op && counted && !(t.test == HIT_EVERY && n == 0)) {
            b->hit_test = t.test;
            b->hit_count = n;
            return true;
        }
    *error = "hit condition '" + text + "': expected a count, optionally after ==, !=, <, <=, >, >= or %";
    return false;
}

// Each {EXPR} must parse; a '{' needs its '}'.
bool DBG_SetLogMessage(DBG_Breakpoint* b, const std::string& text, std::string* error) {
    b->log_message = text;
    size_t open = 0;
    while ((open = text.find('{', open)) != std::string::npos) {
        size_t close = text.find('}', open);
        if (close == std::string::npos) {
            *error = "log message: '{' without '}'";
            return false;
        }
        DBG_Expression e;
        if (!DBG_ParseExpression(text.substr(open + 1, close - open - 1), &e, error)) {
            *error = "log message: " + *error;
            return false;
        }
        open = close + 1;
    }
    return true;
}

// The step state from frame [frame]: its depth, line and statement.
void DBG_BeginStep(DBG_StepKind kind, int frame, const std::vector<int32_t>& location) {
    std::vector<DBG_Frame> frames = DBG_Frames();
    int k = FrameIndex(frames, frame);
    dbg.step = DBG_Step{};
    dbg.step.kind = kind;
    dbg.step.depth = PR_CallDepth() - k;
    dbg.step.statement = frames.empty() ? 0 : frames[k].statement;
    dbg.step.line = PR_StatementLine(dbg.step.statement);
    dbg.step.function = frames.empty() ? nullptr : frames[k].function;
    dbg.step.location = location;
    // Finishing from the RETURN itself: the hook has seen it already.
    if (kind == STEP_FINISH && k == 0 && !frames.empty()) NoteReturn(frames[0].statement);
}

// finish needs a caller of frame [frame] to return to.
bool DBG_CanFinish(int frame) {
    std::vector<DBG_Frame> frames = DBG_Frames();
    int k = FrameIndex(frames, frame);
    return !frames.empty() && !(k + 1 >= static_cast<int>(frames.size()) && PR_CallDepth() - k <= 1);
}

// Each watch sees the values of the new run as its old ones; a watch on
// a local lost its frame with the run before.
std::vector<int> DBG_RefreshWatches() {
    std::vector<int> gone;
    for (DBG_Breakpoint& b : dbg.breakpoints) {
        if (b.kind != BREAK_WATCH) continue;
        if (b.scope_depth > 0) {
            gone.push_back(b.number);
            continue;
        }
        std::string error;
        b.old_ok = DBG_Evaluate(b.watched, 0, &b.old_value, &error);
    }
    for (int number : gone) DBG_DeleteBreakpoint(number);
    return gone;
}

// The value each watch holds now, through the frame of its local.
void DBG_RereadWatches() {
    const int32_t depth = PR_CallDepth();
    for (DBG_Breakpoint& b : dbg.breakpoints) {
        if (b.kind != BREAK_WATCH || b.scope_depth > depth) continue;
        std::string error;
        b.old_ok = DBG_Evaluate(b.watched, b.scope_depth > 0 ? depth - b.scope_depth : 0, &b.old_value, &error);
    }
}

// Watches first (a changed value), then breakpoints (enabled, condition
// true or not testable, no ignore count left), then the step in progress.
DBG_StopInfo DBG_CheckStatement(int32_t s) {
    DBG_StopInfo info;
    dbg.stop_statement = s;
    if (dbg.marks_stale) MarkBreakpoints();
    const bool marked = s >= 0 && static_cast<size_t>(s) < dbg.marks.size() && dbg.marks[s];
    if (!dbg.watching && !marked && dbg.step.kind == STEP_NONE) return info;  // nothing can stop here
    const int32_t depth = PR_CallDepth();
    for (DBG_Breakpoint& b : dbg.breakpoints) {
        if (b.kind != BREAK_WATCH) continue;
        if (b.scope_depth > depth) {  // the frame of its local returned
            info.scope_ended.push_back(b.number);
            continue;
        }
        if (!b.enabled) continue;
        DBG_Value now;
        std::string error;
        // A local is read in the frame it was set in, whichever frame runs now.
        bool ok = DBG_Evaluate(b.watched, b.scope_depth > 0 ? depth - b.scope_depth : 0, &now, &error);
        if (!ok || (b.old_ok && DBG_SameValue(now, b.old_value))) continue;  // out of reach here, or unchanged
        DBG_StopInfo::Change change{b.number, b.what, b.old_value, now, b.old_ok};
        b.old_value = now;
        b.old_ok = true;
        b.hits++;
        info.watches.push_back(change);
        info.stop = true;
    }
    for (int number : info.scope_ended) {
        DBG_DeleteBreakpoint(number);
        info.stop = true;
    }
    std::vector<int> spent;
    for (DBG_Breakpoint& b : dbg.breakpoints) {
        if (!marked || b.kind != BREAK_STATEMENTS || !b.enabled ||
            std::find(b.statements.begin(), b.statements.end(), s) == b.statements.end())
            continue;
        if (b.condition.root >= 0) {
            DBG_Value v;
            std::string error;
            if (!DBG_Evaluate(b.condition, 0, &v, &error)) {
                // As a condition that holds: the stop shows why it could not be tested.
                info.errors.push_back({b.number, b.condition.source, error});
            } else if (!DBG_ValueTrue(v)) {
                continue;
            }
        }
        b.hits++;
        if (b.ignore > 0) {
            b.ignore--;
            continue;
        }
        if (!HitPasses(b, b.hits)) continue;
        if (!b.log_message.empty()) {
            info.logs.push_back(LogText(b.log_message));
            continue;
        }
        info.breakpoints.push_back({b.number, b.temporary, b.commands});
        if (b.temporary) spent.push_back(b.number);
        info.stop = true;
    }
    for (int number : spent) DBG_DeleteBreakpoint(number);
    if (dbg.step.kind == STEP_FINISH && PR_CallDepth() == dbg.step.depth) NoteReturn(s);
    const bool finishing = dbg.step.kind == STEP_FINISH;
    if (StepEnds(s)) {
        info.stop = info.step_ended = true;
        if (finishing) {
            info.finished = true;
            if (dbg.step.returned) {
                DBG_Place p{};
                p.ok = true;
                p.at = GLOBAL_RETURN;
                p.type = DBG_ReturnType(dbg.step.function, s);
                p.typed = true;
                p.name = "RETURN";
                info.has_return = DBG_ReadValue(p, 0, &info.return_value);
            }
        }
    }
    if (info.stop) dbg.step = DBG_Step{};
    return info;
}

// The stamps of the file and its table now.
void DBG_NoteLoaded(const std::string& path) {
    program_stamp = StampOf(path);
    table_stamp = StampOf(PR_LinesPathFor(path));
}

// The stamps first (an untouched file is not read); then the bytes, so
// that a file written again with the same content is no change.
DBG_Rebuilt DBG_CheckRebuilt(const std::string& path, const std::vector<uint8_t>& loaded, std::vector<uint8_t>* image,
                             std::vector<int32_t>* lines, std::string* error) {
    if (path.empty()) return REBUILT_SAME;
    const Stamp program_now = StampOf(path), table_now = StampOf(PR_LinesPathFor(path));
    if (SameStamp(program_now, program_stamp) && SameStamp(table_now, table_stamp)) return REBUILT_SAME;
    const size_t loaded_size = loaded.size() >= LOAD_SLACK_BYTES ? loaded.size() - LOAD_SLACK_BYTES : 0;
    if (!SameStamp(program_now, program_stamp)) {
        if (!TOOL_ReadInput(path.c_str(), PROGS_MAX_FILE_BYTES, false, image, error, LOAD_SLACK_BYTES)) return REBUILT_REFUSED;
        if (TOOL_LooksLikeText(*image)) {
            *error = path + " is a text file: assemble it with progstool asm";
            return REBUILT_REFUSED;
        }
    } else {
        image->assign(loaded.begin(), loaded.begin() + static_cast<std::ptrdiff_t>(loaded_size));
    }
    const size_t size = image->size();
    const bool same_program = size == loaded_size && memcmp(image->data(), loaded.data(), size) == 0;
    lines->clear();
    LineCounts counts;
    if (PR_LineCountsOfImage(image->data(), size, &counts) && !PR_ReadLinesFor(path, counts, lines)) lines->clear();
    program_stamp = program_now;  // a refused file is said to be so once, until it changes again
    table_stamp = table_now;
    if (same_program && *lines == pr_lines.line) return REBUILT_SAME;
    image->resize(size + LOAD_SLACK_BYTES, 0);
    if (!same_program && !LoaderTakes(*image, size, error)) return REBUILT_REFUSED;
    return REBUILT_CHANGED;
}

// Each breakpoint by what it was set by; each watch and display by its names.
void DBG_PlaceAgain(int32_t old_statements, std::vector<std::string>* notes) {
    const int32_t count = progs.header->statement_count;
    std::vector<int> gone;
    for (DBG_Breakpoint& b : dbg.breakpoints) {
        const std::string head = (b.kind == BREAK_WATCH ? "Watchpoint " : "Breakpoint ") + std::to_string(b.number);
        std::string why;
        if (b.kind == BREAK_WATCH) {
            DBG_Expression again;
            if (!DBG_ParseExpression(b.watched.source, &again, &why) || !NamesResolve(again, &why)) {
                notes->push_back(head + " deleted: " + why + ".");
                gone.push_back(b.number);
            } else {
                b.watched = again;
            }
            continue;
        }
        if (b.by_function) {
            FunctionRecord* f = PR_FunctionByName(b.source.c_str());
            const int32_t entry = f ? f->entry_statement : -1;  // a copy: the record is packed
            b.statements.clear();
            if (entry < 0) {
                b.problem = f ? b.source + " is a builtin" : "no function called '" + b.source + "'";
            } else {
                b.statements.push_back(entry);
                b.line = PR_StatementLine(entry);
                b.problem.clear();
            }
        } else if (!b.source.empty()) {
            int32_t found = 0;
            if (pr_lines.line.empty()) b.problem = "the program has no line table";
            else if (!DBG_LineStatements(b.source, b.line, &b.statements, &found))
                b.problem = "no code at or after line " + std::to_string(b.line) + " in " + b.source;
            else {
                b.line = found;
                b.problem.clear();
                const char* place = PR_StatementPlace(b.statements[0]);
                b.what = place[0] ? place : b.what;
            }
            if (!b.problem.empty()) b.statements.clear();
        } else if (old_statements != count) {
            const std::string at = b.statements.empty() ? b.what : "@" + std::to_string(b.statements[0]);
            if (b.enabled) notes->push_back(head + " (" + at + ") disabled: the program has " + std::to_string(count) +
                                            " statements now, not " + std::to_string(old_statements) + ".");
            b.enabled = false;
            continue;
        } else {
            continue;
        }
        if (!b.problem.empty()) notes->push_back(head + " (" + b.what + ") pending: " + b.problem + ".");
    }
    for (int number : gone) DBG_DeleteBreakpoint(number);
    std::vector<DBG_Display> kept;
    for (const DBG_Display& d : dbg.displays) {
        DBG_Expression e;
        std::string why;
        if (DBG_ParseExpression(d.expression, &e, &why) && NamesResolve(e, &why)) kept.push_back(d);
        else notes->push_back("Display " + std::to_string(d.number) + " (" + d.expression + ") deleted: " + why + ".");
    }
    dbg.displays = kept;
    dbg.marks_stale = true;
}

// The operands of the function's returns by their definitions, then the
// store that takes the result in the caller.
unsigned DBG_ReturnType(const FunctionRecord* f, int32_t after) {
    const int32_t count = progs.header->statement_count;
    if (f && f->entry_statement >= 0) {
        const int32_t index = PR_FunctionIndex(f);
        for (int32_t s = f->entry_statement; s < count && PR_StatementFunction(s) == index; s++) {
            const Statement& st = progs.statements[s];
            if (st.op >= OP_COUNT || !(pr_opcode_info[st.op].flags & OPF_RETURNS)) continue;
            if (st.a < GLOBAL_RETURN + 3) continue;  // word 0, or the result of a call passed on
            const Definition* d = TOOL_GlobalAt(st.a);
            if (d && (d->type & DEF_TYPE_MASK) != TYPE_VOID) return d->type & DEF_TYPE_MASK;
        }
    }
    if (after >= 0 && after < count && progs.statements[after].a == GLOBAL_RETURN) {
        switch (progs.statements[after].op) {
        case OP_STORE_V: return TYPE_VECTOR;
        case OP_STORE_S: return TYPE_STRING;
        case OP_STORE_ENT: return TYPE_ENTITY;
        case OP_STORE_FLD: return TYPE_FIELD;
        case OP_STORE_FNC: return TYPE_FUNCTION;
        default: break;
        }
    }
    return TYPE_FLOAT;
}
