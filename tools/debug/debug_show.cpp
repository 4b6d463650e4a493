// tools/debug/debug_show.cpp: what the debugger shows of a stopped program:
// frames, values by name, source lines, and the info, list and backtrace commands.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "entity/edict.h"
#include "exec/exec.h"
#include "progs/pr_lines.h"
#include "progs/pr_strings.h"
#include "progs/progs.h"
#include "tools/debug/debug.h"
#include "tools/debug/debug_state.h"
#include "tools/value_texts.h"
#include "tools/tool_input.h"

namespace {

const char* Text(int32_t ref) { return progs.strings + ref; }

bool IsImmediate(const Definition& d) { return TOOL_IsConstantName(Text(d.name)); }

// True when word [w] lies in the frame of [f].
bool InFrame(const FunctionRecord* f, int64_t w) {
    return f && f->entry_statement >= 0 && w >= f->frame_start && w < static_cast<int64_t>(f->frame_start) + f->frame_words;
}

// True when word [w] lies in the frame of some compiled function.
bool InAnyFrame(int64_t w) { return TOOL_InAnyFrame(w); }

// The value of global word [w] as frame [k] sees it.
PR_Word WordSeenBy(int k, int32_t w) {
    const PR_Word* saved = PR_SavedWord(k, w);
    return saved ? *saved : progs.globals[w];
}

// Where frame [k]'s view of word [w] is kept, for set.
PR_Word* WordSlotFor(int k, int32_t w) {
    PR_Word* saved = PR_SavedWord(k, w);
    return saved ? saved : progs.globals + w;
}

// Frame [k] as the readers take it: 0 when it is no longer there.
int FrameOrNewest(int k) {
    if (k == 0) return 0;  // the common case, checked at every statement a watch is tested
    std::vector<DBG_Frame> frames = DBG_Frames();
    return k > 0 && k < static_cast<int>(frames.size()) ? k : 0;
}

// The function of frame [k], null when not stopped.
const FunctionRecord* FunctionOf(int k) {
    std::vector<DBG_Frame> frames = DBG_Frames();
    return k >= 0 && k < static_cast<int>(frames.size()) ? frames[k].function : nullptr;
}

// The global definition called [name]: a local of [f] first, then one
// outside every function's frame. With no frame selected ([f] null) a local
// of any function will do; with one, the locals of other functions are not
// in reach, and [elsewhere] names a function that has one.
const Definition* FindGlobal(const std::string& name, const FunctionRecord* f, std::string* elsewhere = nullptr) {
    const Definition* outside = nullptr;
    const Definition* any = nullptr;
    for (int32_t i = 0; i < progs.header->globaldef_count; i++) {
        const Definition& d = progs.pr_globaldefs[i];
        if (name != Text(d.name)) continue;
        if (InFrame(f, d.offset)) return &d;
        if (!outside && !InAnyFrame(d.offset)) outside = &d;
        if (!any) any = &d;
    }
    if (outside || !f) return outside ? outside : any;
    if (any && elsewhere)
        for (int32_t i = 1; i < progs.header->function_count; i++)
            if (InFrame(&progs.functions[i], any->offset)) {
                *elsewhere = Text(progs.functions[i].name);
                break;
            }
    return nullptr;
}

// The source files already said to be missing, each said once.
std::set<std::string> missing_sources;

// The source files read so far, by the path they were found at.
std::map<std::string, std::vector<std::string>> source_cache;

// The lines of the source file [file], searched beside the program file and
// under --source-dir; null when it is not found.
const std::vector<std::string>* SourceFile(const std::string& file) {
    for (const std::string& path : TOOL_SourceCandidates(file, dbg.program_dir, dbg.source_dir)) {
        auto found = source_cache.find(path);
        if (found != source_cache.end()) return &found->second;
        std::vector<uint8_t> bytes;  // read as every input is: a FIFO or a device is passed over
        std::string error;
        if (!TOOL_ReadInput(path.c_str(), TOOL_TEXT_LIMIT, true, &bytes, &error)) continue;
        std::vector<std::string> lines;
        std::string line;
        for (uint8_t c : bytes) {
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else if (c != '\r') {
                line += static_cast<char>(c);
            }
        }
        if (!line.empty()) lines.push_back(line);
        return &(source_cache[path] = lines);
    }
    return nullptr;
}

}  // namespace

// A whole decimal number in all of [text].
bool DBG_ParseNumber(const std::string& text, int64_t* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    long long v = strtoll(text.c_str(), &end, 10);
    if (*end != '\0') return false;
    *value = v;
    return true;
}

// [text] without leading and trailing blanks and line ends.
std::string DBG_Trim(const std::string& text) {
    size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = text.find_last_not_of(" \t\r\n");
    return text.substr(b, e - b + 1);
}

// The frames newest first: the stop, then each caller down to the start function.
std::vector<DBG_Frame> DBG_Frames() {
    std::vector<DBG_Frame> frames;
    const int32_t depth = PR_CallDepth();
    if (!dbg.started || dbg.ended || depth <= 0 || !current_function) return frames;
    frames.push_back({current_function, dbg.stop_statement});
    for (int32_t i = depth - 1; i >= 1; i--) {
        if (!TOOL_FrameFunction(i)) break;
        frames.push_back({TOOL_FrameFunction(i), TOOL_FrameStatement(i)});
    }
    return frames;
}

// Where the value [raw] names lies, and its type.
DBG_Place DBG_Resolve(const std::string& raw, int frame) {
    std::string text = DBG_Trim(raw);
    DBG_Place place{};
    place.name = text;
    place.type = TYPE_FLOAT;
    if (text.empty()) {
        place.error = "expected a name, #WORD or ENTITY.FIELD";
        return place;
    }
    const int32_t globals = progs.header->global_count;
    if (text[0] == '#') {
        int64_t w;
        if (!DBG_ParseNumber(text.substr(1), &w) || w < 0 || w >= globals) {
            place.error = "no global word " + text + " (the store has " + std::to_string(globals) + " words)";
            return place;
        }
        place.at = static_cast<int32_t>(w);
        const Definition* d = TOOL_GlobalAt(place.at);
        if (d) {
            place.type = d->type & DEF_TYPE_MASK;
            place.typed = true;
        }
        place.ok = true;
        return place;
    }
    std::string elsewhere;
    const Definition* d = FindGlobal(text, FunctionOf(frame), &elsewhere);
    if (d) {
        place.at = d->offset;
        place.type = d->type & DEF_TYPE_MASK;
        place.typed = true;
        place.ok = place.at < globals;
        if (!place.ok) place.error = "'" + text + "' lies outside the global store";
        return place;
    }
    // The system words by name, for programs whose definitions leave them out.
    int64_t system = TOOL_SystemWordIndex(text);
    if (system >= 0 && system < globals) {
        place.at = static_cast<int32_t>(system);
        unsigned type = TOOL_SystemWordType(system);
        place.typed = type != TYPE_VOID;
        place.type = place.typed ? type : static_cast<unsigned>(TYPE_FLOAT);
        place.ok = true;
        return place;
    }
    place.error = "no global or local called '" + text + "'";
    if (!elsewhere.empty())
        place.error = "'" + text + "' is a local of " + elsewhere + ", not of " + Text(FunctionOf(frame)->name);
    return place;
}

// The words of [place], through frame [frame] for the global store.
bool DBG_ReadPlace(const DBG_Place& place, int frame, std::vector<uint32_t>* words) {
    int n = PR_TypeWords(place.type);
    words->assign(n, 0);
    if (place.in_pool) {
        if (place.at < 0 || static_cast<int64_t>(place.at) + 4 * n > progs.edict_area_bytes) return false;
        memcpy(words->data(), edict_pool + place.at, 4 * static_cast<size_t>(n));
        return true;
    }
    // The store has spare words behind its last; values may end there.
    if (place.at < 0 || place.at + n > progs.header->global_count + GLOBAL_SPARE_WORDS) return false;
    int k = FrameOrNewest(frame);
    for (int i = 0; i < n; i++) (*words)[i] = WordSeenBy(k, place.at + i).u;
    return true;
}

// The words go where frame [frame] sees them.
bool DBG_WritePlace(const DBG_Place& place, int frame, const std::vector<uint32_t>& words, std::string* error) {
    if (place.in_pool) {
        if (place.at < 0 || static_cast<int64_t>(place.at) + 4 * static_cast<int64_t>(words.size()) > progs.edict_area_bytes) {
            *error = "'" + place.name + "' lies outside its store";
            return false;
        }
        memcpy(edict_pool + place.at, words.data(), 4 * words.size());
        return true;
    }
    if (place.at < 0 || place.at + static_cast<int64_t>(words.size()) > progs.header->global_count) {
        *error = "'" + place.name + "' lies outside the global store";
        return false;
    }
    int k = FrameOrNewest(frame);
    for (size_t i = 0; i < words.size(); i++) WordSlotFor(k, place.at + static_cast<int32_t>(i))->u = words[i];
    return true;
}

// The selected frame's forms, which the expression language calls.
DBG_Place DBG_Resolve(const std::string& text) { return DBG_Resolve(text, dbg.selected); }
bool DBG_ReadPlace(const DBG_Place& place, std::vector<uint32_t>* words) { return DBG_ReadPlace(place, dbg.selected, words); }

// The text of [words]; without a definition, the bits as well.
std::string DBG_ValueText(const DBG_Place& place, const std::vector<uint32_t>& words) {
    std::vector<PR_Word> value(words.size());
    for (size_t i = 0; i < words.size(); i++) value[i].u = words[i];
    std::string text = TOOL_DebugValueText(place.type, value.data(), static_cast<int64_t>(value.size()));
    if (!place.typed) {
        char raw[32];
        snprintf(raw, sizeof raw, " (0x%08X)", words[0]);
        text += raw;
    }
    return text;
}

// display and set: "EXPR = VALUE".
void DBG_Print(const std::string& text, bool hex) {
    DBG_Value v;
    std::string error;
    DBG_Expression e;
    if (!DBG_ParseExpression(text, &e, &error) || !DBG_Evaluate(e, &v, &error)) {
        printf("%s\n", error.c_str());
        return;
    }
    printf("%s = %s\n", e.source.c_str(), DBG_ValueString(v, hex).c_str());
}

namespace {

// The '=' of "X = VALUE": the first that is not part of ==, !=, <= or >=.
size_t AssignmentAt(const std::string& text) {
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '"') {  // an = inside a text is not the one
            for (i++; i < text.size() && text[i] != '"'; i++)
                if (text[i] == '\\') i++;
            continue;
        }
        if (text[i] != '=') continue;
        if (i + 1 < text.size() && text[i + 1] == '=') {
            i++;
            continue;
        }
        if (i > 0 && strchr("!<>=", text[i - 1])) continue;
        return i;
    }
    return std::string::npos;
}

}  // namespace

// set X = VALUE for floats, vectors and entities: X an expression that
// names a stored value, VALUE an expression of its type (an entity also as
// N or "entity N").
void DBG_Set(const std::string& text) {
    size_t eq = AssignmentAt(text);
    if (eq == std::string::npos) {
        printf("usage: set [var] NAME = VALUE\n");
        return;
    }
    DBG_Value target;
    std::string error;
    if (!DBG_EvaluateText(text.substr(0, eq), &target, &error)) {
        printf("%s\n", error.c_str());
        return;
    }
    const DBG_Place& place = target.place;
    if (!place.ok) {
        printf("'%s' is not a stored value: set changes a global, a local, a field or a component.\n",
               DBG_Trim(text.substr(0, eq)).c_str());
        return;
    }
    std::string value = DBG_Trim(text.substr(eq + 1));
    DBG_Value v;
    bool ok = !value.empty() && DBG_EvaluateText(value, &v, &error);
    std::vector<uint32_t> words;
    if (place.type == TYPE_FLOAT) {
        if (!ok || v.type != TYPE_FLOAT) {
            printf("expected a float, found '%s'\n", value.c_str());
            return;
        }
        words.push_back(v.words[0]);
    } else if (place.type == TYPE_VECTOR) {
        if (!ok || v.type != TYPE_VECTOR) {
            // A vector is written in single quotes already.
            printf(value.size() >= 2 && value[0] == '\'' ? "expected a vector 'X Y Z', found %s\n"
                                                          : "expected a vector 'X Y Z', found '%s'\n",
                   value.c_str());
            return;
        }
        words.assign(v.words, v.words + 3);
    } else if (place.type == TYPE_ENTITY) {
        std::string number = value.rfind("entity ", 0) == 0 ? DBG_Trim(value.substr(7)) : value;
        int64_t n = -1;
        if (number != value) {
            if (!DBG_ParseNumber(number, &n)) n = -1;
        } else if (ok && v.type == TYPE_ENTITY) {
            int32_t ref = static_cast<int32_t>(v.words[0]);
            if (ref >= 0 && ref % progs.edict_size == 0 && ref < progs.edict_area_bytes) n = ref / progs.edict_size;
        } else if (ok && v.type == TYPE_FLOAT) {
            float f;
            memcpy(&f, &v.words[0], sizeof f);
            if (f >= 0 && f < edict_pool_records && f == static_cast<float>(static_cast<int>(f))) n = static_cast<int64_t>(f);
        }
        if (n < 0 || n >= edict_pool_records) {
            printf("expected an entity number from 0 to %d, found '%s'\n", edict_pool_records - 1, value.c_str());
            return;
        }
        words.push_back(static_cast<uint32_t>(n * progs.edict_size));
    } else {
        printf("set changes float, vector and entity values; '%s' is a %s\n", place.name.c_str(),
               place.type < PR_TYPE_COUNT ? tool_type_names[place.type] : "value of unknown type");
        return;
    }
    if (!DBG_WritePlace(place, dbg.selected, words, &error)) {
        printf("'%s' lies outside its store\n", place.name.c_str());
        return;
    }
    DBG_Value now;
    if (DBG_ReadValue(place, &now)) printf("%s = %s\n", place.name.c_str(), DBG_ValueString(now).c_str());
}

// "name (param = value, ...)" of frame [k].
std::string DBG_FrameTitle(int k) {
    std::vector<DBG_Frame> frames = DBG_Frames();
    if (k < 0 || k >= static_cast<int>(frames.size())) return "?";
    const FunctionRecord* f = frames[k].function;
    std::string title = std::string(Text(f->name)) + " (";
    int32_t at = f->frame_start;
    int params = std::min(std::max(int32_t{f->param_count}, 0), 8);
    for (int i = 0; i < params; i++) {
        int words = f->param_words[i] == 3 ? 3 : 1;
        if (i) title += ", ";
        const Definition* d = TOOL_GlobalAt(at);
        unsigned type = d ? d->type & DEF_TYPE_MASK : (words == 3 ? TYPE_VECTOR : TYPE_FLOAT);
        if (PR_TypeWords(type) != words) type = words == 3 ? TYPE_VECTOR : TYPE_FLOAT;
        if (d) title += Text(d->name);
        else title.append("#").append(std::to_string(at));
        title += " = ";
        if (at < 0 || static_cast<int64_t>(at) + words > progs.header->global_count) {
            title += "?";
        } else {
            PR_Word value[3];
            for (int w = 0; w < words; w++) value[w] = WordSeenBy(k, at + w);
            title += TOOL_DebugValueText(type, value, words);
        }
        at += words;
    }
    title += ")";
    return title;
}

// Line [line] of the source file [file].
bool DBG_SourceLine(const std::string& file, int32_t line, std::string* text) {
    const std::vector<std::string>* lines = SourceFile(file);
    if (!lines || line < 1 || static_cast<size_t>(line) > lines->size()) return false;
    *text = (*lines)[line - 1];
    return true;
}

// The source line, or the statement, frame [k] is at.
void DBG_ShowPosition(int k) {
    std::vector<DBG_Frame> frames = DBG_Frames();
    int32_t s = k < static_cast<int>(frames.size()) ? frames[k].statement : dbg.stop_statement;
    int32_t line = PR_StatementLine(s);
    std::string text;
    if (line && DBG_SourceLine(PR_StatementFile(s), line, &text)) {
        printf("%d\t%s\n", line, text.c_str());
        return;
    }
    if (line && !SourceFile(PR_StatementFile(s)) && missing_sources.insert(PR_StatementFile(s)).second)
        printf("The source file %s is not beside the program%s%s; give its folder with --source-dir DIR.\n",
               PR_StatementFile(s), dbg.source_dir.empty() ? "" : " or under ", dbg.source_dir.c_str());
    printf("@%d\t%s\n", s, TOOL_StatementText(s).c_str());
}

// Prints "name = value" of definition [d] as the selected frame sees it, after [indent].
void PrintDefinition(const Definition& d, int k, const char* indent = "");

// The locals (or, with [arguments], the parameters only) of frame [k]'s
// function, after [indent]; [none] when there are none.
void PrintLocals(int k, bool arguments, const char* indent, const char* none);

// backtrace [N | -N] [full]: every frame (the N innermost, the N outermost)
// with its function, parameters, FILE:LINE and statement; full adds each
// frame's locals.
void DBG_Backtrace(const std::string& args) {
    std::vector<DBG_Frame> frames = DBG_Frames();
    bool full = false;
    int64_t limit = 0;
    size_t at = 0;
    std::string text = args;
    while (at < text.size()) {
        size_t b = text.find_first_not_of(" \t", at);
        if (b == std::string::npos) break;
        size_t e = text.find_first_of(" \t", b);
        std::string word = text.substr(b, e == std::string::npos ? std::string::npos : e - b);
        at = e == std::string::npos ? text.size() : e;
        int64_t n;
        if (word == "full" || word == "-full") full = true;
        else if (DBG_ParseNumber(word, &n) && n != 0) limit = std::max<int64_t>(std::min<int64_t>(n, INT32_MAX), -INT32_MAX);
        else {
            printf("backtrace takes N, -N and full, not '%s'.\n", word.c_str());
            return;
        }
    }
    if (frames.empty()) {
        printf("No stack.\n");
        return;
    }
    const int64_t count = static_cast<int64_t>(frames.size());
    int64_t first = 0, last = count;
    if (limit > 0 && limit < count) last = limit;
    if (limit < 0 && -limit < count) first = count + limit;
    for (int64_t k = first; k < last; k++) {
        const char* place = PR_StatementPlace(frames[k].statement);
        printf("#%lld  %s", static_cast<long long>(k), DBG_FrameTitle(static_cast<int>(k)).c_str());
        if (place[0]) printf(" at %s", place);
        printf(", statement %d\n", frames[k].statement);
        if (full) {
            PrintLocals(static_cast<int>(k), false, "        ", "No locals.");
            continue;
        }
        // Two or more frames more at the same function and statement (deep
        // recursion): one line counts them.
        int64_t same = 0;
        while (k + 1 + same < last && frames[k + 1 + same].function == frames[k].function &&
               frames[k + 1 + same].statement == frames[k].statement)
            same++;
        if (same >= 2) {
            printf("... %lld more frames of %s", static_cast<long long>(same),
                   frames[k].function ? Text(frames[k].function->name) : "<NO FUNCTION>");
            if (place[0]) printf(" [%s]", place);
            printf("\n");
            k += same;
        }
    }
    if (last < count) printf("(More stack frames follow...)\n");
}

// "name = value" of [d] as frame [k] sees it, after [indent].
void PrintDefinition(const Definition& d, int k, const char* indent) {
    DBG_Place place{};
    place.ok = true;
    place.name = Text(d.name);
    place.at = d.offset;
    place.type = d.type & DEF_TYPE_MASK;
    place.typed = true;
    std::vector<uint32_t> words;
    if (DBG_ReadPlace(place, k, &words))
        printf("%s%s = %s\n", indent, place.name.c_str(), DBG_ValueText(place, words).c_str());
    else
        printf("%s%s lies outside the global store\n", indent, place.name.c_str());
}

// The locals or the parameters of frame [k], by word.
void PrintLocals(int k, bool arguments, const char* indent, const char* none) {
    std::vector<DBG_Frame> frames = DBG_Frames();
    const FunctionRecord* f = k < static_cast<int>(frames.size()) ? frames[k].function : nullptr;
    if (!f) {
        printf("No frame selected.\n");
        return;
    }
    // The parameters are the first words of the frame.
    int64_t parameter_words = 0;
    for (int i = 0; i < std::min(std::max(int32_t{f->param_count}, 0), 8); i++) parameter_words += f->param_words[i] == 3 ? 3 : 1;
    std::vector<const Definition*> defs;
    std::set<std::string> names;
    for (int32_t i = 0; i < progs.header->globaldef_count; i++) {
        const Definition& d = progs.pr_globaldefs[i];
        if (!InFrame(f, d.offset) || IsImmediate(d) || !Text(d.name)[0]) continue;
        const bool parameter = d.offset - static_cast<int64_t>(f->frame_start) < parameter_words;
        if (parameter != arguments) continue;
        if (names.insert(Text(d.name)).second) defs.push_back(&d);
    }
    std::stable_sort(defs.begin(), defs.end(), [](const Definition* a, const Definition* b) { return a->offset < b->offset; });
    if (defs.empty()) printf("%s%s\n", indent, none);
    for (const Definition* d : defs) PrintDefinition(*d, k, indent);
}

// info locals: the definitions in the selected frame's function but its
// parameters, by word; of several with one name, the first, as print finds
// it. info args: the parameters.
void DBG_InfoLocals(bool arguments) {
    PrintLocals(FrameOrNewest(dbg.selected), arguments, "", arguments ? "No arguments." : "No locals.");
}

// info globals: the named globals outside every function's frame, functions
// left out; of several with one name, the first, as print finds it.
void DBG_InfoGlobals() {
    int shown = 0;
    std::set<std::string> names;
    for (int32_t i = 0; i < progs.header->globaldef_count; i++) {
        const Definition& d = progs.pr_globaldefs[i];
        unsigned type = d.type & DEF_TYPE_MASK;
        if (IsImmediate(d) || !Text(d.name)[0] || type == TYPE_FUNCTION || InAnyFrame(d.offset)) continue;
        if (!names.insert(Text(d.name)).second) continue;
        PrintDefinition(d, FrameOrNewest(dbg.selected));
        shown++;
    }
    if (!shown) printf("No globals.\n");
}

// info functions: number, name, and where each begins or which builtin it is.
void DBG_InfoFunctions() {
    for (int32_t i = 1; i < progs.header->function_count; i++) {
        const FunctionRecord& f = progs.functions[i];
        if (f.entry_statement < 0) {
            printf("%4d  %s  builtin %lld\n", i, Text(f.name), -static_cast<long long>(f.entry_statement));
            continue;
        }
        const char* place = PR_StatementPlace(f.entry_statement);
        printf("%4d  %s  at %s%sstatement %d\n", i, Text(f.name), place, place[0] ? ", " : "", f.entry_statement);
    }
}

// info entities: the records in use with their class names (field word 0).
void DBG_InfoEntities() {
    int32_t count = std::min(num_edicts, edict_pool_records);
    int shown = 0;
    for (int32_t n = 0; n < count; n++) {
        const Edict* e = reinterpret_cast<const Edict*>(edict_pool + static_cast<int64_t>(n) * progs.edict_size);
        if (e->free) continue;
        shown++;
        printf("entity %d", n);
        if (progs.header->entity_field_words >= 1) {
            const char* name = PR_StringText(ED_Fields(e)[0].i);
            if (ED_Fields(e)[0].i != 0 && name) printf("  %s", name);
        }
        printf("\n");
    }
    if (!shown) printf("No entities in use.\n");
}

// list [FUNCTION | LINE | FILE:LINE]: ten source lines around the place, or
// the statements around it when no source is at hand. Without an argument
// it goes on after the lines listed last.
namespace {
std::string last_file;        // the file listed last
int64_t next_line = 0;        // source lines: the next to list, 0 for none
int64_t next_statement = -1;  // statements: the next to list, -1 for none
}  // namespace

// Forgets what list listed and every source read.
void DBG_ResetShown() {
    last_file.clear();
    next_line = 0;
    next_statement = -1;
    source_cache.clear();
    missing_sources.clear();
}

// A stop or a frame selection: the next list is around that place.
void DBG_ListReset() {
    next_line = 0;
    next_statement = -1;
}

// list [FUNCTION | LINE | FILE:LINE | @STATEMENT].
void DBG_List(const std::string& raw) {
    std::string args = DBG_Trim(raw);
    int64_t s = -1, line = 0;  // 64 bits: no line or statement number near the limits overflows
    std::string file;
    bool going_on = false;  // a bare list after another: from the line after the last listed
    if (args.empty()) {
        if (next_line > 0 || next_statement >= 0) {
            going_on = true;
            file = last_file;
            line = next_line + 5;
            s = next_statement >= 0 ? next_statement + 5 : -1;
        } else {
            std::vector<DBG_Frame> frames = DBG_Frames();
            s = frames.empty() ? -1 : frames[FrameOrNewest(dbg.selected)].statement;
            if (s < 0) {
                FunctionRecord* main = nullptr;
                int32_t start = progs.globals[GLOBAL_MAIN_FUNCTION].i;
                if (start > 0 && start < progs.header->function_count) main = &progs.functions[start];
                if (!main || main->entry_statement < 0) {
                    printf("Nothing to list.\n");
                    return;
                }
                s = main->entry_statement;
            }
        }
    } else {
        int64_t n;
        FunctionRecord* f = PR_FunctionByName(args.c_str());
        if (f && f->entry_statement >= 0) {
            s = f->entry_statement;
        } else if (DBG_ParseNumber(args, &n)) {
            line = n;
            file = last_file;
            if (file.empty()) {
                std::vector<DBG_Frame> frames = DBG_Frames();
                if (!frames.empty()) file = PR_StatementFile(frames[FrameOrNewest(dbg.selected)].statement);
            }
        } else if (args[0] == '@' && DBG_ParseNumber(args.substr(1), &n) && n >= 0 && n < progs.header->statement_count) {
            s = n;
        } else if (args.find(':') != std::string::npos && DBG_ParseNumber(args.substr(args.rfind(':') + 1), &n)) {
            file = args.substr(0, args.rfind(':'));
            line = n;
        } else {
            printf("no function, line or statement '%s'\n", args.c_str());
            return;
        }
    }
    if (!args.empty() && s < 0 && line <= 0) {
        printf("Lines are numbered from 1.\n");
        return;
    }
    if (s >= 0 && line == 0) {
        line = PR_StatementLine(static_cast<int32_t>(s));
        if (line) file = PR_StatementFile(static_cast<int32_t>(s));
    }
    const std::vector<std::string>* lines = line > 0 && !file.empty() ? SourceFile(file) : nullptr;
    if (lines) {
        const int64_t size = static_cast<int64_t>(lines->size());
        // line is at least 1 here; one far past the end is not added to.
        int64_t first = std::max<int64_t>(1, line - 5), last = line > size ? size : std::min<int64_t>(size, line + 4);
        if (first > last) {
            printf("Line %lld is past the end of %s (%zu lines).\n", static_cast<long long>(going_on ? first : line),
                   file.c_str(), lines->size());
            return;
        }
        for (int64_t l = first; l <= last; l++) printf("%lld\t%s\n", static_cast<long long>(l), (*lines)[l - 1].c_str());
        last_file = file;
        next_line = last + 1;
        next_statement = -1;
        return;
    }
    if (s < 0) {
        printf("The source of %s cannot be found.\n", file.empty() ? "the program" : file.c_str());
        return;
    }
    const int64_t count = progs.header->statement_count;
    int64_t first = std::max<int64_t>(0, s - 5), last = std::min<int64_t>(count - 1, s + 4);
    if (first > last) {
        printf("No statements past @%lld, the last.\n", static_cast<long long>(count - 1));
        return;
    }
    for (int64_t i = first; i <= last; i++)
        printf("@%lld\t%s\n", static_cast<long long>(i), TOOL_StatementText(static_cast<int32_t>(i)).c_str());
    next_statement = last + 1;
    next_line = 0;
}
