// tools/debug/dap_session.cpp: the debug session of progstool debug --dap:
// requests, breakpoints, steps and stops, frames, variables and evaluate.
//
// The program runs inside PR_ExecuteProgram on this thread. The statement
// hook sees every statement; it handles the messages that came while the
// program runs (an interrupted read does too), and stops where the run
// control (debug_run.cpp) says or at a pause, handling messages until one
// resumes the program. The requests are one table. Run-time and fatal
// errors stop in their own hooks before the process ends.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>
#include <unistd.h>

#include "entity/edict.h"
#include "exec/exec.h"
#include "host/host.h"
#include "host/startup.h"
#include "progs/pr_lines.h"
#include "progs/pr_strings.h"
#include "progs/progs.h"
#include "tools/debug/dap.h"
#include "tools/debug/debug.h"
#include "tools/debug/debug_state.h"
#include "tools/debug/record.h"
#include "tools/measure/line_reports.h"
#include "tools/value_texts.h"

using nlohmann::json;

namespace {

const DAP_Transport* io;

// --- session state -------------------------------------------------------------

// What the program does after a request.
enum Action { ACTION_NONE, ACTION_RESUME, ACTION_START };

// The breakpoints, the step and the stops are the run control's (dbg,
// debug_run.cpp); the session keeps what only the protocol needs.
struct Session {
    bool initialized = false;
    bool launched = false;
    bool configured = false;
    bool lines_from_1 = true;
    bool no_debug = false;
    bool stop_on_entry = false;
    bool entry_pending = false;
    bool stopped = false;
    bool pause_requested = false;
    bool stop_on_runtime = true;
    bool stop_on_fatal = true;
    bool loading = false;
    int32_t start_function = 0;
    int stops = 0;                             // stops so far
    std::string exception_id, exception_text;  // the error stopped at
    bool recording = false;                    // launched with "record": true
    bool statement_stop = false;               // stopped at a statement, in the statement hook
    bool hooked = false;                       // the launch has set the engine's hooks
    std::string input;                         // the launch's stdin, given again to each run
    std::vector<uint8_t> pristine;             // the program image as loaded, before it ran
    std::vector<uint8_t> rebuilt;              // the buffer of a program read again, once one was
    bool has_return = false;                   // a stop after stepOut: [return_value] is what the frame returned
    DBG_Value return_value;
} session;

// Thrown by the restart request to leave the run; the session runs the
// program again from a fresh load.
struct Restart {};

// What a variablesReference stands for, until the program goes on.
enum ContainerKind { C_LOCALS, C_GLOBALS, C_ENTITIES, C_ENTITY, C_VECTOR };
struct Container {
    ContainerKind kind;
    int frame;        // C_LOCALS, C_VECTOR: the frame that sees the words
    int32_t entity;   // C_ENTITY
    DBG_Place place;  // C_VECTOR
};
std::vector<Container> containers;

// The name of value type [type].
const char* TypeName(unsigned type) { return type < PR_TYPE_COUNT ? tool_type_names[type] : "unknown"; }

// The program's text at string reference [ref].
const char* Text(int32_t ref) { return progs.strings + ref; }

// --- messages ---------------------------------------------------------------------

void Event(const char* name, json body = json::object()) {
    io->send({{"type", "event"}, {"event", name}, {"body", std::move(body)}});
}

// Sends the successful response to request [seq].
void Respond(int64_t seq, const std::string& command, json body = json::object()) {
    io->send({{"type", "response"}, {"request_seq", seq}, {"success", true}, {"command", command}, {"body", std::move(body)}});
}

// An error response; [message] names what was wrong.
void Refuse(int64_t seq, const std::string& command, const std::string& message) {
    io->send({{"type", "response"},
              {"request_seq", seq},
              {"success", false},
              {"command", command},
              {"message", message}});
}

// A line of the debugger's own in the client's console.
void Console(const std::string& text) { Event("output", {{"category", "console"}, {"output", text + "\n"}}); }

int32_t ToClientLine(int32_t line) { return session.lines_from_1 ? line : line - 1; }
int64_t FromClientLine(int64_t line) { return session.lines_from_1 ? line : line + 1; }

// Arguments: each reader fills [out] from member [name] of [args] and says
// whether it could; [why] names the member on failure.
struct Args {
    const json& args;
    std::string command;
    std::string why;

    bool Fail(const std::string& name, const char* what) {
        if (why.empty()) why = command + ": '" + name + "' must be " + what;
        return false;
    }
    const json* Get(const std::string& name) const {
        if (!args.is_object()) return nullptr;
        auto it = args.find(name);
        return it == args.end() || it->is_null() ? nullptr : &*it;
    }
    bool Int(const std::string& name, int64_t* out, bool required) {
        const json* v = Get(name);
        if (!v) return required ? Fail(name, "given") : true;
        if (!v->is_number_integer()) return Fail(name, "an integer");
        *out = v->get<int64_t>();
        return true;
    }
    bool String(const std::string& name, std::string* out, bool required) {
        const json* v = Get(name);
        if (!v) return required ? Fail(name, "given") : true;
        if (!v->is_string()) return Fail(name, "a string");
        *out = v->get<std::string>();
        return true;
    }
    bool Bool(const std::string& name, bool* out) {
        const json* v = Get(name);
        if (!v) return true;
        if (!v->is_boolean()) return Fail(name, "true or false");
        *out = v->get<bool>();
        return true;
    }
    bool Array(const std::string& name, const json** out) {
        const json* v = Get(name);
        *out = v;
        if (v && !v->is_array()) return Fail(name, "an array");
        return true;
    }
};

// --- places and values ------------------------------------------------------------

// The entity number a reference [ref] designates, or -1.
int32_t EntityNumber(int32_t ref) {
    if (progs.edict_size <= 0 || ref < 0 || ref % progs.edict_size != 0 || ref >= progs.edict_area_bytes) return -1;
    return ref / progs.edict_size;
}

// A place of the global store at word [at] with the type of its definition.
DBG_Place GlobalPlace(const std::string& name, int32_t at, unsigned type) {
    DBG_Place p{};
    p.ok = true;
    p.name = name;
    p.at = at;
    p.type = type;
    p.typed = true;
    return p;
}

// Component [i] (x, y, z) of the vector at [v].
DBG_Place Component(const DBG_Place& v, int i) {
    DBG_Place p = v;
    p.name = v.name + "." + "xyz"[i];
    p.type = TYPE_FLOAT;
    p.typed = true;
    p.at = v.in_pool ? v.at + 4 * i : v.at + i;
    return p;
}

// Field [name] of entity [number]; !ok with the reason when there is none.
DBG_Place FieldPlace(int32_t number, const std::string& name) {
    return DBG_FieldPlace(number, name, std::to_string(number));
}

// A value the evaluator works with.
struct Value {
    unsigned type = TYPE_FLOAT;
    uint32_t words[3] = {0, 0, 0};
    bool has_place = false;
    DBG_Place place{};
    DBG_Value full;  // an evaluated value as the expression language gave it
};

// --- expressions -------------------------------------------------------------------
// The debugger's expression language (debug_expr.h), evaluated through a frame.

// The value stored at [place] as frame [frame] sees it; false with [error].
bool Load(const DBG_Place& place, int frame, Value* out, std::string* error) {
    if (!place.ok) {
        *error = place.error;
        return false;
    }
    std::vector<uint32_t> words;
    if (!DBG_ReadPlace(place, frame, &words)) {
        *error = "'" + place.name + "' lies outside its store";
        return false;
    }
    *out = Value{};
    out->type = place.type;
    for (size_t i = 0; i < 3 && i < words.size(); i++) out->words[i] = words[i];
    out->has_place = true;
    out->place = place;
    return true;
}

// Evaluates [text] in frame [frame]; false with [error].
bool Evaluate(const std::string& text, int frame, Value* out, std::string* error) {
    DBG_Value v;
    if (!DBG_EvaluateText(text, frame, &v, error)) return false;
    *out = Value{};
    out->type = v.type;
    for (int i = 0; i < 3; i++) out->words[i] = v.words[i];
    out->has_place = v.place.ok;
    out->place = v.place;
    out->full = v;
    return true;
}

// --- variables ------------------------------------------------------------------------

// The containers by what they stand for, to their references: asking
// again and again while stopped does not grow the table, and a large
// entity pool is listed in one pass.
using ContainerKey = std::tuple<int, int, int32_t, int32_t, bool>;
std::map<ContainerKey, int> container_refs;

// The reference of [c]: the one it already has, or a new one.
int NewContainer(const Container& c) {
    ContainerKey key{c.kind, c.frame, c.entity, c.place.at, c.place.in_pool};
    auto found = container_refs.find(key);
    if (found != container_refs.end()) return found->second;
    containers.push_back(c);
    int ref = static_cast<int>(containers.size());
    container_refs.emplace(key, ref);
    return ref;
}

// Forgets every container (the program goes on).
void ClearContainers() {
    containers.clear();
    container_refs.clear();
}

// The variablesReference for a value: vectors open into components,
// entities into their fields.
int ReferenceFor(const Value& v, int frame) {
    if (v.type == TYPE_VECTOR && v.has_place) return NewContainer({C_VECTOR, frame, 0, v.place});
    if (v.type == TYPE_ENTITY) {
        int32_t n = EntityNumber(static_cast<int32_t>(v.words[0]));
        if (n >= 0 && n < num_edicts) return NewContainer({C_ENTITY, 0, n, {}});
    }
    return 0;
}

// The variable [name] at [place] as frame [frame] sees it, with the reference it opens into.
json Variable(const std::string& name, const DBG_Place& place, int frame, const std::string& evaluate_name) {
    json var = {{"name", name}, {"type", TypeName(place.type)}, {"variablesReference", 0}};
    if (!evaluate_name.empty()) var["evaluateName"] = evaluate_name;
    Value v;
    std::string error;
    if (!Load(place, frame, &v, &error)) {
        var["value"] = error;
        return var;
    }
    std::vector<uint32_t> words(v.words, v.words + (place.type == TYPE_VECTOR ? 3 : 1));
    var["value"] = DBG_ValueText(place, words);
    var["variablesReference"] = ReferenceFor(v, frame);
    return var;
}

// True for the definition of a constant.
bool IsImmediate(const Definition& d) { return TOOL_IsConstantName(Text(d.name)); }

// The named definitions of the frame of [f], by word, the first of each name.
std::vector<const Definition*> LocalsOf(const FunctionRecord* f) {
    std::vector<const Definition*> defs;
    std::set<std::string> names;
    for (int32_t i = 0; i < progs.header->globaldef_count; i++) {
        const Definition& d = progs.pr_globaldefs[i];
        bool in = d.offset >= f->frame_start && d.offset < static_cast<int64_t>(f->frame_start) + f->frame_words;
        if (in && !IsImmediate(d) && Text(d.name)[0] && names.insert(Text(d.name)).second) defs.push_back(&d);
    }
    std::stable_sort(defs.begin(), defs.end(), [](const Definition* a, const Definition* b) { return a->offset < b->offset; });
    return defs;
}

// The end of the slice that begins at [start] and holds [count] items (all
// for a count of 0 or less), clamped so that no sum overflows.
int64_t SliceEnd(int64_t start, int64_t count) {
    if (count <= 0 || start > INT64_MAX - count) return INT64_MAX;
    return start + count;
}

// The variables of container [c] from index [start] to before [end]: a
// frame's locals, the globals, the entities, an entity's fields, a
// vector's components. Only those in the slice are read and given
// references of their own.
json Variables(const Container& c, int64_t start, int64_t end) {
    json list = json::array();
    int64_t index = 0;
    auto wanted = [&] { return index >= start && index < end; };  // the next item is in the slice
    auto add = [&](json var) {
        list.push_back(std::move(var));
        index++;
    };
    std::vector<DBG_Frame> frames = DBG_Frames();
    switch (c.kind) {
    case C_LOCALS: {
        if (c.frame >= static_cast<int>(frames.size())) break;
        if (c.frame == 0 && session.has_return) {  // what the step out of a function brought back, by its type
            if (!wanted()) index++;
            else add({{"name", "(return value)"}, {"value", DBG_ValueString(session.return_value)},
                      {"type", TypeName(session.return_value.type)}, {"variablesReference", 0},
                      {"presentationHint", {{"kind", "virtual"}, {"attributes", {"readOnly"}}}}});
        }
        for (const Definition* d : LocalsOf(frames[c.frame].function)) {
            if (!wanted()) index++;
            else add(Variable(Text(d->name), GlobalPlace(Text(d->name), d->offset, d->type & DEF_TYPE_MASK), c.frame, Text(d->name)));
        }
        break;
    }
    case C_GLOBALS: {
        std::set<std::string> names;
        for (int32_t i = 0; i < progs.header->globaldef_count; i++) {
            const Definition& d = progs.pr_globaldefs[i];
            unsigned type = d.type & DEF_TYPE_MASK;
            if (IsImmediate(d) || !Text(d.name)[0] || type == TYPE_FUNCTION || TOOL_InAnyFrame(d.offset)) continue;
            if (!names.insert(Text(d.name)).second) continue;
            if (!wanted()) index++;
            else add(Variable(Text(d.name), GlobalPlace(Text(d.name), d.offset, type), 0, "#" + std::to_string(d.offset)));
        }
        break;
    }
    case C_ENTITIES: {
        int32_t count = std::min(num_edicts, edict_pool_records);
        for (int32_t n = 0; n < count && index < end; n++) {
            const Edict* e = reinterpret_cast<const Edict*>(edict_pool + static_cast<int64_t>(n) * progs.edict_size);
            if (e->free) continue;
            if (!wanted()) {
                index++;
                continue;
            }
            std::string value = "entity " + std::to_string(n);
            if (progs.header->entity_field_words >= 1 && ED_Fields(e)[0].i != 0) {
                const char* name = PR_StringText(ED_Fields(e)[0].i);
                if (name) value += " (" + std::string(name) + ")";
            }
            add({{"name", "entity " + std::to_string(n)},
                 {"value", value},
                 {"type", "entity"},
                 {"variablesReference", NewContainer({C_ENTITY, 0, n, {}})}});
        }
        break;
    }
    case C_ENTITY: {
        std::set<std::string> names;
        for (int32_t i = 0; i < progs.header->fielddef_count; i++) {
            const Definition& d = progs.pr_fielddefs[i];
            if (!Text(d.name)[0] || !names.insert(Text(d.name)).second) continue;
            DBG_Place p = FieldPlace(c.entity, Text(d.name));
            if (!p.ok) continue;
            p.name = Text(d.name);
            if (!wanted()) index++;
            else add(Variable(Text(d.name), p, 0, std::to_string(c.entity) + "." + Text(d.name)));
        }
        break;
    }
    case C_VECTOR:
        for (int i = 0; i < 3; i++) {
            DBG_Place p = Component(c.place, i);
            if (!wanted()) index++;
            else add(Variable(std::string(1, "xyz"[i]), p, c.frame, c.place.name.empty() ? "" : p.name));
        }
        break;
    }
    return list;
}

// Words for [text] as a value of [type]: a float, 'X Y Z', or an entity number.

bool ParseValue(const std::string& raw, unsigned type, std::vector<uint32_t>* words, std::string* error) {
    std::string text = DBG_Trim(raw);
    auto parse_float = [](const std::string& t, uint32_t* bits) {
        if (t.empty()) return false;
        char* end = nullptr;
        float f = strtof(t.c_str(), &end);
        if (*end != '\0') return false;
        memcpy(bits, &f, sizeof f);
        return true;
    };
    words->clear();
    if (type == TYPE_FLOAT) {
        uint32_t bits;
        if (!parse_float(text, &bits)) {
            *error = "expected a float, found '" + text + "'";
            return false;
        }
        words->push_back(bits);
        return true;
    }
    if (type == TYPE_VECTOR) {
        std::string inside = text;
        if (inside.size() >= 2 && inside.front() == '\'' && inside.back() == '\'') inside = inside.substr(1, inside.size() - 2);
        char part[3][64];
        char extra[2];
        uint32_t bits[3];
        if (sscanf(inside.c_str(), "%63s %63s %63s %1s", part[0], part[1], part[2], extra) != 3 || !parse_float(part[0], &bits[0]) ||
            !parse_float(part[1], &bits[1]) || !parse_float(part[2], &bits[2])) {
            *error = "expected a vector 'X Y Z', found '" + text + "'";
            return false;
        }
        words->assign(bits, bits + 3);
        return true;
    }
    if (type == TYPE_ENTITY) {
        std::string number = text.rfind("entity ", 0) == 0 ? text.substr(7) : text;
        char* end = nullptr;
        long n = strtol(number.c_str(), &end, 10);
        if (number.empty() || *end != '\0' || n < 0 || n >= edict_pool_records) {
            *error = "expected an entity number from 0 to " + std::to_string(edict_pool_records - 1) + ", found '" + text + "'";
            return false;
        }
        words->push_back(static_cast<uint32_t>(n * progs.edict_size));
        return true;
    }
    *error = std::string("only float, vector and entity values can be set; this is a ") + TypeName(type);
    return false;
}

// --- breakpoints -------------------------------------------------------------------------
// The client's breakpoints are the run control's records: a line breakpoint
// keeps the source path the client named, a function breakpoint the name.

// Resolves line breakpoint [b] at [line] of its source: the statements that
// begin the first line at or after it with code; none, with the reason, when
// there is no such line.
void ResolveLine(DBG_Breakpoint* b, int64_t line) {
    b->statements.clear();
    int32_t found = 0;
    if (!progs.header) b->problem = "the program is not loaded yet";
    else if (pr_lines.line.empty()) b->problem = "the program has no line table: set a function breakpoint";
    else if (!DBG_LineStatements(b->source, line, &b->statements, &found))
        b->problem = "no code at or after line " + std::to_string(line) + " in " + b->source;
    else {
        b->line = found;
        b->problem.clear();
    }
}

// The source path of [file] as the client reads it; "" when none is found.
std::string SourcePath(const std::string& file);

// Resolves function breakpoint [b] to the function's first statement; none,
// with the reason, when it has none. Returns the path of its source, "" when unknown.
std::string ResolveFunction(DBG_Breakpoint* b) {
    b->statements.clear();
    b->line = 0;
    FunctionRecord* f = progs.header ? PR_FunctionByName(b->source.c_str()) : nullptr;
    const int32_t entry = f ? f->entry_statement : 0;  // a copy: the record is packed
    if (!progs.header) b->problem = "the program is not loaded yet";
    else if (!f) b->problem = "no function called '" + b->source + "'";
    else if (entry < 0) b->problem = b->source + " is builtin " + std::to_string(-entry) + ": it runs no statements to stop at";
    else {
        b->problem.clear();
        b->statements.push_back(entry);
        b->line = PR_StatementLine(entry);
    }
    return b->problem.empty() && b->line ? SourcePath(PR_StatementFile(entry)) : "";
}

// Gives [b] its condition, hit condition and log message; one that cannot
// be read leaves it without statements, saying why (the last one found).
void SetExtras(DBG_Breakpoint* b, const std::string& condition, const std::string& hit, const std::string& log) {
    std::string error;
    bool refused = false;
    if (!DBG_SetCondition(b, condition, &error)) {
        refused = true;
        b->problem = "condition: " + error;
    }
    if (!DBG_SetHitCondition(b, hit, &error)) {
        refused = true;
        b->problem = error;
    }
    if (!DBG_SetLogMessage(b, log, &error)) {
        refused = true;
        b->problem = error;
    }
    if (refused) b->statements.clear();
    b->enabled = !refused;  // resolved again at the launch, it stays refused
}

// The breakpoint as the client sees it.
json BreakpointJson(const DBG_Breakpoint& b, const std::string& source_path) {
    json out = {{"id", b.number}, {"verified", b.problem.empty()}};
    if (!b.problem.empty()) out["message"] = b.problem;
    if (b.problem.empty() && b.line) out["line"] = ToClientLine(b.line);
    if (!source_path.empty()) out["source"] = {{"path", source_path}};
    return out;
}

// Resolves [b] afresh (the program was loaded) unless its extras refused
// it; returns the source path the client is shown.
std::string Reresolve(DBG_Breakpoint* b) {
    if (!b->enabled) return b->by_function ? "" : b->source;
    if (b->by_function) return ResolveFunction(b);
    ResolveLine(b, b->line);
    return b->source;
}

// --- frames -----------------------------------------------------------------------------

// The folder that [path] lies in, absolute.
std::string Absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

// The path of source file [file] as the source finder reads it: under the
// source folder, as named when absolute, beside the program; "" when none is found.
std::string SourcePath(const std::string& file) {
    for (const std::string& path : TOOL_SourceCandidates(file, dbg.program_dir, dbg.source_dir))
        if (access(path.c_str(), R_OK) == 0) return path;
    return "";
}

// The frames from [start] on, [levels] of them (all for 0): name, source path and line, or the statement.
json StackTrace(int64_t start, int64_t levels) {
    std::vector<DBG_Frame> frames = DBG_Frames();
    json list = json::array();
    const int64_t first = std::max<int64_t>(start, 0);
    const int64_t end = SliceEnd(first, levels);
    for (int64_t k = first; k < static_cast<int64_t>(frames.size()) && k < end; k++) {
        int32_t s = frames[k].statement;
        json frame = {{"id", k + 1}, {"name", DBG_FrameTitle(static_cast<int>(k))}, {"line", 0}, {"column", 0}};
        int32_t line = PR_StatementLine(s);
        std::string path = line ? SourcePath(PR_StatementFile(s)) : "";
        if (line && !path.empty()) {
            std::string name = path.substr(path.find_last_of('/') + 1);
            frame["source"] = {{"name", name}, {"path", path}};
            frame["line"] = ToClientLine(line);
            frame["column"] = 1;
        } else {
            // No line, or no source to show it in: the statement stands in.
            frame["name"] = DBG_FrameTitle(static_cast<int>(k)) + "  @" + std::to_string(s) + "  " + TOOL_StatementText(s);
            frame["presentationHint"] = "subtle";
        }
        frame["instructionPointerReference"] = "@" + std::to_string(s);
        list.push_back(frame);
    }
    return {{"stackFrames", list}, {"totalFrames", frames.size()}};
}


// --- stops -----------------------------------------------------------------------------

Action Handle(const DAP_Incoming& in);

// Serves requests while the program is stopped, until one resumes it.
void ServeStopped() {
    session.stopped = true;
    io->running(false);
    while (Handle(io->next()) != ACTION_RESUME) {
    }
    ClearContainers();
    session.has_return = false;
    session.stopped = false;
    io->running(true);
}

// Stops at the statement the hook saw last: the stopped event, then requests.
void Stop(const std::string& reason, const std::string& description = "", const std::vector<int>& ids = {}) {
    DBG_RecordStopBegins();
    session.stops++;
    dbg.step = DBG_Step{};  // whatever stopped the program ends the step in progress
    session.pause_requested = false;
    dbg.selected = 0;
    io->flush_output();
    json body = {{"reason", reason}, {"threadId", 1}, {"allThreadsStopped", true}};
    if (!description.empty()) {
        body["description"] = description;
        body["text"] = description;
    }
    if (!ids.empty()) body["hitBreakpointIds"] = ids;
    Event("stopped", body);
    ServeStopped();
    DBG_RecordStopEnds();
}

// A stop at statement [s] in the statement hook.
void StopAtStatement(const std::string& reason, const std::string& description = "", const std::vector<int>& ids = {}) {
    session.statement_stop = true;
    Stop(reason, description, ids);
    session.statement_stop = false;
}

// The program has ended with [status]: exited and terminated, then
// requests until the client disconnects.
[[noreturn]] void Ended(int status) {
    dbg.ended = true;
    io->running(false);
    io->flush_output();
    Event("exited", {{"exitCode", status}});
    Event("terminated");
    while (true) Handle(io->next());
}

// The reason of a stop at breakpoints [hits]: by function or by statement
// number when one of them is, else by line.
const char* BreakpointReason(const std::vector<DBG_StopInfo::Hit>& hits) {
    bool function = false, instruction = false;
    for (const DBG_StopInfo::Hit& h : hits) {
        const DBG_Breakpoint* b = DBG_FindBreakpoint(h.number);
        function = function || (b && b->by_function);
        instruction = instruction || (b && !b->by_function && b->source.empty());
    }
    return function ? "function breakpoint" : instruction ? "instruction breakpoint" : "breakpoint";
}

// The statement hook: the messages that came, the entry stop, then what the
// run control finds here, shown as the protocol shows it.
void OnStatement(int32_t s) {
    dbg.stop_statement = s;
    if (dbg.failed) return;
    if (io->pending()) {
        int stops = session.stops;
        session.statement_stop = true;  // a pause here stops at a statement
        DAP_ServePending();
        session.statement_stop = false;
        if (session.stops != stops) return;  // paused here
    }
    if (session.entry_pending) {
        session.entry_pending = false;
        StopAtStatement("entry");
        return;
    }
    if (session.no_debug) return;
    DBG_StopInfo info = DBG_CheckStatement(s);
    // A condition that cannot be read stops, saying why.
    for (const DBG_StopInfo::ConditionError& e : info.errors)
        Console("breakpoint " + std::to_string(e.number) + ": condition '" + e.condition + "': " + e.error);
    if (!info.logs.empty()) io->flush_output();
    for (const std::string& text : info.logs) Event("output", {{"category", "console"}, {"output", text + "\n"}});
    if (info.finished && info.has_return) {
        session.has_return = true;
        session.return_value = info.return_value;
    }
    if (!info.breakpoints.empty()) {
        std::vector<int> ids;
        for (const DBG_StopInfo::Hit& h : info.breakpoints) ids.push_back(h.number);
        StopAtStatement(BreakpointReason(info.breakpoints), "", ids);
    } else if (!info.watches.empty()) {
        std::vector<int> ids;
        std::string text;
        for (const DBG_StopInfo::Change& c : info.watches) {
            ids.push_back(c.number);
            text += (text.empty() ? "" : "; ") + c.what + ": " + (c.old_ok ? DBG_ValueString(c.old_value) : "?") + " -> " +
                    DBG_ValueString(c.new_value);
        }
        StopAtStatement("data breakpoint", text, ids);
    } else if (info.step_ended) {
        StopAtStatement("step");
    }
}

// The statement hook while a record is on: the record's part first.
void OnRecordedStatement(int32_t s) {
    dbg.stop_statement = s;
    if (dbg.failed) return;
    if (DBG_RecordStatement(s)) return;
    OnStatement(s);
}

// The record's stop at a statement it went back to: a step, a breakpoint,
// a data breakpoint (its values the other way round: from the value come
// back from to the one here), or the start of the record.
void PresentReverseStop(int32_t, const DBG_ReverseStop& stop) {
    std::vector<int> ids;
    if (!stop.breakpoints.empty()) {
        for (const DBG_StopInfo::Hit& h : stop.breakpoints) ids.push_back(h.number);
        StopAtStatement(BreakpointReason(stop.breakpoints), "", ids);
    } else if (!stop.watches.empty()) {
        std::string description;
        for (const DBG_StopInfo::Change& c : stop.watches) {
            ids.push_back(c.number);
            description += (description.empty() ? "" : "; ") + c.what + ": " + DBG_ValueString(c.old_value) + " <- " +
                           (c.old_ok ? DBG_ValueString(c.new_value) : "<not available>");
        }
        StopAtStatement("data breakpoint", description, ids);
    } else {
        StopAtStatement("step", stop.history_start ? "No more reverse-execution history." : "");
    }
}

bool AtStatementStop() { return session.statement_stop; }

void OnHook(const PR_HookInfo& e);

// The engine's hook for the statements while a record is on.
void OnRecordedHook(const PR_HookInfo& e) { OnRecordedStatement(e.statement); }

// The statement hook for a record on or off, once the launch has set the
// hooks: with a record, OnHook keeps only the fatal event, in its place.
void UseRecordHook(bool recording) {
    if (!session.hooked) return;
    if (recording) {
        PR_AddHook(OnHook, PR_HOOK_FATAL);
        PR_AddHook(OnRecordedHook, PR_HOOK_STATEMENT);
    } else {
        PR_RemoveHook(OnRecordedHook);
        PR_AddHook(OnHook, PR_HOOK_STATEMENT | PR_HOOK_FATAL);
    session.hooked = true;
    }
}

// A read of the program's input that the adapter's signal interrupted: the
// messages waiting are served here, on the main thread, where a pause
// stops; the read goes on when the program does.
void OnReadInterrupted() {
    if (dbg.started && !dbg.ended && !dbg.failed && !session.stopped) DAP_ServePending();
}

// The run-time error hook: its report is printed; stop before the process ends.
void OnRuntimeError(const char* message) {
    if (!dbg.started || dbg.failed) return;
    dbg.failed = true;
    DBG_RecordStopBegins();
    DBG_RecordFailed();
    int32_t s = PR_CurrentStatement();
    if (s >= 0 && s < progs.header->statement_count) dbg.stop_statement = s;
    session.exception_id = "runtime";
    session.exception_text = message;
    if (session.stop_on_runtime && !session.no_debug) Stop("exception", message);
}

// Thrown from the fatal hook when the loader refuses the launched file: the
// launch is refused and the session goes on.
struct LoadRefused {
    std::string message;
};

// The fatal exit hook, with the message of its Error: line: a refused load,
// the end after a run-time error, or an error of its own.
void OnFatalError(const char* message) {
    if (session.loading) {
        session.loading = false;
        io->flush_output();
        throw LoadRefused{message ? message : ""};
    }
    if (!dbg.started || dbg.ended) return;
    if (!dbg.failed) {
        dbg.failed = true;
        DBG_RecordStopBegins();
        DBG_RecordFailed();
        if (!pr_lines.line.empty()) TOOL_PrintFatalPlace();  // as run --lines shows it
        session.exception_id = "fatal";
        io->flush_output();
        session.exception_text = std::string("Error:") + (message ? message : "");
        if (session.stop_on_fatal && !session.no_debug && !DBG_Frames().empty()) Stop("exception", session.exception_text);
    }
    Ended(1);
}

// The engine's hook: the statement and fatal events.
void OnHook(const PR_HookInfo& e) { e.event == PR_HOOK_STATEMENT ? OnStatement(e.statement) : OnFatalError(e.message); }

// --- requests ------------------------------------------------------------------------------

// True while the program has started and not ended.
bool Running() { return dbg.started && !dbg.ended; }

// The error filters of setExceptionBreakpoints.
const struct {
    const char* filter;
    const char* label;
    const char* description;
} exception_filters[] = {
    {"runtime", "Run-time errors", "Stop where the program makes a run-time error, before it ends"},
    {"fatal", "Fatal errors", "Stop at a fatal error of a builtin, before the program ends"},
};

// initialize: the client's line numbering; the capabilities answer.
bool Initialize(int64_t seq, Args& a);

// launch: loads the program, sets its arguments, folders and input.
bool Launch(int64_t seq, Args& a) {
    std::string program, cwd, source_dir, input;
    const json* args = nullptr;
    bool stop_on_entry = false, no_debug = false, record = false;
    std::string record_limit;
    auto refuse = [&](const std::string& why) {
        Refuse(seq, "launch", why);
        return false;
    };
    if (!a.String("program", &program, true) || !a.String("cwd", &cwd, false) || !a.String("sourceDir", &source_dir, false) ||
        !a.String("stdin", &input, false) || !a.Array("args", &args) || !a.Bool("stopOnEntry", &stop_on_entry) ||
        !a.Bool("noDebug", &no_debug) || !a.Bool("record", &record) || !a.String("recordLimit", &record_limit, false))
        return refuse(a.why);
    size_t limit = DBG_RECORD_LIMIT_DEFAULT;
    if (!record_limit.empty() && !DBG_ParseRecordLimit(record_limit, &limit))
        return refuse("launch: 'recordLimit' takes a size: bytes, or a number with K, M or G");
    if (session.launched) return refuse("launch: a program is launched already");
    std::vector<std::string> words;
    size_t total = 0;
    if (args)
        for (const json& w : *args) {
            if (!w.is_string()) return refuse("launch: 'args' must be an array of strings");
            words.push_back(w.get<std::string>());
            total += words.back().size() + 1;
        }
    if (total > ARGUMENT_TEXT_SIZE - 1)
        return refuse("launch: the arguments do not fit in " + std::to_string(ARGUMENT_TEXT_SIZE - 1) + " characters");
    if (!cwd.empty() && chdir(cwd.c_str()) != 0)
        return refuse("launch: cannot change to the folder '" + cwd + "': " + strerror(errno));
    std::string error;
    if (!io->set_stdin(input, &error)) return refuse("launch: 'stdin': " + error);
    program = Absolute(program);
    session.loading = true;
    bool loaded = false;
    try {
        loaded = io->load(program, &error);
    } catch (const LoadRefused& refused) {
        // What the loader left is cleared: a later launch loads afresh.
        HOST_FreshRun(KEEP_LIMITS);
        return refuse("cannot load the program: Error:" + refused.message);
    }
    session.loading = false;
    if (!loaded) return refuse("launch: " + error);
    session.launched = true;
    session.input = input;
    session.pristine.assign(progs.buffer, progs.buffer + progs.file_size + LOAD_SLACK_BYTES);
#ifndef PROGSVM_FUZZ
    dbg.program_path = program;  // restart reads it again when it was rebuilt
    DBG_NoteLoaded(program);
#endif
    session.stop_on_entry = stop_on_entry;
    session.no_debug = no_debug;
    dbg.program_dir = program.substr(0, program.find_last_of('/'));
    if (dbg.program_dir.empty()) dbg.program_dir = "/";
    if (!source_dir.empty()) dbg.source_dir = Absolute(source_dir);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    HOST_BuildArgumentText(static_cast<int>(argv.size()), argv.data());
    session.start_function = HOST_StartLoadedProgram();
    PR_AddHook(OnHook, PR_HOOK_STATEMENT | PR_HOOK_FATAL);
    session.hooked = true;
    pr_hooks.runtime_error = OnRuntimeError;
    pr_hooks.read_interrupted = OnReadInterrupted;
    session.recording = record && !no_debug;
    DBG_RecordFrontEnd({PresentReverseStop, AtStatementStop, UseRecordHook});
    DBG_RecordOptions(session.recording, limit);
    DBG_RecordNewRun();  // with record, from the first statement
    // Breakpoints set before the program was there: resolved now, the client told.
    for (DBG_Breakpoint& b : dbg.breakpoints) {
        std::string path = Reresolve(&b);
        Event("breakpoint", {{"reason", "changed"}, {"breakpoint", BreakpointJson(b, path)}});
    }
    DBG_NoteBreakpoints();
    Respond(seq, "launch");
    // Stepping back is there only with a record.
    if (session.recording) Event("capabilities", {{"capabilities", {{"supportsStepBack", true}}}});
    Event("initialized");
    return true;
}

// configurationDone: the program starts (once).
bool ConfigurationDone(int64_t seq, Args&) {
    if (!session.launched) {
        Refuse(seq, "configurationDone", "configurationDone: no program is launched");
        return false;
    }
    Respond(seq, "configurationDone");
    if (session.configured) return false;
    session.configured = true;
    return true;
}

// attach: refused; the adapter launches its programs.
bool Attach(int64_t seq, Args&) {
    Refuse(seq, "attach", "attach: progstool debug only launches programs");
    return false;
}

// disconnect and terminate: the session ends, or the program goes no
// further and the client disconnects after the event.
bool Disconnect(int64_t seq, Args& a) {
    Respond(seq, a.command);
    io->flush_output();
    if (a.command == "terminate") {
        if (dbg.ended) return false;
        dbg.ended = true;
        io->running(false);
        Event("terminated");
        while (true) Handle(io->next());
    }
    io->end(0);
    abort();  // end does not return
}

// setBreakpoints: the breakpoints of one source replace those it had.
bool SetBreakpoints(int64_t seq, Args& a) {
    auto refuse = [&](const std::string& why) {
        Refuse(seq, "setBreakpoints", why);
        return false;
    };
    const json* source = a.Get("source");
    if (!source || !source->is_object()) return refuse("setBreakpoints: 'source' must be an object");
    Args s{*source, "setBreakpoints", ""};
    std::string path;
    if (!s.String("path", &path, true)) return refuse("setBreakpoints: 'source.path' must be a string");
    const json* list = nullptr;
    if (!a.Array("breakpoints", &list)) return refuse(a.why);
    const json* lines = nullptr;
    if (!list && !a.Array("lines", &lines)) return refuse(a.why);
    size_t count = list ? list->size() : lines ? lines->size() : 0;
    if (count > 10000) return refuse("setBreakpoints: more than 10000 breakpoints in one source");
    std::vector<DBG_Breakpoint> old;  // this source's, whose hit counts go on
    std::set<std::string> sources;
    for (const DBG_Breakpoint& b : dbg.breakpoints)
        if (!b.by_function) {
            sources.insert(b.source);
            if (b.source == path) old.push_back(b);
        }
    if (count > 0 && !sources.count(path) && sources.size() >= 10000)
        return refuse("setBreakpoints: breakpoints in more than 10000 sources");
    struct Asked {
        int64_t line = 0;
        std::string condition, hit, log;
    };
    std::vector<Asked> asked(count);
    for (size_t i = 0; i < count; i++) {
        Asked& q = asked[i];
        if (list) {
            const json& item = (*list)[i];
            Args b{item, "setBreakpoints", ""};
            if (!item.is_object() || !b.Int("line", &q.line, true) || !b.String("condition", &q.condition, false) ||
                !b.String("hitCondition", &q.hit, false) || !b.String("logMessage", &q.log, false))
                return refuse(b.why.empty() ? "setBreakpoints: each breakpoint must be an object" : b.why);
        } else {
            if (!(*lines)[i].is_number_integer()) return refuse("setBreakpoints: 'lines' must hold integers");
            q.line = (*lines)[i].get<int64_t>();
        }
    }
    for (const DBG_Breakpoint& o : old) DBG_DeleteBreakpoint(o.number);
    json out = json::array();
    for (const Asked& q : asked) {
        int64_t line = FromClientLine(q.line);
        DBG_Breakpoint* b = DBG_AddBreakpoint({}, path + ":" + std::to_string(line), false);
        b->source = path;
        if (line < 1 || line > 0x7FFFFFFF) {
            b->problem = "no line " + std::to_string(line);
            b->enabled = false;  // no line to resolve at the launch either
        } else {
            b->line = static_cast<int32_t>(line);
            ResolveLine(b, line);
        }
        if (b->enabled) SetExtras(b, q.condition, q.hit, q.log);
        // Hit counts go on for a breakpoint that stays where it was.
        for (const DBG_Breakpoint& o : old)
            if (o.line == b->line && o.condition.source == DBG_Trim(q.condition) && o.hit_condition == q.hit) b->hits = o.hits;
        out.push_back(BreakpointJson(*b, path));
    }
    DBG_NoteBreakpoints();
    Respond(seq, "setBreakpoints", {{"breakpoints", out}});
    return true;
}

// setFunctionBreakpoints: the function breakpoints replace those there were.
bool SetFunctionBreakpoints(int64_t seq, Args& a) {
    auto refuse = [&](const std::string& why) {
        Refuse(seq, "setFunctionBreakpoints", why);
        return false;
    };
    const json* list = nullptr;
    if (!a.Array("breakpoints", &list) || !list)
        return refuse(a.why.empty() ? "setFunctionBreakpoints: 'breakpoints' must be given" : a.why);
    if (list->size() > 10000) return refuse("setFunctionBreakpoints: more than 10000 breakpoints");
    struct Asked {
        std::string name, condition, hit;
    };
    std::vector<Asked> asked;
    for (const json& item : *list) {
        Asked q;
        Args b{item, "setFunctionBreakpoints", ""};
        if (!item.is_object() || !b.String("name", &q.name, true) || !b.String("condition", &q.condition, false) ||
            !b.String("hitCondition", &q.hit, false))
            return refuse(b.why.empty() ? "setFunctionBreakpoints: each breakpoint must be an object" : b.why);
        asked.push_back(q);
    }
    std::vector<int> old;
    for (const DBG_Breakpoint& b : dbg.breakpoints)
        if (b.by_function) old.push_back(b.number);
    for (int number : old) DBG_DeleteBreakpoint(number);
    json out = json::array();
    for (const Asked& q : asked) {
        DBG_Breakpoint* b = DBG_AddBreakpoint({}, q.name, false);
        b->source = q.name;
        b->by_function = true;
        std::string path = ResolveFunction(b);
        SetExtras(b, q.condition, q.hit, "");
        if (!b->enabled) path = "";
        out.push_back(BreakpointJson(*b, path));
    }
    DBG_NoteBreakpoints();
    Respond(seq, "setFunctionBreakpoints", {{"breakpoints", out}});
    return true;
}

// setExceptionBreakpoints: which errors stop the program (runtime, fatal).
bool SetExceptionBreakpoints(int64_t seq, Args& a) {
    auto refuse = [&](const std::string& why) {
        Refuse(seq, "setExceptionBreakpoints", why);
        return false;
    };
    const json* filters = nullptr;
    if (!a.Array("filters", &filters) || !filters)
        return refuse(a.why.empty() ? "setExceptionBreakpoints: 'filters' must be given" : a.why);
    std::set<std::string> chosen;
    json out = json::array();
    for (const json& f : *filters) {
        if (!f.is_string()) return refuse("setExceptionBreakpoints: 'filters' must hold texts");
        std::string name = f.get<std::string>();
        bool known = false;
        for (const auto& row : exception_filters) known = known || name == row.filter;
        if (!known) return refuse("setExceptionBreakpoints: no filter '" + name + "' (runtime, fatal)");
        chosen.insert(name);
        out.push_back({{"verified", true}});
    }
    session.stop_on_runtime = chosen.count("runtime") > 0;
    session.stop_on_fatal = chosen.count("fatal") > 0;
    Respond(seq, "setExceptionBreakpoints", {{"breakpoints", out}});
    return true;
}

// threads: the program's one thread.
bool Threads(int64_t seq, Args&) {
    Respond(seq, "threads", {{"threads", json::array({{{"id", 1}, {"name", "main"}}})}});
    return true;
}

// pause: the program stops at its next statement or interrupted read.
bool Pause(int64_t seq, Args&) {
    if (Running() && !session.stopped) session.pause_requested = true;
    Respond(seq, "pause");
    return true;
}

// continue, next, stepIn and stepOut: the program goes on, a step of the
// run control in progress (by statement with granularity "instruction").
bool Resume(int64_t seq, Args& a) {
    std::string granularity;
    int64_t thread = 1;
    if (!a.Int("threadId", &thread, false) || !a.String("granularity", &granularity, false)) {
        Refuse(seq, a.command, a.why);
        return false;
    }
    const bool instruction = granularity == "instruction";
    if (a.command == "continue" || dbg.failed) dbg.step = DBG_Step{};  // after an error the program ends
    else if (a.command == "stepOut") DBG_BeginStep(STEP_FINISH, 0);
    else if (a.command == "stepIn") DBG_BeginStep(instruction ? STEP_STEPI : STEP_STEP, 0);
    else DBG_BeginStep(instruction ? STEP_NEXTI : STEP_NEXT, 0);
    if (a.command == "continue") Respond(seq, a.command, {{"allThreadsContinued", true}});
    else Respond(seq, a.command);
    return true;
}

// The frame index of frameId [id] (1 for the newest); -1 when there is none.
int FrameIndex(int64_t id) {
    int64_t frames = static_cast<int64_t>(DBG_Frames().size());
    return id >= 1 && id <= frames ? static_cast<int>(id - 1) : -1;
}

// stackTrace: the frames of thread 1.
bool StackTraceRequest(int64_t seq, Args& a) {
    int64_t thread = 0, start = 0, levels = 0;
    if (!a.Int("threadId", &thread, true) || !a.Int("startFrame", &start, false) || !a.Int("levels", &levels, false))
        Refuse(seq, a.command, a.why);
    else if (thread != 1) Refuse(seq, a.command, "stackTrace: no thread " + std::to_string(thread) + " (the program has thread 1)");
    else Respond(seq, a.command, StackTrace(start, levels));
    return true;
}

// scopes: a frame's locals, the globals and the entities.
bool Scopes(int64_t seq, Args& a) {
    int64_t id = 0;
    int k;
    if (!a.Int("frameId", &id, true)) Refuse(seq, a.command, a.why);
    else if ((k = FrameIndex(id)) < 0) Refuse(seq, a.command, "scopes: no frame " + std::to_string(id));
    else {
        json scopes = json::array();
        scopes.push_back({{"name", "Locals"}, {"presentationHint", "locals"}, {"expensive", false},
                          {"variablesReference", NewContainer({C_LOCALS, k, 0, {}})}});
        scopes.push_back({{"name", "Globals"}, {"expensive", false}, {"variablesReference", NewContainer({C_GLOBALS, 0, 0, {}})}});
        scopes.push_back({{"name", "Entities"}, {"expensive", false}, {"variablesReference", NewContainer({C_ENTITIES, 0, 0, {}})}});
        Respond(seq, a.command, {{"scopes", scopes}});
    }
    return true;
}

// variables: the members of a container, or a slice of them.
bool VariablesRequest(int64_t seq, Args& a) {
    int64_t ref = 0, start = 0, count = 0;
    if (!a.Int("variablesReference", &ref, true) || !a.Int("start", &start, false) || !a.Int("count", &count, false))
        Refuse(seq, a.command, a.why);
    else if (ref < 1 || ref > static_cast<int64_t>(containers.size()))
        Refuse(seq, a.command, "variables: no variablesReference " + std::to_string(ref));
    else {
        // A copy: listing adds containers, which may move the table.
        const Container c = containers[ref - 1];
        const int64_t from = std::max<int64_t>(start, 0);
        json all = Variables(c, from, SliceEnd(from, count));
        Respond(seq, a.command, {{"variables", all}});
    }
    return true;
}

// evaluate: an expression in a frame (the newest when none is named).
bool EvaluateRequest(int64_t seq, Args& a) {
    std::string expression, context;
    int64_t id = 1;
    int k = 0;
    if (!a.String("expression", &expression, true) || !a.Int("frameId", &id, false) || !a.String("context", &context, false))
        Refuse(seq, a.command, a.why);
    else if ((k = FrameIndex(id)) < 0 && !DBG_Frames().empty()) Refuse(seq, a.command, "evaluate: no frame " + std::to_string(id));
    else {
        Value v;
        std::string error;
        if (k < 0) k = 0;
        if (!Evaluate(expression, k, &v, &error)) Refuse(seq, a.command, error);
        else Respond(seq, a.command, {{"result", DBG_ValueString(v.full)}, {"type", TypeName(v.type)}, {"variablesReference", ReferenceFor(v, k)}});
    }
    return true;
}

// The place of variable [name] in container [c]; !ok with [error] when it has none.
DBG_Place VariablePlace(const Container& c, const std::string& name, std::string* error) {
    DBG_Place place{};
    std::vector<DBG_Frame> frames = DBG_Frames();
    if (c.kind == C_LOCALS && c.frame < static_cast<int>(frames.size())) {
        for (const Definition* d : LocalsOf(frames[c.frame].function))
            if (name == Text(d->name)) place = GlobalPlace(name, d->offset, d->type & DEF_TYPE_MASK);
    } else if (c.kind == C_GLOBALS) {
        for (int32_t i = 0; i < progs.header->globaldef_count && !place.ok; i++) {
            const Definition& d = progs.pr_globaldefs[i];
            if (name == Text(d.name) && !TOOL_InAnyFrame(d.offset) && !TOOL_IsConstantName(Text(d.name)))
                place = GlobalPlace(name, d.offset, d.type & DEF_TYPE_MASK);
        }
    } else if (c.kind == C_ENTITY) {
        place = FieldPlace(c.entity, name);
        if (!place.ok) *error = place.error;
    } else if (c.kind == C_VECTOR && name.size() == 1 && strchr("xyz", name[0])) {
        place = Component(c.place, name[0] - 'x');
    }
    return place;
}

// setVariable: a float, vector or entity value of a container changed.
bool SetVariable(int64_t seq, Args& a) {
    int64_t ref = 0;
    std::string name, value;
    if (!a.Int("variablesReference", &ref, true) || !a.String("name", &name, true) || !a.String("value", &value, true)) {
        Refuse(seq, a.command, a.why);
        return true;
    }
    if (ref < 1 || ref > static_cast<int64_t>(containers.size())) {
        Refuse(seq, a.command, "setVariable: no variablesReference " + std::to_string(ref));
        return true;
    }
    const Container c = containers[ref - 1];
    const int frame = c.kind == C_LOCALS || c.kind == C_VECTOR ? c.frame : 0;
    std::string error;
    if (!DBG_RecordMayChange(&error)) {
        for (char& ch : error)
            if (ch == '\n') ch = ' ';
        Refuse(seq, a.command, "setVariable: " + error);
        return true;
    }
    DBG_Place place = VariablePlace(c, name, &error);
    std::vector<uint32_t> words;
    if (!place.ok) Refuse(seq, a.command, "setVariable: " + (error.empty() ? "no variable '" + name + "' here" : error));
    else if (!ParseValue(value, place.type, &words, &error) || !DBG_WritePlace(place, frame, words, &error))
        Refuse(seq, a.command, "setVariable: " + error);
    else {
        DBG_RereadWatches();  // the client's own write is no change a watch stops at
        Value v;
        Load(place, frame, &v, &error);
        std::vector<uint32_t> now(v.words, v.words + (place.type == TYPE_VECTOR ? 3 : 1));
        Respond(seq, a.command, {{"value", DBG_ValueText(place, now)}, {"type", TypeName(place.type)},
                                 {"variablesReference", ReferenceFor(v, frame)}});
        DBG_RecordChanged();
    }
    return true;
}

// stepBack and reverseContinue: back over the record, as reverse-next (by
// statement with granularity "instruction") and reverse-continue. At the
// start of the record the program stops again where it is.
bool Reverse(int64_t seq, Args& a) {
    std::string granularity;
    int64_t thread = 1;
    if (!a.Int("threadId", &thread, false) || !a.String("granularity", &granularity, false)) {
        Refuse(seq, a.command, a.why);
        return false;
    }
    if (!session.recording) {
        Refuse(seq, a.command, a.command + ": the program is not recorded (launch it with \"record\": true)");
        return false;
    }
    const DBG_ReverseKind kind = a.command == "reverseContinue" ? REVERSE_CONTINUE
                                 : granularity == "instruction"  ? REVERSE_STEPI
                                                                 : REVERSE_NEXT;
    std::string why;
    switch (DBG_StartReverse(kind, &why)) {
    case REVERSE_REFUSED:
        Refuse(seq, a.command, a.command + ": " + why);
        return false;
    case REVERSE_AT_START:
        Respond(seq, a.command);
        Event("stopped", {{"reason", "step"}, {"threadId", 1}, {"allThreadsStopped", true},
                          {"description", "No more reverse-execution history."}, {"text", "No more reverse-execution history."}});
        return false;
    case REVERSE_GOES: break;
    }
    Respond(seq, a.command);
    throw DBG_Rewind{};
}


// exceptionInfo: the error the program stopped at.
bool ExceptionInfo(int64_t seq, Args& a) {
    if (session.exception_id.empty()) Refuse(seq, a.command, "exceptionInfo: the program is not stopped at an error");
    else Respond(seq, a.command, {{"exceptionId", session.exception_id}, {"description", session.exception_text}, {"breakMode", "always"}});
    return true;
}

// restart: the run is left and the program runs again from a fresh load,
// of the file read again when it was rebuilt (RunAgain).
bool RestartRequest(int64_t seq, Args& a) {
    if (!session.configured) {
        Refuse(seq, a.command, "restart: no program is running");
        return false;
    }
    Respond(seq, a.command);
    throw Restart{};
}

// setExpression: the stored value an expression names, changed.
bool SetExpression(int64_t seq, Args& a) {
    std::string expression, value;
    int64_t id = 1;
    if (!a.String("expression", &expression, true) || !a.String("value", &value, true) || !a.Int("frameId", &id, false)) {
        Refuse(seq, a.command, a.why);
        return true;
    }
    const int k = FrameIndex(id);
    Value v;
    std::vector<uint32_t> words;
    std::string error;
    if (k < 0) Refuse(seq, a.command, "setExpression: no frame " + std::to_string(id));
    else if (!Evaluate(expression, k, &v, &error)) Refuse(seq, a.command, "setExpression: " + error);
    else if (!v.has_place) Refuse(seq, a.command, "setExpression: '" + expression + "' is not a stored value");
    else if (!ParseValue(value, v.place.type, &words, &error) || !DBG_WritePlace(v.place, k, words, &error))
        Refuse(seq, a.command, "setExpression: " + error);
    else {
        DBG_RereadWatches();  // the client's own write is no change a watch stops at
        Value now;
        Load(v.place, k, &now, &error);
        std::vector<uint32_t> stored(now.words, now.words + (v.place.type == TYPE_VECTOR ? 3 : 1));
        Respond(seq, a.command, {{"value", DBG_ValueText(v.place, stored)}, {"type", TypeName(v.place.type)},
                                 {"variablesReference", ReferenceFor(now, k)}});
    }
    return true;
}

// dataBreakpointInfo: a global or an entity field can be watched for
// writes; a local, a component or a value that is not stored cannot.
bool DataBreakpointInfo(int64_t seq, Args& a) {
    std::string name;
    int64_t ref = 0;
    if (!a.String("name", &name, true) || !a.Int("variablesReference", &ref, false)) {
        Refuse(seq, a.command, a.why);
        return true;
    }
    std::string expression = name, why;
    if (ref != 0) {
        if (ref < 1 || ref > static_cast<int64_t>(containers.size())) {
            Refuse(seq, a.command, "dataBreakpointInfo: no variablesReference " + std::to_string(ref));
            return true;
        }
        const Container& c = containers[ref - 1];
        if (c.kind == C_ENTITY) expression = std::to_string(c.entity) + "." + name;
        else if (c.kind != C_GLOBALS) why = "only globals and entity fields can be watched";
    }
    Value v;
    std::string error;
    if (why.empty() && (!progs.header || !Evaluate(expression, 0, &v, &error))) why = error.empty() ? "the program is not loaded" : error;
    else if (why.empty() && !v.has_place) why = "'" + expression + "' is not a stored value";
    else if (why.empty() && !v.place.in_pool && TOOL_InAnyFrame(v.place.at)) why = "'" + expression + "' is a local: only globals and entity fields can be watched";
    if (!why.empty()) Respond(seq, a.command, {{"dataId", nullptr}, {"description", why}});
    else Respond(seq, a.command, {{"dataId", expression}, {"description", expression}, {"accessTypes", {"write"}}, {"canPersist", false}});
    return true;
}

// setDataBreakpoints: the watches replace those there were.
bool SetDataBreakpoints(int64_t seq, Args& a) {
    const json* list = nullptr;
    if (!a.Array("breakpoints", &list) || !list) {
        Refuse(seq, a.command, a.why.empty() ? "setDataBreakpoints: 'breakpoints' must be given" : a.why);
        return false;
    }
    if (list->size() > 10000) {
        Refuse(seq, a.command, "setDataBreakpoints: more than 10000 breakpoints");
        return false;
    }
    std::vector<std::string> ids;
    for (const json& item : *list) {
        std::string id;
        Args b{item, a.command, ""};
        if (!item.is_object() || !b.String("dataId", &id, true)) {
            Refuse(seq, a.command, b.why.empty() ? "setDataBreakpoints: each breakpoint must be an object" : b.why);
            return false;
        }
        ids.push_back(id);
    }
    std::vector<int> old;
    for (const DBG_Breakpoint& b : dbg.breakpoints)
        if (b.kind == BREAK_WATCH) old.push_back(b.number);
    for (int number : old) DBG_DeleteBreakpoint(number);
    json out = json::array();
    for (const std::string& id : ids) {
        std::string error = "the program is not loaded";
        DBG_Breakpoint* b = progs.header ? DBG_AddWatch(id, &error) : nullptr;
        if (b) out.push_back({{"id", b->number}, {"verified", true}});
        else out.push_back({{"verified", false}, {"message", error}});
    }
    DBG_NoteBreakpoints();
    Respond(seq, a.command, {{"breakpoints", out}});
    return true;
}

// The statement that the reference "@N" names, moved by [offset]
// statements; false when [text] is no such reference.
bool StatementReference(const std::string& text, int64_t offset, int64_t* statement) {
    int64_t n;
    if (text.size() < 2 || text[0] != '@' || !DBG_ParseNumber(text.substr(1), &n) || n < -(1LL << 40) || n > (1LL << 40))
        return false;
    *statement = n + std::max<int64_t>(std::min<int64_t>(offset, 1LL << 40), -(1LL << 40));
    return true;
}

// disassemble: statements around a reference "@N" in the text form, with
// the function that begins at each entry and the source line each came from.
bool Disassemble(int64_t seq, Args& a) {
    std::string reference;
    int64_t offset = 0, instruction_offset = 0, count = 0, first = 0;
    if (!a.String("memoryReference", &reference, true) || !a.Int("offset", &offset, false) ||
        !a.Int("instructionOffset", &instruction_offset, false) || !a.Int("instructionCount", &count, true)) {
        Refuse(seq, a.command, a.why);
        return true;
    }
    // A statement is 8 bytes: a byte offset moves by whole statements.
    if (!StatementReference(reference, offset / 8 + std::max<int64_t>(std::min<int64_t>(instruction_offset, 1LL << 40), -(1LL << 40)), &first)) {
        Refuse(seq, a.command, "disassemble: 'memoryReference' must be a statement reference @N, not '" + reference + "'");
        return true;
    }
    if (count < 0 || count > 100000) {
        Refuse(seq, a.command, "disassemble: 'instructionCount' must be from 0 to 100000");
        return true;
    }
    std::vector<int32_t> entries(progs.header->statement_count, 0);
    for (int32_t f = 1; f < progs.header->function_count; f++) {
        const int32_t entry = progs.functions[f].entry_statement;
        if (entry >= 0 && entry < progs.header->statement_count && !entries[entry]) entries[entry] = f;
    }
    json list = json::array();
    for (int64_t s = first; s < first + count; s++) {
        json item = {{"address", "@" + std::to_string(s)}};
        if (s < 0 || s >= progs.header->statement_count) {
            item["instruction"] = "";
            item["presentationHint"] = "invalid";
            list.push_back(item);
            continue;
        }
        const int32_t k = static_cast<int32_t>(s);
        item["instruction"] = TOOL_StatementText(k);
        if (entries[k]) item["symbol"] = Text(progs.functions[entries[k]].name);
        const int32_t source_line = PR_StatementLine(k);
        const std::string path = source_line ? SourcePath(PR_StatementFile(k)) : "";
        if (!path.empty()) {
            item["location"] = {{"name", path.substr(path.find_last_of('/') + 1)}, {"path", path}};
            item["line"] = ToClientLine(source_line);
        }
        list.push_back(item);
    }
    Respond(seq, a.command, {{"instructions", list}});
    return true;
}

// setInstructionBreakpoints: breakpoints at statements "@N" replace those there were.
bool SetInstructionBreakpoints(int64_t seq, Args& a) {
    const json* list = nullptr;
    if (!a.Array("breakpoints", &list) || !list) {
        Refuse(seq, a.command, a.why.empty() ? "setInstructionBreakpoints: 'breakpoints' must be given" : a.why);
        return false;
    }
    if (list->size() > 10000) {
        Refuse(seq, a.command, "setInstructionBreakpoints: more than 10000 breakpoints");
        return false;
    }
    struct Asked {
        std::string reference, condition, hit;
        int64_t offset = 0;
    };
    std::vector<Asked> asked;
    for (const json& item : *list) {
        Asked q;
        Args b{item, a.command, ""};
        if (!item.is_object() || !b.String("instructionReference", &q.reference, true) || !b.Int("offset", &q.offset, false) ||
            !b.String("condition", &q.condition, false) || !b.String("hitCondition", &q.hit, false)) {
            Refuse(seq, a.command, b.why.empty() ? "setInstructionBreakpoints: each breakpoint must be an object" : b.why);
            return false;
        }
        asked.push_back(q);
    }
    std::vector<int> old;
    for (const DBG_Breakpoint& b : dbg.breakpoints)
        if (b.kind == BREAK_STATEMENTS && !b.by_function && b.source.empty()) old.push_back(b.number);
    for (int number : old) DBG_DeleteBreakpoint(number);
    json out = json::array();
    const int32_t count = progs.header ? progs.header->statement_count : 0;
    for (const Asked& q : asked) {
        int64_t s = -1;
        DBG_Breakpoint* b = DBG_AddBreakpoint({}, q.reference, false);
        if (!StatementReference(q.reference, q.offset, &s) || s < 0 || s >= count) {
            b->problem = count ? "no statement " + q.reference + " (the program has statements 0 to " + std::to_string(count - 1) + ")"
                               : "the program is not loaded yet";
            b->enabled = false;
        } else {
            b->statements.push_back(static_cast<int32_t>(s));
            b->what = "@" + std::to_string(s);
            SetExtras(b, q.condition, q.hit, "");
        }
        json item = {{"id", b->number}, {"verified", b->problem.empty()}};
        if (!b->problem.empty()) item["message"] = b->problem;
        else item["instructionReference"] = b->what;
        out.push_back(item);
    }
    DBG_NoteBreakpoints();
    Respond(seq, a.command, {{"breakpoints", out}});
    return true;
}

// The source files the program's functions name, in the order of the functions.
std::vector<std::string> SourceFiles() {
    std::vector<std::string> files;
    std::set<std::string> seen;
    for (int32_t f = 1; progs.header && f < progs.header->function_count; f++) {
        const int32_t entry = progs.functions[f].entry_statement;
        if (entry < 0 || entry >= progs.header->statement_count) continue;
        std::string file = PR_StatementFile(entry);
        if (!file.empty() && seen.insert(file).second) files.push_back(file);
    }
    return files;
}

// The client's record of source [k] of SourceFiles: its path when the
// adapter finds it, else a reference that the source request serves.
json SourceJson(const std::vector<std::string>& files, size_t k) {
    const std::string path = SourcePath(files[k]);
    const std::string name = files[k].substr(files[k].find_last_of('/') + 1);
    if (!path.empty()) return {{"name", name}, {"path", path}};
    return {{"name", name}, {"sourceReference", k + 1}, {"presentationHint", "deemphasize"},
            {"origin", "the program's statements: the source file is not found"}};
}

// loadedSources: every source file the program names.
bool LoadedSources(int64_t seq, Args& a) {
    std::vector<std::string> files = SourceFiles();
    json list = json::array();
    for (size_t k = 0; k < files.size(); k++) list.push_back(SourceJson(files, k));
    Respond(seq, a.command, {{"sources", list}});
    return true;
}

// source: the text of a source the client cannot open (loadedSources gave
// its reference): the statements of its functions, each on the line of the
// file it came from (all of them, in order, without a line table). A source
// with a path the client reads itself.
bool SourceRequest(int64_t seq, Args& a) {
    int64_t ref = 0;
    const json* given = a.Get("source");
    if (given && given->is_object()) {
        Args s{*given, a.command, ""};
        if (!s.Int("sourceReference", &ref, false)) {
            Refuse(seq, a.command, s.why);
            return true;
        }
    }
    if (!a.Int("sourceReference", &ref, ref == 0)) {
        Refuse(seq, a.command, a.why);
        return true;
    }
    std::vector<std::string> files = SourceFiles();
    if (ref < 1 || ref > static_cast<int64_t>(files.size())) {
        Refuse(seq, a.command, "source: no sourceReference " + std::to_string(ref));
        return true;
    }
    const std::string& file = files[ref - 1];
    std::vector<std::string> text;
    for (int32_t s = 0; s < progs.header->statement_count; s++) {
        if (!PR_StatementFunction(s) || PR_StatementFile(s) != file) continue;
        const int32_t at = pr_lines.line.empty() ? static_cast<int32_t>(text.size()) + 1 : PR_StatementLine(s);
        if (at <= 0 || at > 1000000) continue;
        if (static_cast<size_t>(at) > text.size()) text.resize(at);
        std::string& row = text[at - 1];
        row += (row.empty() ? "" : "  ") + ("@" + std::to_string(s) + "  " + TOOL_StatementText(s));
    }
    std::string content;
    for (const std::string& row : text) content += row + "\n";
    Respond(seq, a.command, {{"content", content}, {"mimeType", "text/plain"}});
    return true;
}

// The requests: what carries each out, whether it needs the program
// stopped, what the program does when it is carried out, and the
// capabilities it brings (blank-separated). The capabilities and the
// dispatch both come from here.
struct Request {
    const char* command;
    bool (*run)(int64_t seq, Args& a);  // false: refused, or nothing follows
    bool needs_stop;
    Action then;
    const char* capabilities;
};
const Request requests[] = {
    {"initialize", Initialize, false, ACTION_NONE, ""},
    {"launch", Launch, false, ACTION_NONE, ""},
    {"attach", Attach, false, ACTION_NONE, ""},
    {"configurationDone", ConfigurationDone, false, ACTION_START, "supportsConfigurationDoneRequest"},
    {"disconnect", Disconnect, false, ACTION_NONE, "supportTerminateDebuggee"},
    {"terminate", Disconnect, false, ACTION_NONE, "supportsTerminateRequest"},
    {"setBreakpoints", SetBreakpoints, false, ACTION_NONE,
     "supportsConditionalBreakpoints supportsHitConditionalBreakpoints supportsLogPoints"},
    {"setFunctionBreakpoints", SetFunctionBreakpoints, false, ACTION_NONE, "supportsFunctionBreakpoints"},
    {"setExceptionBreakpoints", SetExceptionBreakpoints, false, ACTION_NONE, ""},
    {"threads", Threads, false, ACTION_NONE, ""},
    {"pause", Pause, false, ACTION_NONE, ""},
    {"continue", Resume, true, ACTION_RESUME, ""},
    {"next", Resume, true, ACTION_RESUME, "supportsSteppingGranularity"},
    {"stepIn", Resume, true, ACTION_RESUME, ""},
    {"stepOut", Resume, true, ACTION_RESUME, ""},
    {"stackTrace", StackTraceRequest, true, ACTION_NONE, ""},
    {"scopes", Scopes, true, ACTION_NONE, ""},
    {"variables", VariablesRequest, true, ACTION_NONE, ""},
    {"evaluate", EvaluateRequest, true, ACTION_NONE, "supportsEvaluateForHovers"},
    {"setVariable", SetVariable, true, ACTION_NONE, "supportsSetVariable"},
    {"exceptionInfo", ExceptionInfo, true, ACTION_NONE, "supportsExceptionInfoRequest"},
    {"restart", RestartRequest, false, ACTION_NONE, "supportsRestartRequest"},
    {"setExpression", SetExpression, true, ACTION_NONE, "supportsSetExpression"},
    {"dataBreakpointInfo", DataBreakpointInfo, false, ACTION_NONE, "supportsDataBreakpoints"},
    {"setDataBreakpoints", SetDataBreakpoints, false, ACTION_NONE, ""},
    {"disassemble", Disassemble, true, ACTION_NONE, "supportsDisassembleRequest"},
    {"setInstructionBreakpoints", SetInstructionBreakpoints, false, ACTION_NONE, "supportsInstructionBreakpoints"},
    {"loadedSources", LoadedSources, false, ACTION_NONE, "supportsLoadedSourcesRequest"},
    {"source", SourceRequest, false, ACTION_NONE, ""},
    {"stepBack", Reverse, true, ACTION_NONE, ""},  // supportsStepBack: announced by a launch with a record
    {"reverseContinue", Reverse, true, ACTION_NONE, ""},
};

// The capabilities of the rows above, and the error filters.
json Capabilities() {
    json caps = json::object();
    for (const Request& r : requests) {
        std::string names = r.capabilities;
        for (size_t at = 0; at < names.size();) {
            size_t end = names.find(' ', at);
            if (end == std::string::npos) end = names.size();
            if (end > at) caps[names.substr(at, end - at)] = true;
            at = end + 1;
        }
    }
    json filters = json::array();
    for (const auto& f : exception_filters)
        filters.push_back({{"filter", f.filter}, {"label", f.label}, {"default", true}, {"description", f.description}});
    caps["exceptionBreakpointFilters"] = filters;
    return caps;
}

bool Initialize(int64_t seq, Args& a) {
    std::string adapter;
    bool from_1 = true;
    if (!a.Bool("linesStartAt1", &from_1) || !a.String("adapterID", &adapter, false)) {
        Refuse(seq, a.command, a.why);
        return false;
    }
    session.lines_from_1 = from_1;
    session.initialized = true;
    Respond(seq, a.command, Capabilities());
    return true;
}

// Carries out request [command] with its arguments [a] by its row; what the program is to do next.
Action Dispatch(int64_t seq, const std::string& command, Args& a) {
    for (const Request& r : requests) {
        if (command != r.command) continue;
        if (r.needs_stop && !session.stopped) {
            Refuse(seq, command, command + ": the program is not stopped");
            return ACTION_NONE;
        }
        return r.run(seq, a) ? r.then : ACTION_NONE;
    }
    Refuse(seq, command, "unknown request '" + command + "'");
    return ACTION_NONE;
}

// Handles one message; what the program is to do next.
Action Handle(const DAP_Incoming& in) {
    if (in.kind == DAP_Incoming::CLOSED) {
        // The client is gone: the session and the program end.
        io->flush_output();
        io->end(0);
        abort();  // end does not return
    }
    if (in.kind == DAP_Incoming::MALFORMED) {
        Refuse(in.seq, in.command.empty() ? "unknown" : in.command, in.error);
        return ACTION_NONE;
    }
    const json& m = in.message;
    std::string type = m.at("type").get<std::string>();
    int64_t seq = m.at("seq").get<int64_t>();
    if (type == "response") return ACTION_NONE;  // no requests of the adapter's own are sent
    std::string command;
    auto c = m.find("command");
    if (type != "request") {
        Refuse(seq, "unknown", "malformed message: 'type' is '" + type + "', not 'request'");
        return ACTION_NONE;
    }
    if (c == m.end() || !c->is_string()) {
        Refuse(seq, "unknown", "malformed message: a request without a 'command' text");
        return ACTION_NONE;
    }
    command = c->get<std::string>();
    static const json empty = json::object();
    auto args = m.find("arguments");
    const json& arguments = args == m.end() || args->is_null() ? empty : *args;
    if (!arguments.is_object()) {
        Refuse(seq, command, command + ": 'arguments' must be an object");
        return ACTION_NONE;
    }
    Args a{arguments, command, ""};
    try {
        return Dispatch(seq, command, a);
    } catch (const json::exception& e) {
        Refuse(seq, command, command + ": bad argument: " + e.what());
        return ACTION_NONE;
    }
}

// After a restart: a fresh load (HOST_FreshRun, the limits kept) of the
// program file read again when it was rebuilt, its breakpoints placed anew
// and the client told of each; the launch's input given again.
void RunAgain() {
    std::vector<uint8_t> image;
    std::vector<int32_t> lines;
    std::string error;
    const DBG_Rebuilt rebuilt = DBG_CheckRebuilt(dbg.program_path, session.pristine, &image, &lines, &error);
    io->flush_output();
    if (rebuilt == REBUILT_REFUSED)
        Console("`" + dbg.program_path + "' has changed, but is not read again: " + error + "; the program as loaded before runs.");
    uint8_t* buffer = progs.buffer;  // the loader's buffer, kept by its owner: as large as the pristine copy
    const int32_t old_statements = progs.header->statement_count;
    progs.buffer = nullptr;          // not the fresh run's to free
    HOST_FreshRun(KEEP_LIMITS);
    if (rebuilt == REBUILT_CHANGED) {
        Console("`" + dbg.program_path + "' has changed; re-reading.");
        session.pristine = image;
        session.rebuilt.swap(image);
        buffer = session.rebuilt.data();
    } else {
        memcpy(buffer, session.pristine.data(), session.pristine.size());
    }
    PR_LoadProgsFromBuffer(buffer, static_cast<uint32_t>(session.pristine.size() - LOAD_SLACK_BYTES));
    TOOL_ResetLookups();
    if (rebuilt == REBUILT_CHANGED) {
        PR_UseLines(lines);
        if (!lines.empty()) pr_lines.path = PR_LinesPathFor(dbg.program_path);
        DBG_ResetShown();
        // Breakpoints whose condition or log message was refused stay refused.
        std::map<int, std::string> refused;
        for (const DBG_Breakpoint& b : dbg.breakpoints)
            if (b.kind == BREAK_STATEMENTS && !b.enabled && b.statements.empty()) refused[b.number] = b.problem;
        std::vector<std::string> notes;
        DBG_PlaceAgain(old_statements, &notes);
        for (DBG_Breakpoint& b : dbg.breakpoints) {
            auto kept = refused.find(b.number);
            if (kept != refused.end()) {
                b.statements.clear();
                b.problem = kept->second;
            }
        }
        for (const std::string& note : notes) Console(note);
        for (const DBG_Breakpoint& b : dbg.breakpoints) {
            if (b.kind != BREAK_STATEMENTS) continue;
            std::string path = !b.by_function ? b.source : b.statements.empty() || !b.line ? "" : SourcePath(PR_StatementFile(b.statements[0]));
            json out = BreakpointJson(b, path);
            if (!b.enabled && b.problem.empty()) {
                out["verified"] = false;
                out["message"] = "disabled: the rebuilt program has other statements";
            }
            Event("breakpoint", {{"reason", "changed"}, {"breakpoint", out}});
        }
    }
    if (!io->set_stdin(session.input, &error)) Console("restart: 'stdin': " + error);
    DBG_RecordNewRun();  // with a record, the new run's starts at its first statement
    session.start_function = HOST_StartLoadedProgram();
    dbg.start_function = session.start_function;
    dbg.started = true;
    dbg.ended = dbg.failed = false;
    dbg.selected = 0;
    dbg.step = DBG_Step{};
    ClearContainers();
    session.stopped = false;
    session.pause_requested = false;
    session.has_return = false;
    session.exception_id.clear();
    session.exception_text.clear();
    session.entry_pending = session.stop_on_entry;
    for (DBG_Breakpoint& b : dbg.breakpoints) b.hits = 0;  // each run counts its own hits
    DBG_RefreshWatches();
    DBG_NoteBreakpoints();
    io->running(true);
}

}  // namespace

// The messages that came while the program runs; a pause stops it here.
void DAP_ServePending() {
    while (io->pending() && !session.stopped) {
        Action a = Handle(io->next());
        (void)a;  // nothing resumes a running program
    }
    if (session.pause_requested && !session.stopped && Running()) Stop("pause");
}

// Requests until configurationDone after a launch; then the program runs.
void DAP_RunSession(const DAP_Transport& transport) {
    io = &transport;
    PR_AddHook(OnHook, PR_HOOK_FATAL);
    while (Handle(io->next()) != ACTION_START) {
    }
    dbg.started = true;
    session.entry_pending = session.stop_on_entry;
    io->running(true);
    bool resume = false;
    for (;;) {
        try {
            if (resume) {
                resume = false;
                dbg.failed = false;
                session.exception_id.clear();
                DBG_RecordResume();
            } else {
                PR_ExecuteProgram(session.start_function);
            }
            if (DBG_RecordRunEnded()) {  // a reverse command goes on from a saved state
                resume = true;
                continue;
            }
            Ended(0);
        } catch (const DBG_Rewind&) {
            // Back from a stop: the program goes on from a saved state.
            ClearContainers();
            session.stopped = session.statement_stop = false;
            io->running(true);
            resume = true;
        } catch (const Restart&) {
            resume = false;
            RunAgain();
        }
    }
}

void DAP_ResetSession() {
    session = Session{};
    ClearContainers();
    dbg = DBG_State{};
    DBG_ResetRecord();
}
