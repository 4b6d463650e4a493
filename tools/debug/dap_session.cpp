// tools/debug/dap_session.cpp: the debug session of progstool debug --dap:
// requests, breakpoints, steps and stops, frames, variables and evaluate.
//
// The program runs inside PR_ExecuteProgram on this thread. The statement
// hook sees every statement; it handles the messages that came while the
// program runs, and stops at breakpoints, steps and pauses by handling
// messages until one resumes the program. Run-time and fatal errors stop in
// their own hooks before the process ends.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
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
#include "tools/debug/line_reports.h"

using nlohmann::json;

namespace {

const DAP_Transport* io;

// --- session state -------------------------------------------------------------

enum Action { ACTION_NONE, ACTION_RESUME, ACTION_START };

enum StepMode { STEP_NONE, STEP_IN, STEP_OVER, STEP_OUT, STEP_INSTRUCTION, STEP_INSTRUCTION_OVER };

struct Breakpoint {
    int id = 0;
    bool verified = false;
    std::string message;              // why it is not verified
    int32_t line = 0;                 // the line it was moved to
    std::string path;                 // its source as the client named it
    std::string function;             // a function breakpoint: the name
    std::vector<int32_t> statements;  // where it stops
    std::string condition, hit_condition, log_message;
    int hits = 0;                     // times the condition held
};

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
    int64_t launch_seq = 0;
    int32_t start_function = 0;
    int next_breakpoint_id = 1;
    int stops = 0;                    // stops so far
    std::map<std::string, std::vector<Breakpoint>> line_breakpoints;  // by source path
    std::vector<Breakpoint> function_breakpoints;
    std::vector<uint8_t> breaks_at;   // by statement: some breakpoint is there
    std::string exception_id, exception_text;  // the error stopped at
    // Step in progress.
    StepMode step = STEP_NONE;
    int32_t step_depth = 0, step_line = 0, step_statement = 0;
    const FunctionRecord* step_function = nullptr;
} session;

// What a variablesReference stands for, until the program goes on.
enum ContainerKind { C_LOCALS, C_GLOBALS, C_ENTITIES, C_ENTITY, C_VECTOR };
struct Container {
    ContainerKind kind;
    int frame;        // C_LOCALS, C_VECTOR: the frame that sees the words
    int32_t entity;   // C_ENTITY
    DBG_Place place;  // C_VECTOR
};
std::vector<Container> containers;

const char* const type_names[] = {"void", "string", "float", "vector", "entity", "field", "function", "pointer"};

// The name of value type [type].
const char* TypeName(unsigned type) { return type < PR_TYPE_COUNT ? type_names[type] : "unknown"; }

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
    bool has_full = false;  // [full] is the value as the expression language gave it
    DBG_Value full;
};

// The words of [place] as frame [frame] sees them.
bool ReadAt(const DBG_Place& place, int frame, std::vector<uint32_t>* words) {
    dbg.selected = frame;
    bool ok = DBG_ReadPlace(place, words);
    dbg.selected = 0;
    return ok;
}

// --- expressions -------------------------------------------------------------------
// The debugger's expression language (debug_expr.h), evaluated through a frame.

// The value stored at [place] as frame [frame] sees it; false with [error].
bool Load(const DBG_Place& place, int frame, Value* out, std::string* error) {
    if (!place.ok) {
        *error = place.error;
        return false;
    }
    std::vector<uint32_t> words;
    if (!ReadAt(place, frame, &words)) {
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
    dbg.selected = frame;
    bool ok = DBG_EvaluateText(text, &v, error);
    dbg.selected = 0;
    if (!ok) return false;
    *out = Value{};
    out->type = v.type;
    for (int i = 0; i < 3; i++) out->words[i] = v.words[i];
    out->has_place = v.place.ok;
    out->place = v.place;
    out->full = v;
    out->has_full = true;
    return true;
}

// Checks the syntax of [text]; false with [error].
bool CheckSyntax(const std::string& text, std::string* error) {
    DBG_Expression e;
    return DBG_ParseExpression(text, &e, error);
}

// The text of a value, as the debugger shows it.
std::string ValueText(const Value& v) {
    if (v.has_full) return DBG_ValueString(v.full);
    PR_Word w[3];
    for (int i = 0; i < 3; i++) w[i].u = v.words[i];
    return TOOL_DebugValueText(v.type, w, v.type == TYPE_VECTOR ? 3 : 1);
}

// --- variables ------------------------------------------------------------------------

// The reference of [c]: the one it already has, so that asking again and
// again while stopped does not grow the table.
int NewContainer(const Container& c) {
    for (size_t i = 0; i < containers.size(); i++) {
        const Container& o = containers[i];
        if (o.kind == c.kind && o.frame == c.frame && o.entity == c.entity && o.place.at == c.place.at &&
            o.place.in_pool == c.place.in_pool)
            return static_cast<int>(i + 1);
    }
    containers.push_back(c);
    return static_cast<int>(containers.size());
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
bool IsImmediate(const Definition& d) { return strcmp(Text(d.name), "IMMEDIATE") == 0; }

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

// The variables of container [c]: a frame's locals, the globals, the entities, an entity's fields, a vector's components.
json Variables(const Container& c) {
    json list = json::array();
    std::vector<DBG_Frame> frames = DBG_Frames();
    switch (c.kind) {
    case C_LOCALS: {
        if (c.frame >= static_cast<int>(frames.size())) break;
        for (const Definition* d : LocalsOf(frames[c.frame].function))
            list.push_back(Variable(Text(d->name), GlobalPlace(Text(d->name), d->offset, d->type & DEF_TYPE_MASK), c.frame, Text(d->name)));
        break;
    }
    case C_GLOBALS: {
        std::set<std::string> names;
        for (int32_t i = 0; i < progs.header->globaldef_count; i++) {
            const Definition& d = progs.pr_globaldefs[i];
            unsigned type = d.type & DEF_TYPE_MASK;
            if (IsImmediate(d) || !Text(d.name)[0] || type == TYPE_FUNCTION || TOOL_InAnyFrame(d.offset)) continue;
            if (!names.insert(Text(d.name)).second) continue;
            list.push_back(Variable(Text(d.name), GlobalPlace(Text(d.name), d.offset, type), 0, "#" + std::to_string(d.offset)));
        }
        break;
    }
    case C_ENTITIES: {
        int32_t count = std::min(num_edicts, edict_pool_records);
        for (int32_t n = 0; n < count; n++) {
            const Edict* e = reinterpret_cast<const Edict*>(edict_pool + static_cast<int64_t>(n) * progs.edict_size);
            if (e->free) continue;
            std::string value = "entity " + std::to_string(n);
            if (progs.header->entity_field_words >= 1 && ED_Fields(e)[0].i != 0) {
                const char* name = PR_StringText(ED_Fields(e)[0].i);
                if (name) value += " (" + std::string(name) + ")";
            }
            list.push_back({{"name", "entity " + std::to_string(n)},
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
            list.push_back(Variable(Text(d.name), p, 0, std::to_string(c.entity) + "." + Text(d.name)));
        }
        break;
    }
    case C_VECTOR:
        for (int i = 0; i < 3; i++) {
            DBG_Place p = Component(c.place, i);
            list.push_back(Variable(std::string(1, "xyz"[i]), p, c.frame, c.place.name.empty() ? "" : p.name));
        }
        break;
    }
    return list;
}

// Words for [text] as a value of [type]: a float, 'X Y Z', or an entity number.
bool ParseValue(const std::string& raw, unsigned type, std::vector<uint32_t>* words, std::string* error) {
    std::string text = raw;
    while (!text.empty() && isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    while (!text.empty() && isspace(static_cast<unsigned char>(text.front()))) text.erase(0, 1);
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

// Writes [words] at [place] as frame [frame] sees it; false with [error].
bool WritePlace(const DBG_Place& place, int frame, const std::vector<uint32_t>& words, std::string* error) {
    if (place.in_pool) {
        if (place.at < 0 || static_cast<int64_t>(place.at) + 4 * static_cast<int64_t>(words.size()) > progs.edict_area_bytes) {
            *error = "'" + place.name + "' lies outside its store";
            return false;
        }
        memcpy(edict_pool + place.at, words.data(), 4 * words.size());
        return true;
    }
    // The global store, through the frame's view: a word that a newer
    // activation saved is written where it was saved.
    if (place.at < 0 || place.at + static_cast<int64_t>(words.size()) > progs.header->global_count) {
        *error = "'" + place.name + "' lies outside the global store";
        return false;
    }
    for (size_t i = 0; i < words.size(); i++) {
        int32_t w = place.at + static_cast<int32_t>(i);
        PR_Word* saved = PR_SavedWord(frame, w);
        (saved ? saved : progs.globals + w)->u = words[i];
    }
    return true;
}

// --- breakpoints -------------------------------------------------------------------------

// Source names [a] and [b] are the same file, or have the same last part.
bool SameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    auto base = [](const std::string& p) {
        size_t k = p.find_last_of('/');
        return k == std::string::npos ? p : p.substr(k + 1);
    };
    return base(a) == base(b);
}

// Resolves a line breakpoint: the statements that begin the first line at
// or after its line with code, in the file; unverified with the reason.
void ResolveLine(Breakpoint* bp, int64_t line) {
    bp->statements.clear();
    bp->verified = false;
    if (!progs.header) {
        bp->message = "the program is not loaded yet";
        return;
    }
    if (pr_lines.line.empty()) {
        bp->message = "the program has no line table: set a function breakpoint";
        return;
    }
    int32_t best = 0;
    const int32_t count = progs.header->statement_count;
    for (int32_t s = 0; s < count; s++) {
        int32_t l = PR_StatementLine(s);
        if (l >= line && (best == 0 || l < best) && PR_StatementFunction(s) && SameFile(PR_StatementFile(s), bp->path)) best = l;
    }
    if (best == 0) {
        bp->message = "no code at or after line " + std::to_string(line) + " in " + bp->path;
        return;
    }
    for (int32_t s = 0; s < count; s++) {
        if (PR_StatementLine(s) != best || PR_StatementFunction(s) == 0 || !SameFile(PR_StatementFile(s), bp->path)) continue;
        if (s > 0 && PR_StatementLine(s - 1) == best && PR_StatementFunction(s - 1) == PR_StatementFunction(s)) continue;
        bp->statements.push_back(s);
    }
    bp->line = best;
    bp->verified = true;
    bp->message.clear();
}

// Checks the condition, hit condition and log message of [bp]; a bad one
// leaves it unverified with the reason.
void CheckExtras(Breakpoint* bp) {
    std::string error;
    if (!bp->condition.empty() && !CheckSyntax(bp->condition, &error)) {
        bp->verified = false;
        bp->message = "condition: " + error;
    }
    if (!bp->hit_condition.empty()) {
        std::string h = bp->hit_condition;
        size_t k = 0;
        while (k < h.size() && strchr("=!<>% \t", h[k])) k++;
        std::string op = h.substr(0, k), number = h.substr(k);
        op.erase(std::remove_if(op.begin(), op.end(), [](char c) { return c == ' ' || c == '\t'; }), op.end());
        static const std::set<std::string> ops = {"", "==", "!=", "<", "<=", ">", ">=", "%"};
        if (!ops.count(op) || number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos ||
            (op == "%" && std::stol(number) == 0)) {
            bp->verified = false;
            bp->message = "hit condition '" + h + "': expected a count, optionally after ==, !=, <, <=, >, >= or %";
        }
    }
    size_t open = 0;
    while ((open = bp->log_message.find('{', open)) != std::string::npos) {
        size_t close = bp->log_message.find('}', open);
        if (close == std::string::npos) {
            bp->verified = false;
            bp->message = "log message: '{' without '}'";
            break;
        }
        if (!CheckSyntax(bp->log_message.substr(open + 1, close - open - 1), &error)) {
            bp->verified = false;
            bp->message = "log message: " + error;
            break;
        }
        open = close + 1;
    }
    if (!bp->verified) bp->statements.clear();
}

// Whether hit number [hits] passes the hit condition [h] (checked before):
// a bare count N stops at the Nth hit and every one after.
bool HitPasses(const std::string& h, int hits) {
    if (h.empty()) return true;
    size_t k = 0;
    while (k < h.size() && strchr("=!<>% \t", h[k])) k++;
    std::string op = h.substr(0, k);
    op.erase(std::remove_if(op.begin(), op.end(), [](char c) { return c == ' ' || c == '\t'; }), op.end());
    long n = std::stol(h.substr(k));
    if (op == "==") return hits == n;
    if (op == "!=") return hits != n;
    if (op == "<") return hits < n;
    if (op == "<=") return hits <= n;
    if (op == ">") return hits > n;
    if (op == "%") return hits % n == 0;
    return hits >= n;
}

// The breakpoint as the client sees it.
json BreakpointJson(const Breakpoint& bp, const std::string& source_path) {
    json b = {{"id", bp.id}, {"verified", bp.verified}};
    if (!bp.message.empty()) b["message"] = bp.message;
    if (bp.verified && bp.line) b["line"] = ToClientLine(bp.line);
    if (!source_path.empty()) b["source"] = {{"path", source_path}};
    return b;
}

// Rebuilds the statement flags that the hook tests.
void NoteBreakpoints() {
    session.breaks_at.assign(progs.header ? progs.header->statement_count : 0, 0);
    auto mark = [](const Breakpoint& bp) {
        for (int32_t s : bp.statements)
            if (s >= 0 && static_cast<size_t>(s) < session.breaks_at.size()) session.breaks_at[s] = 1;
    };
    for (auto& [path, list] : session.line_breakpoints)
        for (const Breakpoint& bp : list) mark(bp);
    for (const Breakpoint& bp : session.function_breakpoints) mark(bp);
}

// The text of log message [text] with each {EXPR} replaced by its value.
std::string LogText(const std::string& text) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t open = text.find('{', at);
        if (open == std::string::npos) {
            out += text.substr(at);
            break;
        }
        out += text.substr(at, open - at);
        size_t close = text.find('}', open);
        if (close == std::string::npos) {
            out += text.substr(open);
            break;
        }
        Value v;
        std::string error;
        out += Evaluate(text.substr(open + 1, close - open - 1), 0, &v, &error) ? ValueText(v) : "<" + error + ">";
        at = close + 1;
    }
    return out;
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
    for (int64_t k = std::max<int64_t>(start, 0); k < static_cast<int64_t>(frames.size()); k++) {
        if (levels > 0 && k >= start + levels) break;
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
    containers.clear();
    session.stopped = false;
    io->running(true);
}

// Stops at the statement the hook saw last: the stopped event, then requests.
void Stop(const std::string& reason, const std::string& description = "", const std::vector<int>& ids = {}) {
    session.stops++;
    session.step = STEP_NONE;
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

// A step of [mode] from the newest frame.
void BeginStep(StepMode mode) {
    std::vector<DBG_Frame> frames = DBG_Frames();
    session.step = mode;
    session.step_depth = PR_CallDepth();
    session.step_statement = frames.empty() ? 0 : frames[0].statement;
    session.step_line = PR_StatementLine(session.step_statement);
    session.step_function = frames.empty() ? nullptr : frames[0].function;
}

// Whether the step in progress ends at statement [s].
bool StepEnds(int32_t s) {
    const int32_t depth = PR_CallDepth();
    const int32_t line = PR_StatementLine(s);
    switch (session.step) {
    case STEP_NONE: return false;
    case STEP_INSTRUCTION: return true;
    case STEP_INSTRUCTION_OVER: return depth <= session.step_depth;
    case STEP_OUT: return depth < session.step_depth;
    case STEP_IN:
    case STEP_OVER: break;
    }
    if (depth > session.step_depth) return session.step == STEP_IN;
    if (depth < session.step_depth) {
        // Back in a caller in the middle of its line: go on to its next line.
        session.step_depth = depth;
        session.step_function = current_function;
        session.step_statement = depth >= 0 && depth < MAX_CALL_DEPTH ? TOOL_FrameStatement(depth) : s;
        session.step_line = PR_StatementLine(session.step_statement);
        if (session.step_line == 0 || line == 0) return true;
        return line != session.step_line;
    }
    if (session.step_line == 0 || line == 0 || current_function != session.step_function) return true;
    if (line != session.step_line) return true;
    // The same line entered again from its start: a new pass of a loop.
    return s <= session.step_statement &&
           (s == 0 || PR_StatementLine(s - 1) != line || PR_StatementFunction(s - 1) != PR_StatementFunction(s));
}

// Tests the breakpoints at [s]: conditions, hit counts and log points.
// Fills [ids] with the ones that stop; [function] says whether one of them
// is a function breakpoint.
void TestBreakpoints(int32_t s, std::vector<int>* ids, bool* function) {
    auto test = [&](Breakpoint& bp, bool is_function) {
        if (std::find(bp.statements.begin(), bp.statements.end(), s) == bp.statements.end()) return;
        if (!bp.condition.empty()) {
            Value v;
            std::string error;
            if (!Evaluate(bp.condition, 0, &v, &error)) {
                // A condition that cannot be read stops, saying why.
                Console("breakpoint " + std::to_string(bp.id) + ": condition '" + bp.condition + "': " + error);
            } else if (!DBG_ValueTrue(v.full)) {
                return;
            }
        }
        bp.hits++;
        if (!HitPasses(bp.hit_condition, bp.hits)) return;
        if (!bp.log_message.empty()) {
            io->flush_output();
            Event("output", {{"category", "console"}, {"output", LogText(bp.log_message) + "\n"}});
            return;
        }
        ids->push_back(bp.id);
        if (is_function) *function = true;
    };
    for (auto& [path, list] : session.line_breakpoints)
        for (Breakpoint& bp : list) test(bp, false);
    for (Breakpoint& bp : session.function_breakpoints) test(bp, true);
}

// The statement hook.
void OnStatement(int32_t s) {
    dbg.stop_statement = s;
    if (dbg.failed) return;
    if (io->pending()) {
        int stops = session.stops;
        DAP_ServePending();
        if (session.stops != stops) return;  // paused here
    }
    if (session.entry_pending) {
        session.entry_pending = false;
        Stop("entry");
        return;
    }
    if (session.no_debug) return;
    std::vector<int> ids;
    bool function = false;
    if (static_cast<size_t>(s) < session.breaks_at.size() && session.breaks_at[s]) TestBreakpoints(s, &ids, &function);
    if (!ids.empty()) {
        Stop(function ? "function breakpoint" : "breakpoint", "", ids);
        return;
    }
    if (StepEnds(s)) Stop("step");
}

// The run-time error hook: its report is printed; stop before the process ends.
void OnRuntimeError(const char* message) {
    if (!dbg.started || dbg.failed) return;
    dbg.failed = true;
    int32_t s = PR_CurrentStatement();
    if (s >= 0 && s < progs.header->statement_count) dbg.stop_statement = s;
    session.exception_id = "runtime";
    session.exception_text = message;
    if (session.stop_on_runtime && !session.no_debug) Stop("exception", message);
}

// The last line of [text] that holds something.
std::string LastLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    size_t nl = text.find_last_of('\n');
    return nl == std::string::npos ? text : text.substr(nl + 1);
}

// The report of a fatal error at the end of the output [text]: its
// "Error:" line, from the "======" line of a builtin's report when one is
// among the ten lines before it, blank lines left out.
std::string FatalReport(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        if (!line.empty()) lines.push_back(line);
        at = nl == std::string::npos ? text.size() : nl + 1;
    }
    size_t end = lines.size();
    while (end > 0 && lines[end - 1].rfind("Error:", 0) != 0) end--;
    if (end == 0) return LastLine(text);
    size_t begin = end - 1;
    for (size_t k = end - 1; k > 0 && end - k <= 10; k--)
        if (lines[k - 1].rfind("======", 0) == 0) {
            begin = k - 1;
            break;
        }
    std::string report;
    for (size_t k = begin; k < end; k++) report += (k > begin ? "\n" : "") + lines[k];
    return report;
}

// The fatal exit hook: after a run-time error, or an error of its own.
void OnFatalError() {
    if (session.loading) {
        session.loading = false;
        io->flush_output();
        Refuse(session.launch_seq, "launch", "cannot load the program: " + LastLine(io->last_output()));
        Event("terminated");
        while (true) Handle(io->next());
    }
    if (!dbg.started || dbg.ended) return;
    if (!dbg.failed) {
        dbg.failed = true;
        if (!pr_lines.line.empty()) TOOL_PrintFatalPlace();  // as run --lines shows it
        session.exception_id = "fatal";
        io->flush_output();
        session.exception_text = FatalReport(io->last_output());
        if (session.stop_on_fatal && !session.no_debug && !DBG_Frames().empty()) Stop("exception", session.exception_text);
    }
    Ended(1);
}

// --- requests ------------------------------------------------------------------------------

json Capabilities() {
    return {
        {"supportsConfigurationDoneRequest", true},
        {"supportsConditionalBreakpoints", true},
        {"supportsHitConditionalBreakpoints", true},
        {"supportsLogPoints", true},
        {"supportsFunctionBreakpoints", true},
        {"supportsEvaluateForHovers", true},
        {"supportsSetVariable", true},
        {"supportsSteppingGranularity", true},
        {"supportsExceptionInfoRequest", true},
        {"supportsTerminateRequest", true},
        {"supportTerminateDebuggee", true},
        {"exceptionBreakpointFilters",
         json::array({{{"filter", "runtime"}, {"label", "Run-time errors"}, {"default", true},
                       {"description", "Stop where the program makes a run-time error, before it ends"}},
                      {{"filter", "fatal"}, {"label", "Fatal errors"}, {"default", true},
                       {"description", "Stop at a fatal error of a builtin, before the program ends"}}})},
    };
}

// True while the program has started and not ended.
bool Running() { return dbg.started && !dbg.ended; }

std::string ResolveFunction(Breakpoint* bp);

// launch: loads the program, sets its arguments, folders and input.
void Launch(int64_t seq, Args& a) {
    std::string program, cwd, source_dir, input;
    const json* args = nullptr;
    bool stop_on_entry = false, no_debug = false;
    if (!a.String("program", &program, true) || !a.String("cwd", &cwd, false) || !a.String("sourceDir", &source_dir, false) ||
        !a.String("stdin", &input, false) || !a.Array("args", &args) || !a.Bool("stopOnEntry", &stop_on_entry) ||
        !a.Bool("noDebug", &no_debug))
        return Refuse(seq, "launch", a.why);
    if (session.launched) return Refuse(seq, "launch", "launch: a program is launched already");
    std::vector<std::string> words;
    size_t total = 0;
    if (args)
        for (const json& w : *args) {
            if (!w.is_string()) return Refuse(seq, "launch", "launch: 'args' must be an array of strings");
            words.push_back(w.get<std::string>());
            total += words.back().size() + 1;
        }
    if (total > ARGUMENT_TEXT_SIZE - 1)
        return Refuse(seq, "launch", "launch: the arguments do not fit in " + std::to_string(ARGUMENT_TEXT_SIZE - 1) + " characters");
    if (!cwd.empty() && chdir(cwd.c_str()) != 0)
        return Refuse(seq, "launch", "launch: cannot change to the folder '" + cwd + "': " + strerror(errno));
    std::string error;
    if (!io->set_stdin(input, &error)) return Refuse(seq, "launch", "launch: 'stdin': " + error);
    program = Absolute(program);
    session.launch_seq = seq;
    session.loading = true;
    if (!io->load(program, &error)) {
        session.loading = false;
        return Refuse(seq, "launch", "launch: " + error);
    }
    session.loading = false;
    host_fatal_hook = OnFatalError;  // the line reports' set-up in the load has its own
    session.launched = true;
    session.stop_on_entry = stop_on_entry;
    session.no_debug = no_debug;
    dbg.program_dir = program.substr(0, program.find_last_of('/'));
    if (dbg.program_dir.empty()) dbg.program_dir = "/";
    if (!source_dir.empty()) dbg.source_dir = Absolute(source_dir);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    HOST_BuildArgumentText(static_cast<int>(argv.size()), argv.data());
    session.start_function = HOST_StartLoadedProgram();
    pr_hooks.statement = OnStatement;
    pr_hooks.runtime_error = OnRuntimeError;
    // Breakpoints set before the program was there: resolved now, the client told.
    for (auto& [path, list] : session.line_breakpoints)
        for (Breakpoint& bp : list) {
            ResolveLine(&bp, bp.line);
            CheckExtras(&bp);
            Event("breakpoint", {{"reason", "changed"}, {"breakpoint", BreakpointJson(bp, path)}});
        }
    for (Breakpoint& bp : session.function_breakpoints) {
        std::string path = ResolveFunction(&bp);
        Event("breakpoint", {{"reason", "changed"}, {"breakpoint", BreakpointJson(bp, path)}});
    }
    NoteBreakpoints();
    Respond(seq, "launch");
    Event("initialized");
}

// setBreakpoints: the breakpoints of one source replace those it had.
void SetBreakpoints(int64_t seq, Args& a) {
    const json* source = a.Get("source");
    if (!source || !source->is_object()) return Refuse(seq, "setBreakpoints", "setBreakpoints: 'source' must be an object");
    Args s{*source, "setBreakpoints", ""};
    std::string path;
    if (!s.String("path", &path, true)) return Refuse(seq, "setBreakpoints", "setBreakpoints: 'source.path' must be a string");
    const json* list = nullptr;
    if (!a.Array("breakpoints", &list)) return Refuse(seq, "setBreakpoints", a.why);
    const json* lines = nullptr;
    if (!list && !a.Array("lines", &lines)) return Refuse(seq, "setBreakpoints", a.why);
    std::vector<Breakpoint> made;
    json out = json::array();
    size_t count = list ? list->size() : lines ? lines->size() : 0;
    if (count > 10000) return Refuse(seq, "setBreakpoints", "setBreakpoints: more than 10000 breakpoints in one source");
    if (count > 0 && !session.line_breakpoints.count(path) && session.line_breakpoints.size() >= 10000)
        return Refuse(seq, "setBreakpoints", "setBreakpoints: breakpoints in more than 10000 sources");
    for (size_t i = 0; i < count; i++) {
        Breakpoint bp;
        int64_t line = 0;
        if (list) {
            const json& item = (*list)[i];
            Args b{item, "setBreakpoints", ""};
            if (!item.is_object() || !b.Int("line", &line, true) || !b.String("condition", &bp.condition, false) ||
                !b.String("hitCondition", &bp.hit_condition, false) || !b.String("logMessage", &bp.log_message, false))
                return Refuse(seq, "setBreakpoints", b.why.empty() ? "setBreakpoints: each breakpoint must be an object" : b.why);
        } else {
            if (!(*lines)[i].is_number_integer()) return Refuse(seq, "setBreakpoints", "setBreakpoints: 'lines' must hold integers");
            line = (*lines)[i].get<int64_t>();
        }
        line = FromClientLine(line);
        bp.id = session.next_breakpoint_id++;
        bp.path = path;
        if (line < 1 || line > 0x7FFFFFFF) {
            bp.message = "no line " + std::to_string(line);
        } else {
            bp.line = static_cast<int32_t>(line);
            ResolveLine(&bp, line);
            if (!bp.verified && !session.launched) bp.line = static_cast<int32_t>(line);  // resolved again at launch
        }
        CheckExtras(&bp);
        // Hit counts go on for a breakpoint that stays where it was.
        auto old = session.line_breakpoints.find(path);
        if (old != session.line_breakpoints.end())
            for (const Breakpoint& o : old->second)
                if (o.line == bp.line && o.condition == bp.condition && o.hit_condition == bp.hit_condition) bp.hits = o.hits;
        out.push_back(BreakpointJson(bp, path));
        made.push_back(bp);
    }
    if (made.empty()) session.line_breakpoints.erase(path);
    else session.line_breakpoints[path] = made;
    NoteBreakpoints();
    Respond(seq, "setBreakpoints", {{"breakpoints", out}});
}

// Resolves a function breakpoint to the function's first statement;
// unverified with the reason. Returns the path of its source, "" when unknown.
std::string ResolveFunction(Breakpoint* bp) {
    bp->statements.clear();
    bp->verified = false;
    bp->line = 0;
    FunctionRecord* f = progs.header ? PR_FunctionByName(bp->function.c_str()) : nullptr;
    const int32_t entry = f ? f->entry_statement : 0;  // a copy: the record is packed
    if (!progs.header) bp->message = "the program is not loaded yet";
    else if (!f) bp->message = "no function called '" + bp->function + "'";
    else if (entry < 0) bp->message = bp->function + " is builtin " + std::to_string(-entry) + ": it runs no statements to stop at";
    else {
        bp->message.clear();
        bp->statements.push_back(entry);
        bp->verified = true;
        bp->line = PR_StatementLine(entry);
    }
    CheckExtras(bp);
    return bp->verified && bp->line ? SourcePath(PR_StatementFile(entry)) : "";
}

// setFunctionBreakpoints: the function breakpoints replace those there were.
void SetFunctionBreakpoints(int64_t seq, Args& a) {
    const json* list = nullptr;
    if (!a.Array("breakpoints", &list) || !list) return Refuse(seq, "setFunctionBreakpoints", a.why.empty() ? "setFunctionBreakpoints: 'breakpoints' must be given" : a.why);
    if (list->size() > 10000) return Refuse(seq, "setFunctionBreakpoints", "setFunctionBreakpoints: more than 10000 breakpoints");
    std::vector<Breakpoint> made;
    json out = json::array();
    for (const json& item : *list) {
        Breakpoint bp;
        Args b{item, "setFunctionBreakpoints", ""};
        if (!item.is_object() || !b.String("name", &bp.function, true) || !b.String("condition", &bp.condition, false) ||
            !b.String("hitCondition", &bp.hit_condition, false))
            return Refuse(seq, "setFunctionBreakpoints", b.why.empty() ? "setFunctionBreakpoints: each breakpoint must be an object" : b.why);
        bp.id = session.next_breakpoint_id++;
        std::string path = ResolveFunction(&bp);
        out.push_back(BreakpointJson(bp, path));
        made.push_back(bp);
    }
    session.function_breakpoints = made;
    NoteBreakpoints();
    Respond(seq, "setFunctionBreakpoints", {{"breakpoints", out}});
}

// setExceptionBreakpoints: which errors stop the program (runtime, fatal).
void SetExceptionBreakpoints(int64_t seq, Args& a) {
    const json* filters = nullptr;
    if (!a.Array("filters", &filters) || !filters) return Refuse(seq, "setExceptionBreakpoints", a.why.empty() ? "setExceptionBreakpoints: 'filters' must be given" : a.why);
    bool runtime = false, fatal = false;
    json out = json::array();
    for (const json& f : *filters) {
        if (!f.is_string()) return Refuse(seq, "setExceptionBreakpoints", "setExceptionBreakpoints: 'filters' must hold texts");
        std::string name = f.get<std::string>();
        if (name == "runtime") runtime = true;
        else if (name == "fatal") fatal = true;
        else return Refuse(seq, "setExceptionBreakpoints", "setExceptionBreakpoints: no filter '" + name + "' (runtime, fatal)");
        out.push_back({{"verified", true}});
    }
    session.stop_on_runtime = runtime;
    session.stop_on_fatal = fatal;
    Respond(seq, "setExceptionBreakpoints", {{"breakpoints", out}});
}

// The frame index of frameId [id] (1 for the newest); -1 when there is none.
int FrameIndex(int64_t id) {
    int64_t frames = static_cast<int64_t>(DBG_Frames().size());
    return id >= 1 && id <= frames ? static_cast<int>(id - 1) : -1;
}

// Carries out request [command] with its arguments [a]; what the program is to do next.
Action Dispatch(int64_t seq, const std::string& command, Args& a) {
    const bool stopped = session.stopped;
    if (command == "initialize") {
        std::string adapter;
        bool from_1 = true;
        if (!a.Bool("linesStartAt1", &from_1) || !a.String("adapterID", &adapter, false)) {
            Refuse(seq, command, a.why);
            return ACTION_NONE;
        }
        session.lines_from_1 = from_1;
        session.initialized = true;
        Respond(seq, command, Capabilities());
        return ACTION_NONE;
    }
    if (command == "launch") {
        Launch(seq, a);
        return ACTION_NONE;
    }
    if (command == "attach") {
        Refuse(seq, command, "attach: progstool debug only launches programs");
        return ACTION_NONE;
    }
    if (command == "configurationDone") {
        if (!session.launched) {
            Refuse(seq, command, "configurationDone: no program is launched");
            return ACTION_NONE;
        }
        Respond(seq, command);
        if (session.configured) return ACTION_NONE;
        session.configured = true;
        return ACTION_START;
    }
    if (command == "disconnect" || command == "terminate") {
        Respond(seq, command);
        io->flush_output();
        if (command == "terminate") {
            if (dbg.ended) return ACTION_NONE;
            // The program goes no further; the client disconnects after the event.
            dbg.ended = true;
            io->running(false);
            Event("terminated");
            while (true) Handle(io->next());
        }
        io->end(0);
        abort();  // end does not return
    }
    if (command == "setBreakpoints") SetBreakpoints(seq, a);
    else if (command == "setFunctionBreakpoints") SetFunctionBreakpoints(seq, a);
    else if (command == "setExceptionBreakpoints") SetExceptionBreakpoints(seq, a);
    else if (command == "threads") Respond(seq, command, {{"threads", json::array({{{"id", 1}, {"name", "main"}}})}});
    else if (command == "pause") {
        if (Running() && !stopped) session.pause_requested = true;
        Respond(seq, command);
    } else if (command == "continue" || command == "next" || command == "stepIn" || command == "stepOut") {
        std::string granularity;
        int64_t thread = 1;
        if (!a.Int("threadId", &thread, false) || !a.String("granularity", &granularity, false)) {
            Refuse(seq, command, a.why);
            return ACTION_NONE;
        }
        if (!stopped) {
            Refuse(seq, command, command + ": the program is not stopped");
            return ACTION_NONE;
        }
        if (command == "continue") {
            session.step = STEP_NONE;
            Respond(seq, command, {{"allThreadsContinued", true}});
        } else {
            bool instruction = granularity == "instruction";
            if (dbg.failed) session.step = STEP_NONE;  // the program cannot go on: it ends
            else BeginStep(command == "stepOut" ? STEP_OUT : command == "stepIn" ? (instruction ? STEP_INSTRUCTION : STEP_IN)
                                                                                : (instruction ? STEP_INSTRUCTION_OVER : STEP_OVER));
            Respond(seq, command);
        }
        return ACTION_RESUME;
    } else if (command == "stackTrace" || command == "scopes" || command == "variables" || command == "evaluate" ||
               command == "setVariable" || command == "exceptionInfo") {
        if (command == "evaluate" && !stopped) {
            std::string expression;
            if (!a.String("expression", &expression, true)) Refuse(seq, command, a.why);
            else Refuse(seq, command, "evaluate: the program is not stopped");
            return ACTION_NONE;
        }
        if (!stopped) {
            Refuse(seq, command, command + ": the program is not stopped");
            return ACTION_NONE;
        }
        if (command == "stackTrace") {
            int64_t thread = 0, start = 0, levels = 0;
            if (!a.Int("threadId", &thread, true) || !a.Int("startFrame", &start, false) || !a.Int("levels", &levels, false)) Refuse(seq, command, a.why);
            else if (thread != 1) Refuse(seq, command, "stackTrace: no thread " + std::to_string(thread) + " (the program has thread 1)");
            else Respond(seq, command, StackTrace(start, levels));
        } else if (command == "scopes") {
            int64_t id = 0;
            int k;
            if (!a.Int("frameId", &id, true)) Refuse(seq, command, a.why);
            else if ((k = FrameIndex(id)) < 0) Refuse(seq, command, "scopes: no frame " + std::to_string(id));
            else {
                json scopes = json::array();
                scopes.push_back({{"name", "Locals"}, {"presentationHint", "locals"}, {"expensive", false},
                                  {"variablesReference", NewContainer({C_LOCALS, k, 0, {}})}});
                scopes.push_back({{"name", "Globals"}, {"expensive", false}, {"variablesReference", NewContainer({C_GLOBALS, 0, 0, {}})}});
                scopes.push_back({{"name", "Entities"}, {"expensive", false}, {"variablesReference", NewContainer({C_ENTITIES, 0, 0, {}})}});
                Respond(seq, command, {{"scopes", scopes}});
            }
        } else if (command == "variables") {
            int64_t ref = 0, start = 0, count = 0;
            if (!a.Int("variablesReference", &ref, true) || !a.Int("start", &start, false) || !a.Int("count", &count, false)) Refuse(seq, command, a.why);
            else if (ref < 1 || ref > static_cast<int64_t>(containers.size())) Refuse(seq, command, "variables: no variablesReference " + std::to_string(ref));
            else {
                json all = Variables(containers[ref - 1]);
                if (start > 0 || count > 0) {
                    json part = json::array();
                    for (int64_t i = std::max<int64_t>(start, 0); i < static_cast<int64_t>(all.size()) && (count <= 0 || i < start + count); i++)
                        part.push_back(all[i]);
                    all = part;
                }
                Respond(seq, command, {{"variables", all}});
            }
        } else if (command == "evaluate") {
            std::string expression, context;
            int64_t id = 1;
            int k = 0;
            if (!a.String("expression", &expression, true) || !a.Int("frameId", &id, false) || !a.String("context", &context, false))
                Refuse(seq, command, a.why);
            else if ((k = FrameIndex(id)) < 0 && !DBG_Frames().empty()) Refuse(seq, command, "evaluate: no frame " + std::to_string(id));
            else {
                Value v;
                std::string error;
                if (k < 0) k = 0;
                if (!Evaluate(expression, k, &v, &error)) Refuse(seq, command, error);
                else Respond(seq, command, {{"result", ValueText(v)}, {"type", TypeName(v.type)}, {"variablesReference", ReferenceFor(v, k)}});
            }
        } else if (command == "setVariable") {
            int64_t ref = 0;
            std::string name, value;
            if (!a.Int("variablesReference", &ref, true) || !a.String("name", &name, true) || !a.String("value", &value, true))
                Refuse(seq, command, a.why);
            else if (ref < 1 || ref > static_cast<int64_t>(containers.size())) Refuse(seq, command, "setVariable: no variablesReference " + std::to_string(ref));
            else {
                Container c = containers[ref - 1];
                // The variable's place within its container.
                DBG_Place place{};
                int frame = c.kind == C_LOCALS || c.kind == C_VECTOR ? c.frame : 0;
                std::string error;
                std::vector<DBG_Frame> frames = DBG_Frames();
                if (c.kind == C_LOCALS && c.frame < static_cast<int>(frames.size())) {
                    for (const Definition* d : LocalsOf(frames[c.frame].function))
                        if (name == Text(d->name)) place = GlobalPlace(name, d->offset, d->type & DEF_TYPE_MASK);
                } else if (c.kind == C_GLOBALS) {
                    for (int32_t i = 0; i < progs.header->globaldef_count && !place.ok; i++) {
                        const Definition& d = progs.pr_globaldefs[i];
                        if (name == Text(d.name) && !TOOL_InAnyFrame(d.offset) && !IsImmediate(d))
                            place = GlobalPlace(name, d.offset, d.type & DEF_TYPE_MASK);
                    }
                } else if (c.kind == C_ENTITY) {
                    place = FieldPlace(c.entity, name);
                    if (!place.ok) error = place.error;
                } else if (c.kind == C_VECTOR && name.size() == 1 && strchr("xyz", name[0])) {
                    place = Component(c.place, name[0] - 'x');
                }
                std::vector<uint32_t> words;
                if (!place.ok) Refuse(seq, command, "setVariable: " + (error.empty() ? "no variable '" + name + "' here" : error));
                else if (!ParseValue(value, place.type, &words, &error) || !WritePlace(place, frame, words, &error))
                    Refuse(seq, command, "setVariable: " + error);
                else {
                    Value v;
                    Load(place, frame, &v, &error);
                    std::vector<uint32_t> now(v.words, v.words + (place.type == TYPE_VECTOR ? 3 : 1));
                    Respond(seq, command, {{"value", DBG_ValueText(place, now)}, {"type", TypeName(place.type)},
                                           {"variablesReference", ReferenceFor(v, frame)}});
                }
            }
        } else if (command == "exceptionInfo") {
            if (session.exception_id.empty()) Refuse(seq, command, "exceptionInfo: the program is not stopped at an error");
            else Respond(seq, command, {{"exceptionId", session.exception_id}, {"description", session.exception_text}, {"breakMode", "always"}});
        }
    } else {
        Refuse(seq, command, "unknown request '" + command + "'");
    }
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
    host_fatal_hook = OnFatalError;
    while (Handle(io->next()) != ACTION_START) {
    }
    dbg.started = true;
    session.entry_pending = session.stop_on_entry;
    io->running(true);
    PR_ExecuteProgram(session.start_function);
    Ended(0);
}

void DAP_ResetSession() {
    session = Session{};
    containers.clear();
    dbg = DBG_State{};
}
