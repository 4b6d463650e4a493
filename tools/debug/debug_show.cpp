// tools/debug/debug_show.cpp: what the debugger shows of a stopped program:
// frames, values by name, source lines, and the info, list and backtrace commands.
#include <algorithm>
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
#include "tools/text_forms.h"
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

// The function of the selected frame, null when not stopped.
const FunctionRecord* SelectedFunction() {
    std::vector<DBG_Frame> frames = DBG_Frames();
    if (dbg.selected < static_cast<int>(frames.size())) return frames[dbg.selected].function;
    return nullptr;
}

// The selected frame, 0 when it is no longer there.
int SelectedFrame() {
    if (dbg.selected == 0) return 0;  // the common case, checked at every statement a watch is tested
    std::vector<DBG_Frame> frames = DBG_Frames();
    return dbg.selected < static_cast<int>(frames.size()) ? dbg.selected : 0;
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

// The source files read so far, by the path they were found at.
std::map<std::string, std::vector<std::string>> source_cache;

// The lines of the source file [file], searched beside the program file and
// under --source-dir; null when it is not found.
const std::vector<std::string>* SourceFile(const std::string& file) {
    std::vector<std::string> tries;
    std::string base = file.substr(file.find_last_of('/') == std::string::npos ? 0 : file.find_last_of('/') + 1);
    if (!dbg.source_dir.empty()) {
        tries.push_back(dbg.source_dir + "/" + file);
        tries.push_back(dbg.source_dir + "/" + base);
    }
    if (!file.empty() && file[0] == '/') tries.push_back(file);
    tries.push_back(dbg.program_dir + "/" + file);
    tries.push_back(dbg.program_dir + "/" + base);
    for (const std::string& path : tries) {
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
DBG_Place DBG_Resolve(const std::string& raw) {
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
    size_t dot = text.find('.');
    if (dot != std::string::npos) {
        std::string who = DBG_Trim(text.substr(0, dot)), field = DBG_Trim(text.substr(dot + 1));
        int64_t number = -1;
        if (!DBG_ParseNumber(who, &number)) {
            DBG_Place holder = DBG_Resolve(who);
            if (!holder.ok) return holder;
            std::vector<uint32_t> words;
            if (!DBG_ReadPlace(holder, &words) || (holder.typed && holder.type != TYPE_ENTITY)) {
                place.error = "'" + who + "' does not hold an entity";
                return place;
            }
            int32_t ref = static_cast<int32_t>(words[0]);
            if (ref < 0 || ref % progs.edict_size != 0 || ref >= progs.edict_area_bytes) {
                place.error = "'" + who + "' holds no entity of the pool (" + std::to_string(ref) + ")";
                return place;
            }
            number = ref / progs.edict_size;
        }
        if (number < 0 || number >= edict_pool_records) {
            place.error = "no entity " + who + " (entities are 0 to " + std::to_string(edict_pool_records - 1) + ")";
            return place;
        }
        const Definition* d = PR_FieldByName(field.c_str());
        if (!d) {
            place.error = "no field called '" + field + "'";
            return place;
        }
        int64_t words = PR_TypeWords(d->type);
        if (d->offset + words > progs.header->entity_field_words) {
            place.error = "field '" + field + "' lies outside the entity records";
            return place;
        }
        place.in_pool = true;
        place.at = static_cast<int32_t>(number * progs.edict_size + 4 + 4 * d->offset);
        place.type = d->type & DEF_TYPE_MASK;
        place.typed = true;
        place.ok = true;
        return place;
    }
    std::string elsewhere;
    const Definition* d = FindGlobal(text, SelectedFunction(), &elsewhere);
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
        place.error = "'" + text + "' is a local of " + elsewhere + ", not of " + Text(SelectedFunction()->name);
    return place;
}

// The words of [place], through the selected frame for the global store.
bool DBG_ReadPlace(const DBG_Place& place, std::vector<uint32_t>* words) {
    int n = PR_TypeWords(place.type);
    words->assign(n, 0);
    if (place.in_pool) {
        if (place.at < 0 || static_cast<int64_t>(place.at) + 4 * n > progs.edict_area_bytes) return false;
        memcpy(words->data(), edict_pool + place.at, 4 * static_cast<size_t>(n));
        return true;
    }
    // The store has spare words behind its last; values may end there.
    if (place.at < 0 || place.at + n > progs.header->global_count + GLOBAL_SPARE_WORDS) return false;
    int k = SelectedFrame();
    for (int i = 0; i < n; i++) (*words)[i] = WordSeenBy(k, place.at + i).u;
    return true;
}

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

// print: "NAME = VALUE".
void DBG_Print(const std::string& text) {
    DBG_Place place = DBG_Resolve(text);
    if (!place.ok) {
        printf("%s\n", place.error.c_str());
        return;
    }
    std::vector<uint32_t> words;
    if (!DBG_ReadPlace(place, &words)) {
        printf("'%s' lies outside its store\n", place.name.c_str());
        return;
    }
    printf("%s = %s\n", place.name.c_str(), DBG_ValueText(place, words).c_str());
}

// set NAME = VALUE for floats, vectors and entities.
void DBG_Set(const std::string& text) {
    size_t eq = text.find('=');
    if (eq == std::string::npos) {
        printf("usage: set NAME = VALUE\n");
        return;
    }
    DBG_Place place = DBG_Resolve(text.substr(0, eq));
    if (!place.ok) {
        printf("%s\n", place.error.c_str());
        return;
    }
    std::string value = DBG_Trim(text.substr(eq + 1));
    std::vector<uint32_t> words;
    auto parse_float = [](const std::string& t, uint32_t* bits) {
        if (t.empty()) return false;
        char* end = nullptr;
        float f = strtof(t.c_str(), &end);
        if (*end != '\0') return false;
        memcpy(bits, &f, sizeof f);
        return true;
    };
    if (place.type == TYPE_FLOAT) {
        uint32_t bits;
        if (!parse_float(value, &bits)) {
            printf("expected a float, found '%s'\n", value.c_str());
            return;
        }
        words.push_back(bits);
    } else if (place.type == TYPE_VECTOR) {
        std::string inside = value;
        if (inside.size() >= 2 && inside.front() == '\'' && inside.back() == '\'') inside = inside.substr(1, inside.size() - 2);
        char part[3][64];
        char extra[2];
        uint32_t bits[3];
        if (sscanf(inside.c_str(), "%63s %63s %63s %1s", part[0], part[1], part[2], extra) != 3 ||
            !parse_float(part[0], &bits[0]) || !parse_float(part[1], &bits[1]) || !parse_float(part[2], &bits[2])) {
            printf("expected a vector 'X Y Z', found '%s'\n", value.c_str());
            return;
        }
        words.assign(bits, bits + 3);
    } else if (place.type == TYPE_ENTITY) {
        std::string number = value.rfind("entity ", 0) == 0 ? DBG_Trim(value.substr(7)) : value;
        int64_t n;
        if (!DBG_ParseNumber(number, &n) || n < 0 || n >= edict_pool_records) {
            printf("expected an entity number from 0 to %d, found '%s'\n", edict_pool_records - 1, value.c_str());
            return;
        }
        words.push_back(static_cast<uint32_t>(n * progs.edict_size));
    } else {
        printf("set changes float, vector and entity values; '%s' is a %s\n", place.name.c_str(),
               place.type < PR_TYPE_COUNT ? tool_type_names[place.type] : "value of unknown type");
        return;
    }
    if (place.in_pool) {
        if (place.at < 0 || static_cast<int64_t>(place.at) + 4 * static_cast<int64_t>(words.size()) > progs.edict_area_bytes) {
            printf("'%s' lies outside its store\n", place.name.c_str());
            return;
        }
        memcpy(edict_pool + place.at, words.data(), 4 * words.size());
    } else {
        if (place.at < 0 || place.at + static_cast<int64_t>(words.size()) > progs.header->global_count) {
            printf("'%s' lies outside its store\n", place.name.c_str());
            return;
        }
        int k = SelectedFrame();
        for (size_t i = 0; i < words.size(); i++) WordSlotFor(k, place.at + static_cast<int32_t>(i))->u = words[i];
    }
    DBG_Print(place.name);
}

// "name (param = value, ...)" of frame [k].
std::string DBG_FrameTitle(int k) {
    std::vector<DBG_Frame> frames = DBG_Frames();
    if (k < 0 || k >= static_cast<int>(frames.size())) return "?";
    const FunctionRecord* f = frames[k].function;
    std::string title = std::string(Text(f->name)) + " (";
    int32_t at = f->frame_start;
    int params = std::min(std::max(f->param_count, 0), 8);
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
    if (line && DBG_SourceLine(PR_StatementFile(s), line, &text))
        printf("%d\t%s\n", line, text.c_str());
    else
        printf("@%d\t%s\n", s, TOOL_StatementText(s).c_str());
}

// backtrace: every frame with its function, parameters, FILE:LINE and statement.
void DBG_Backtrace(const std::string&) {
    std::vector<DBG_Frame> frames = DBG_Frames();
    if (frames.empty()) {
        printf("No stack.\n");
        return;
    }
    for (size_t k = 0; k < frames.size(); k++) {
        const char* place = PR_StatementPlace(frames[k].statement);
        printf("#%zu  %s", k, DBG_FrameTitle(static_cast<int>(k)).c_str());
        if (place[0]) printf(" at %s", place);
        printf(", statement %d\n", frames[k].statement);
    }
}

// Prints "name = value" of definition [d] as the selected frame sees it.
void PrintDefinition(const Definition& d) {
    DBG_Place place{};
    place.ok = true;
    place.name = Text(d.name);
    place.at = d.offset;
    place.type = d.type & DEF_TYPE_MASK;
    place.typed = true;
    std::vector<uint32_t> words;
    if (DBG_ReadPlace(place, &words))
        printf("%s = %s\n", place.name.c_str(), DBG_ValueText(place, words).c_str());
    else
        printf("%s lies outside the global store\n", place.name.c_str());
}

// info locals: the definitions in the selected frame's function, by word;
// of several with one name, the first, as print finds it.
void DBG_InfoLocals() {
    const FunctionRecord* f = SelectedFunction();
    if (!f) {
        printf("No frame selected.\n");
        return;
    }
    std::vector<const Definition*> defs;
    std::set<std::string> names;
    for (int32_t i = 0; i < progs.header->globaldef_count; i++) {
        const Definition& d = progs.pr_globaldefs[i];
        if (InFrame(f, d.offset) && !IsImmediate(d) && Text(d.name)[0] && names.insert(Text(d.name)).second)
            defs.push_back(&d);
    }
    std::stable_sort(defs.begin(), defs.end(), [](const Definition* a, const Definition* b) { return a->offset < b->offset; });
    if (defs.empty()) printf("No locals.\n");
    for (const Definition* d : defs) PrintDefinition(*d);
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
        PrintDefinition(d);
        shown++;
    }
    if (!shown) printf("No globals.\n");
}

// info functions: number, name, and where each begins or which builtin it is.
void DBG_InfoFunctions() {
    for (int32_t i = 1; i < progs.header->function_count; i++) {
        const FunctionRecord& f = progs.functions[i];
        if (f.entry_statement < 0) {
            printf("%4d  %s  builtin %d\n", i, Text(f.name), -f.entry_statement);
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
int32_t next_line = 0;        // source lines: the next to list, 0 for none
int32_t next_statement = -1;  // statements: the next to list, -1 for none
}  // namespace

// A stop or a frame selection: the next list is around that place.
void DBG_ListReset() {
    next_line = 0;
    next_statement = -1;
}

void DBG_List(const std::string& raw) {
    std::string args = DBG_Trim(raw);
    int32_t s = -1, line = 0;
    std::string file;
    if (args.empty()) {
        if (next_line > 0 || next_statement >= 0) {
            file = last_file;
            line = next_line + 5;
            s = next_statement >= 0 ? next_statement + 5 : -1;
        } else {
            std::vector<DBG_Frame> frames = DBG_Frames();
            s = frames.empty() ? -1 : frames[SelectedFrame()].statement;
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
            line = static_cast<int32_t>(n);
            file = last_file;
            if (file.empty()) {
                std::vector<DBG_Frame> frames = DBG_Frames();
                if (!frames.empty()) file = PR_StatementFile(frames[SelectedFrame()].statement);
            }
        } else if (args[0] == '@' && DBG_ParseNumber(args.substr(1), &n) && n >= 0 && n < progs.header->statement_count) {
            s = static_cast<int32_t>(n);
        } else if (args.find(':') != std::string::npos && DBG_ParseNumber(args.substr(args.rfind(':') + 1), &n)) {
            file = args.substr(0, args.rfind(':'));
            line = static_cast<int32_t>(n);
        } else {
            printf("no function, line or statement '%s'\n", args.c_str());
            return;
        }
    }
    if (s >= 0 && line == 0) {
        line = PR_StatementLine(s);
        if (line) file = PR_StatementFile(s);
    }
    const std::vector<std::string>* lines = line && !file.empty() ? SourceFile(file) : nullptr;
    if (lines) {
        int32_t first = std::max(1, line - 5), last = std::min<int32_t>(static_cast<int32_t>(lines->size()), line + 4);
        if (first > last) {
            printf("Line %d is past the end of %s (%zu lines).\n", line, file.c_str(), lines->size());
            return;
        }
        for (int32_t l = first; l <= last; l++) printf("%d\t%s\n", l, (*lines)[l - 1].c_str());
        last_file = file;
        next_line = last + 1;
        next_statement = -1;
        return;
    }
    if (s < 0) {
        printf("The source of %s cannot be found.\n", file.empty() ? "the program" : file.c_str());
        return;
    }
    int32_t count = progs.header->statement_count;
    int32_t first = std::max(0, s - 5), last = std::min(count - 1, s + 4);
    if (first > last) {
        printf("No statements past %d.\n", count - 1);
        return;
    }
    for (int32_t i = first; i <= last; i++) printf("@%d\t%s\n", i, TOOL_StatementText(i).c_str());
    next_statement = last + 1;
    next_line = 0;
}
