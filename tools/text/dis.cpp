// tools/text/dis.cpp: progstool dis, which prints a program file as text in
// the explicit form that progstool asm reads back into the same bytes.
//
// The file is read as raw bytes, without the loader, so that refused files
// can be read too. Each section is shown as far as it lies in the file; the
// header words, placements and bytes that the layout rules of the assembler
// would not give by themselves are written out explicitly. Every lookup by
// word, function or text is built once, so the time taken grows with the
// file's size alone.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "progs/pr_lines.h"
#include "progs/progdefs.h"
#include "tools/text/asm_syntax.h"
#include "tools/tool.h"
#include "tools/tool_input.h"

namespace {

// Names longer than this are left out where they only annotate a number
// (#N(name), a function or field value, a comment), so that no table's
// text is repeated at every use.
constexpr size_t SHOWN_NAME_LIMIT = 64;
// Texts longer than this are referred to as str:N rather than quoted.
constexpr size_t QUOTED_TEXT_LIMIT = 256;

struct Disassembly {
    std::vector<uint8_t> file;
    int32_t header[PROGS_HEADER_WORDS];
    int64_t offset[SECTION_COUNT];  // where each section's shown records begin
    int64_t count[SECTION_COUNT];   // records shown (strings: bytes)
    std::vector<Statement> statements;
    std::vector<FunctionRecord> functions;
    std::vector<Definition> globaldefs, fielddefs;
    std::vector<uint32_t> globals;
    std::string strings;
    int64_t last_zero = -1;               // the last zero byte of the string block
    std::vector<bool> first_of_its_text;  // per byte: a whole text that no earlier one equals starts here
    // The lookups, by word and by name.
    std::vector<int32_t> first_def_at;         // per word: the first global definition there, or -1
    std::vector<const char*> name_at;          // per word: the first identifier named there, or null
    std::vector<const char*> field_value_name;  // per field word: the name a field value shows, or null
    std::unordered_map<std::string, int32_t> first_function;  // name -> first function of that name
    std::vector<int32_t> lines;   // the line table's line of each statement; empty without one
    std::vector<int32_t> holder;  // with lines: per statement, the function whose code holds it
    std::string out;
};

Disassembly dis;

void Emit(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Emit(const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n >= static_cast<int>(sizeof buffer)) {  // a long line: format it again in full
        std::vector<char> big(n + 1);
        va_start(args, format);
        vsnprintf(big.data(), big.size(), format, args);
        va_end(args);
        dis.out.append(big.data(), n);
    } else if (n > 0) {
        dis.out.append(buffer, n);
    }
}

// Pads [line] with blanks to [column] (one blank at least) and adds "; [comment]".
void EmitWithComment(const std::string& line, const std::string& comment, size_t column = 48) {
    std::string l = line;
    if (!comment.empty()) {
        l.append(l.size() < column ? column - l.size() : 1, ' ');
        l += "; " + comment;
    }
    dis.out += l + "\n";
}

// The text at string reference [ref], when it is a whole text of the block: null otherwise.
const char* BlockText(int32_t ref) {
    if (ref < 0 || ref > dis.last_zero) return nullptr;
    return dis.strings.c_str() + ref;
}

// The text at [ref] as the assembler reads a name: from the reference to the
// next zero byte, or to the block's end; null outside the block.
const char* AsmText(int32_t ref) {
    if (ref < 0 || static_cast<size_t>(ref) >= dis.strings.size()) return nullptr;
    return dis.strings.c_str() + ref;
}

// True when the assembler reads the text at [ref] back as the same
// reference from its value: a whole text that no earlier text equals.
bool FoundByValue(int32_t ref) { return BlockText(ref) && dis.first_of_its_text[ref]; }

// "text" when the assembler finds the text at [ref] again by its value and
// it is at most QUOTED_TEXT_LIMIT bytes long, str:N otherwise (the strings
// section shows every text in full once).
std::string TextRef(int32_t ref) {
    if (!FoundByValue(ref)) return "str:" + std::to_string(ref);
    const char* text = BlockText(ref);
    size_t n = strnlen(text, QUOTED_TEXT_LIMIT + 1);
    if (n > QUOTED_TEXT_LIMIT) return "str:" + std::to_string(ref);
    return TOOL_QuoteText(text, n, HIGH_BYTES_ESCAPED);
}

// True for a name the assembler reads as one word and that is short enough to show at each use.
bool ShownName(const char* text) {
    return text && strnlen(text, SHOWN_NAME_LIMIT + 1) <= SHOWN_NAME_LIMIT && ASM_IsIdentifier(text);
}

// The name of global word [index] that the assembler accepts inside #N( ), or null.
const char* GlobalName(int64_t index) {
    if (index >= 0 && index < static_cast<int64_t>(dis.name_at.size()) && dis.name_at[index]) return dis.name_at[index];
    return TOOL_SystemWordName(index);
}

// A text of the block at [ref] for comments, escaped as in literals (so a
// line end stays inside the comment), cut at SHOWN_NAME_LIMIT bytes; "?"
// outside the block.
std::string CommentText(int32_t ref) {
    const char* text = BlockText(ref);
    if (!text) return "?";
    size_t n = strnlen(text, SHOWN_NAME_LIMIT + 1);
    std::string quoted = TOOL_QuoteText(text, std::min(n, SHOWN_NAME_LIMIT), HIGH_BYTES_ESCAPED);
    return quoted.substr(1, quoted.size() - 2) + (n > SHOWN_NAME_LIMIT ? "..." : "");
}

// The first global definition at [index], or null.
const Definition* FirstGlobalDefAt(int64_t index) {
    if (index < 0 || index >= static_cast<int64_t>(dis.first_def_at.size()) || dis.first_def_at[index] < 0)
        return nullptr;
    return &dis.globaldefs[dis.first_def_at[index]];
}

std::string GlobalOperand(uint16_t index) {
    std::string s = "#" + std::to_string(index);
    const char* name = GlobalName(index);
    if (name) s += "(" + std::string(name) + ")";
    return s;
}

std::string Label(int64_t s) { return "L" + std::to_string(s); }

// Builds every lookup once: the texts found by value, the first definition
// and the first identifier at each word, the first function of each name
// and the name each field value shows.
void BuildLookups() {
    const std::string& strings = dis.strings;
    dis.first_of_its_text.assign(strings.size(), false);
    std::unordered_map<std::string_view, int32_t> seen;
    size_t start = 0;
    for (size_t i = 0; i < strings.size(); i++)
        if (strings[i] == '\0') {
            if (seen.emplace(std::string_view(strings).substr(start, i - start), static_cast<int32_t>(start)).second)
                dis.first_of_its_text[start] = true;
            dis.last_zero = static_cast<int64_t>(i);
            start = i + 1;
        }

    size_t words = 0;  // the tables reach the highest word a definition names
    for (const Definition& d : dis.globaldefs) words = std::max<size_t>(words, d.offset + 1u);
    dis.first_def_at.assign(words, -1);
    dis.name_at.assign(words, nullptr);
    for (size_t i = 0; i < dis.globaldefs.size(); i++) {
        const Definition& d = dis.globaldefs[i];
        if (dis.first_def_at[d.offset] < 0) dis.first_def_at[d.offset] = static_cast<int32_t>(i);
        const char* text = AsmText(d.name);
        if (!dis.name_at[d.offset] && ShownName(text)) dis.name_at[d.offset] = text;
    }

    // Only names short enough to show are looked up, so only those are kept
    // (a name equal to one of them is as short): no name is read past that.
    for (size_t i = 0; i < dis.functions.size(); i++) {
        const char* name = AsmText(dis.functions[i].name);
        if (ShownName(name)) dis.first_function.emplace(name, static_cast<int32_t>(i));
    }

    // The assembler reads a field value by name, as the first field
    // definition of that name: a word shows the first name defined on it
    // whose first definition is there.
    std::unordered_map<std::string_view, uint16_t> first_field;
    for (const Definition& d : dis.fielddefs) {
        const char* name = AsmText(d.name);
        if (ShownName(name)) first_field.emplace(name, d.offset);
    }
    size_t field_words = 0;
    for (const Definition& d : dis.fielddefs) field_words = std::max<size_t>(field_words, d.offset + 1u);
    dis.field_value_name.assign(field_words, nullptr);
    for (const Definition& d : dis.fielddefs) {
        const char* name = AsmText(d.name);
        if (dis.field_value_name[d.offset] || !ShownName(name)) continue;
        if (first_field.at(name) == d.offset) dis.field_value_name[d.offset] = name;
    }
}

// Reads the sections as far as they lie inside the file.
void Decode() {
    const std::vector<uint8_t>& f = dis.file;
    uint8_t head[sizeof(ProgsHeader)] = {};
    if (!f.empty()) memcpy(head, f.data(), std::min(f.size(), sizeof head));  // an empty file has no data pointer
    memcpy(dis.header, head, sizeof head);
    int64_t size = static_cast<int64_t>(f.size());
    for (int s = 0; s < SECTION_COUNT; s++) {
        int64_t off = dis.header[pr_sections[s].offset_word];
        int64_t n = dis.header[pr_sections[s].count_word];
        int64_t rec = pr_sections[s].record_bytes;
        dis.count[s] = 0;
        dis.offset[s] = off;
        if (off >= 0 && off <= size && n > 0) dis.count[s] = std::min(n, (size - off) / rec);
    }
    auto copy = [&](int s, auto& v) {
        v.resize(dis.count[s]);
        if (dis.count[s]) memcpy(v.data(), f.data() + dis.offset[s], dis.count[s] * pr_sections[s].record_bytes);
    };
    copy(SECTION_STATEMENTS, dis.statements);
    copy(SECTION_FUNCTIONS, dis.functions);
    copy(SECTION_GLOBALDEFS, dis.globaldefs);
    copy(SECTION_FIELDDEFS, dis.fielddefs);
    copy(SECTION_GLOBALS, dis.globals);
    if (dis.count[SECTION_STRINGS])
        dis.strings.assign(reinterpret_cast<const char*>(f.data() + dis.offset[SECTION_STRINGS]),
                           dis.count[SECTION_STRINGS]);
    BuildLookups();
}

// The literal of the [words] global words at [index] read as [type].
std::string ValueText(uint16_t type, int64_t index, int words) {
    const uint32_t* w = dis.globals.data() + index;
    switch (type & DEF_TYPE_MASK) {
    case TYPE_FLOAT: return TOOL_FloatText(w[0], NON_FINITE_AS_BITS);
    case TYPE_VECTOR:
        if (words == 3) return TOOL_VectorText(w, NON_FINITE_AS_BITS);
        break;
    case TYPE_STRING: return TextRef(static_cast<int32_t>(w[0]));
    case TYPE_FUNCTION: {  // the assembler takes the first function of a name
        int32_t v = static_cast<int32_t>(w[0]);
        if (v < 0 || static_cast<size_t>(v) >= dis.functions.size()) break;
        const char* name = AsmText(dis.functions[v].name);
        if (!ShownName(name)) break;
        return dis.first_function.at(name) == v ? name : "";
    }
    case TYPE_FIELD:  // the assembler takes the first field definition of a name
        if (w[0] < dis.field_value_name.size() && dis.field_value_name[w[0]]) return dis.field_value_name[w[0]];
        break;
    }
    return "";
}

// Literal for one word with no definition: a float when it reads as an ordinary one.
std::string RawWordText(uint32_t w) {
    uint32_t exponent = (w >> 23) & 0xFF;
    if (w == 0 || (exponent != 0 && exponent != 0xFF)) return TOOL_FloatText(w, NON_FINITE_AS_BITS);
    return "int:" + std::to_string(static_cast<int32_t>(w));
}

std::string TypeText(uint16_t type) {
    uint16_t base = type & DEF_TYPE_MASK;
    if (base < PR_TYPE_COUNT) return tool_type_names[base];
    char raw[16];
    snprintf(raw, sizeof raw, "0x%04x", type);
    return raw;
}

bool Saved(uint16_t type) { return (type & DEF_TYPE_MASK) < PR_TYPE_COUNT && (type & DEF_SAVEGLOBAL); }

void EmitStatement(int64_t s, const std::set<int64_t>& labels) {
    const Statement& st = dis.statements[s];
    if (labels.count(s)) Emit("%s:\n", Label(s).c_str());
    std::string line = "    ";
    char name[16];
    if (st.op < OP_COUNT) snprintf(name, sizeof name, "%s", pr_opcode_info[st.op].name);
    else snprintf(name, sizeof name, "op:%u", st.op);
    line += name;
    const uint16_t v[3] = {st.a, st.b, st.c};
    PR_OperandRole roles[3] = {ROLE_W, ROLE_W, ROLE_W};
    if (st.op < OP_COUNT)
        for (int k = 0; k < 3; k++) roles[k] = pr_opcode_info[st.op].role[k];
    // The used operands alone when the unused ones are 0 (the assembler fills
    // the used slots from them); otherwise a, b and c up to the last non-zero one.
    bool show[3] = {false, false, false};
    bool unused_zero = st.op < OP_COUNT;
    for (int k = 0; k < 3; k++)
        if (roles[k] == ROLE_N && v[k] != 0) unused_zero = false;
    if (unused_zero) {
        for (int k = 0; k < 3; k++) show[k] = roles[k] != ROLE_N;
        if ((pr_opcode_info[st.op].flags & OPF_OPTIONAL_A) && st.a == 0) show[0] = false;
    } else {
        int last = -1;
        for (int k = 0; k < 3; k++)
            if (v[k] != 0 || (st.op < OP_COUNT && roles[k] != ROLE_N)) last = k;
        // a non-zero unused slot lies behind the used ones or between them
        // (NOT b), so more operands than used are shown: read in order
        for (int k = 0; k <= last; k++) show[k] = true;
    }
    std::string comment = std::to_string(s);
    // FILE:LINE from the line table: the source file of the function holding it.
    if (static_cast<size_t>(s) < dis.lines.size() && dis.lines[s] > 0 && static_cast<size_t>(s) < dis.holder.size() &&
        dis.holder[s] > 0)
        comment += "  " + CommentText(dis.functions[dis.holder[s]].source_file) + ":" + std::to_string(dis.lines[s]);
    bool first = true;
    for (int k = 0; k < 3; k++) {
        if (!show[k]) continue;
        line += first ? std::string(line.size() < 15 ? 15 - line.size() : 1, ' ') : ", ";
        first = false;
        if (roles[k] == ROLE_J) {
            int64_t target = s + static_cast<int16_t>(v[k]);
            if (target >= 0 && target < static_cast<int64_t>(dis.statements.size())) {
                line += Label(target);
            } else {
                int16_t off = static_cast<int16_t>(v[k]);
                line += (off >= 0 ? "+" : "") + std::to_string(off);
            }
        } else if (roles[k] == ROLE_N) {
            line += "#" + std::to_string(v[k]);
        } else {
            line += GlobalOperand(v[k]);
        }
    }
    // the values of constant operands, so the code reads without the tables
    for (int k = 0; k < 3; k++) {
        if (!show[k] || roles[k] == ROLE_J || roles[k] == ROLE_N) continue;
        const Definition* d = FirstGlobalDefAt(v[k]);
        const char* name = d ? AsmText(d->name) : nullptr;
        if (!TOOL_IsConstantName(name)) continue;
        int words = PR_TypeWords(d->type);
        if (v[k] + static_cast<size_t>(words) > dis.globals.size()) continue;
        std::string value = ValueText(d->type, v[k], words);
        if (value.size() > 40) value = value.substr(0, 37) + "...";
        if (!value.empty()) comment += "  #" + std::to_string(v[k]) + "=" + value;
    }
    if (st.op < OP_COUNT && (pr_opcode_info[st.op].flags & OPF_CALL) && st.a < dis.globals.size()) {
        int32_t fn = static_cast<int32_t>(dis.globals[st.a]);
        if (fn > 0 && static_cast<size_t>(fn) < dis.functions.size()) comment += "  calls " + CommentText(dis.functions[fn].name);
    }
    EmitWithComment(line, comment);
}

void EmitFunction(int64_t i) {
    const FunctionRecord& f = dis.functions[i];
    std::string about = "function " + std::to_string(i);
    if (i == 0 && f.entry_statement == 0 && f.name == 0) about += ": the null function";
    else about += ": " + CommentText(f.name);
    if (f.entry_statement < 0) {
        about += ", builtin " + std::to_string(-static_cast<int64_t>(f.entry_statement));
    } else if (i != 0) {
        about += " (" + CommentText(f.source_file) + "), " + std::to_string(f.param_count) + " parameter" +
                 (f.param_count == 1 ? "" : "s");
        about += ", frame #" + std::to_string(f.frame_start) + " + " + std::to_string(f.frame_words) + " words";
    }
    Emit("\n; %s\n", about.c_str());
    std::string line = ".funcdef";
    if (f.entry_statement != 0) {
        if (f.entry_statement > 0 && f.entry_statement < static_cast<int64_t>(dis.statements.size()))
            line += " entry_statement=" + Label(f.entry_statement);
        else
            line += " entry_statement=" + std::to_string(f.entry_statement);
    }
    if (f.name != 0) line += " name=" + TextRef(f.name);
    if (f.source_file != 0) line += " source_file=" + TextRef(f.source_file);
    if (f.frame_start != 0) line += " frame_start=" + std::to_string(f.frame_start);
    if (f.frame_words != 0) line += " frame_words=" + std::to_string(f.frame_words);
    if (f.param_count != 0) line += " param_count=" + std::to_string(f.param_count);
    int last = -1;
    for (int p = 0; p < 8; p++)
        if (f.param_words[p]) last = p;
    if (last >= 0) {
        line += " param_words=";
        for (int p = 0; p <= last; p++) line += (p ? "," : "") + std::to_string(f.param_words[p]);
    }
    if (f.profile_count != 0) line += " profile_count=" + std::to_string(f.profile_count);
    Emit("%s\n", line.c_str());
}

// Statements and function records: each record before its code when the
// table order allows, so a function reads from its header down.
void EmitCode() {
    std::set<int64_t> labels;
    int64_t n = static_cast<int64_t>(dis.statements.size());
    for (int64_t s = 0; s < n; s++) {
        const Statement& st = dis.statements[s];
        if (st.op >= OP_COUNT) continue;
        for (int k = 0; k < 3; k++)
            if (pr_opcode_info[st.op].role[k] == ROLE_J) {
                int64_t target = s + static_cast<int16_t>(k == 0 ? st.a : k == 1 ? st.b : st.c);
                if (target >= 0 && target < n) labels.insert(target);
            }
    }
    for (const FunctionRecord& f : dis.functions)
        if (f.entry_statement > 0 && f.entry_statement < n) labels.insert(f.entry_statement);
    Emit("\n; ---- statements (%lld) and functions (%lld)\n", static_cast<long long>(n),
         static_cast<long long>(dis.functions.size()));
    // Before each record, the statements up to the first entry of a compiled
    // function at or behind it in the table, so builtins stand between code.
    // The entries of the records not yet shown, function 0 aside.
    std::multiset<int64_t> entries;
    for (size_t j = 1; j < dis.functions.size(); j++) entries.insert(dis.functions[j].entry_statement);
    int64_t next = 0;
    for (size_t i = 0; i < dis.functions.size(); i++) {
        auto first = entries.lower_bound(next);
        int64_t upto = first != entries.end() && *first <= n ? *first : -1;
        for (; next < upto; next++) EmitStatement(next, labels);
        EmitFunction(static_cast<int64_t>(i));
        if (i != 0) entries.erase(entries.find(dis.functions[i].entry_statement));
    }
    for (; next < n; next++) EmitStatement(next, labels);
}

void EmitDefinitions() {
    std::vector<bool> shown(dis.globals.size(), false);
    Emit("\n; ---- global definitions (%zu)\n", dis.globaldefs.size());
    for (const Definition& d : dis.globaldefs) {
        std::string line = ".globaldef " + TypeText(d.type) + " #" + std::to_string(d.offset) + " " + TextRef(d.name);
        if (Saved(d.type)) line += " save";
        int words = PR_TypeWords(d.type);
        bool inside = d.offset + static_cast<size_t>(words) <= dis.globals.size();
        bool fresh = inside, nonzero = false;
        for (int k = 0; inside && k < words; k++) {
            fresh = fresh && !shown[d.offset + k];
            nonzero = nonzero || dis.globals[d.offset + k] != 0;
        }
        if (fresh && nonzero) {
            std::string value = ValueText(d.type, d.offset, words);
            if (!value.empty()) {
                line += " = " + value;
                for (int k = 0; k < words; k++) shown[d.offset + k] = true;
            }
        }
        Emit("%s\n", line.c_str());
    }
    Emit("\n; ---- field definitions (%zu)\n", dis.fielddefs.size());
    for (const Definition& d : dis.fielddefs) {
        std::string line = ".fielddef " + TypeText(d.type) + " #" + std::to_string(d.offset) + " " + TextRef(d.name);
        if (Saved(d.type)) line += " save";
        Emit("%s\n", line.c_str());
    }
    bool any = false;
    for (size_t i = 0; i < dis.globals.size(); i++) {
        if (shown[i] || dis.globals[i] == 0) continue;
        if (!any) Emit("\n; ---- other global values\n");
        any = true;
        std::string value;
        if (i == GLOBAL_MAIN_FUNCTION) {
            value = ValueText(TYPE_FUNCTION, i, 1);
            if (!value.empty()) value = "function " + value;
        } else if (i == GLOBAL_ARGUMENT_TEXT) {
            value = TextRef(static_cast<int32_t>(dis.globals[i]));
        }
        if (value.empty()) value = RawWordText(dis.globals[i]);
        const char* name = GlobalName(static_cast<int64_t>(i));
        EmitWithComment(".value #" + std::to_string(i) + " " + value, name ? name : "", 32);
    }
}

void EmitStrings() {
    Emit("\n; ---- strings (%zu bytes)\n.strings\n", dis.strings.size());
    size_t start = 0;
    while (start < dis.strings.size()) {
        size_t end = dis.strings.find('\0', start);
        bool raw = end == std::string::npos;
        if (raw) end = dis.strings.size();
        std::string line = std::string("    ") + (raw ? "raw " : "") +
                           TOOL_QuoteText(dis.strings.data() + start, end - start, HIGH_BYTES_ESCAPED);
        EmitWithComment(line, "str:" + std::to_string(start), 32);
        start = end + 1;
    }
    Emit(".end\n");
}

// The header's line on statements of an unknown opcode, which the loader
// refuses: the first one with its function and FILE:LINE, and how many more.
void EmitUnknownOpcodes() {
    const int64_t n = static_cast<int64_t>(dis.statements.size());
    int64_t first = -1, count = 0;
    for (int64_t s = 0; s < n; s++)
        if (dis.statements[s].op >= OP_COUNT && count++ == 0) first = s;
    if (count == 0) return;
    const std::vector<int32_t> holder =
        PR_MapStatements(dis.functions.data(), static_cast<int32_t>(dis.functions.size()), n);
    std::string where;
    if (const int32_t f = holder[first]; f > 0) {
        where = " in function " + CommentText(dis.functions[f].name);
        if (static_cast<size_t>(first) < dis.lines.size() && dis.lines[first] > 0)
            where += " at " + CommentText(dis.functions[f].source_file) + ":" + std::to_string(dis.lines[first]);
    }
    std::string more = count > 1 ? " (and " + std::to_string(count - 1) + " more)" : "";
    Emit("; refused: unknown opcode %u at statement %lld%s%s; progstool runs it with --unknown-opcodes=at-run\n",
         dis.statements[first].op, static_cast<long long>(first), where.c_str(), more.c_str());
}

bool Overlap(int64_t a0, int64_t a1, int64_t b0, int64_t b1) { return a0 < b1 && b0 < a1 && a0 < a1 && b0 < b1; }

void Disassemble(const char* path) {
    Decode();
    if (!dis.lines.empty())
        dis.holder = PR_MapStatements(dis.functions.data(), static_cast<int32_t>(dis.functions.size()),
                                      static_cast<int64_t>(dis.statements.size()));
    int64_t size[SECTION_COUNT], placed[SECTION_COUNT], layout[SECTION_COUNT];
    for (int s = 0; s < SECTION_COUNT; s++) size[s] = dis.count[s] * pr_sections[s].record_bytes;
    // Placements: only where the assembler's layout would put a section elsewhere.
    int64_t cursor = sizeof(ProgsHeader);
    for (int s = 0; s < SECTION_COUNT; s++) {
        placed[s] = -1;
        if (size[s] == 0) continue;
        if (dis.offset[s] != cursor) placed[s] = dis.offset[s];
        cursor = dis.offset[s] + size[s];
    }
    ASM_Layout(size, placed, layout);

    int64_t field_end = 0;
    for (const Definition& d : dis.fielddefs) field_end = std::max<int64_t>(field_end, d.offset + PR_TypeWords(d.type));
    int32_t computed[PROGS_HEADER_WORDS];
    PR_DefaultHeader(computed, layout, dis.count, static_cast<int32_t>(field_end));

    // Bytes that no section shows, and overlaps.
    int64_t file_size = static_cast<int64_t>(dis.file.size());
    std::vector<bool> covered(dis.file.size(), false);
    for (int64_t b = 0; b < std::min<int64_t>(file_size, sizeof(ProgsHeader)); b++) covered[b] = true;
    bool overlap = false;
    for (int s = 0; s < SECTION_COUNT; s++) {
        if (!size[s]) continue;
        if (Overlap(0, sizeof(ProgsHeader), dis.offset[s], dis.offset[s] + size[s])) overlap = true;
        for (int t = 0; t < s; t++)
            if (size[t] && Overlap(dis.offset[t], dis.offset[t] + size[t], dis.offset[s], dis.offset[s] + size[s]))
                overlap = true;
        for (int64_t b = dis.offset[s]; b < dis.offset[s] + size[s]; b++) covered[b] = true;
    }
    struct Run {
        int64_t at;
        std::vector<uint8_t> bytes;
    };
    std::vector<Run> runs;
    for (int64_t b = 0; b < file_size; b++) {
        if (covered[b] || dis.file[b] == 0) continue;
        if (runs.empty() || runs.back().at + static_cast<int64_t>(runs.back().bytes.size()) != b ||
            runs.back().bytes.size() == 16)
            runs.push_back({b, {}});
        runs.back().bytes.push_back(dis.file[b]);
    }
    int64_t end = sizeof(ProgsHeader);
    for (int s = 0; s < SECTION_COUNT; s++) end = std::max(end, layout[s] + size[s]);
    for (const Run& r : runs) end = std::max<int64_t>(end, r.at + static_cast<int64_t>(r.bytes.size()));

    std::vector<int> overridden;
    for (int w = 0; w < PROGS_HEADER_WORDS; w++)
        if (dis.header[w] != computed[w]) overridden.push_back(w);
    bool truncated = false;
    for (int s = 0; s < SECTION_COUNT; s++)
        if (dis.header[pr_sections[s].count_word] != dis.count[s]) truncated = true;

    const ProgsHeader& h = *reinterpret_cast<const ProgsHeader*>(dis.header);
    // escaped as in a text literal, so a line end in the name stays in the comment
    std::string quoted_path = TOOL_QuoteText(path, strlen(path), HIGH_BYTES_ESCAPED);
    Emit("; progstool dis: %s, %lld bytes\n", quoted_path.substr(1, quoted_path.size() - 2).c_str(),
         static_cast<long long>(file_size));
    Emit("; version %d, vars_check %d, %d entity field words\n", h.version, h.vars_check, h.entity_field_words);
    Emit("; layout: strings @%d (%d bytes), statements @%d (%d), functions @%d (%d), globaldefs @%d (%d),\n"
         ";         fielddefs @%d (%d), globals @%d (%d words)\n",
         h.strings_offset, h.strings_size, h.statements_offset, h.statement_count, h.functions_offset,
         h.function_count, h.globaldefs_offset, h.globaldef_count, h.fielddefs_offset, h.fielddef_count,
         h.globals_offset, h.global_count);
    if (file_size < static_cast<int64_t>(sizeof(ProgsHeader)))
        Emit("; irregular: the file is shorter than its 60-byte header\n");
    if (overlap) Emit("; irregular: sections overlap each other or the header; each is shown from the shared bytes\n");
    if (truncated) Emit("; irregular: the header counts records that are not in the file; only those inside are shown\n");
    if (!runs.empty()) Emit("; irregular: non-zero bytes outside every section, written out with .bytes\n");
    EmitUnknownOpcodes();
    Emit(".explicit\n");
    for (int w : overridden) Emit(".header %-18s %d\n", asm_header_names[w], dis.header[w]);
    for (int s = 0; s < SECTION_COUNT; s++)
        if (placed[s] >= 0) Emit(".place %-10s %lld\n", pr_sections[s].name, static_cast<long long>(placed[s]));
    Emit(".globals %zu\n", dis.globals.size());
    if (file_size != end) Emit(".file_size %lld\n", static_cast<long long>(file_size));
    for (const Run& r : runs) {
        std::string line = ".bytes " + std::to_string(r.at);
        char hex[4];
        for (uint8_t b : r.bytes) {
            snprintf(hex, sizeof hex, " %02x", b);
            line += hex;
        }
        Emit("%s\n", line.c_str());
    }
    EmitStrings();
    EmitCode();
    EmitDefinitions();
}

}  // namespace

std::string TOOL_Disassemble(std::vector<uint8_t> file, const char* name, std::vector<int32_t> lines) {
    dis = Disassembly{};
    dis.file = std::move(file);
    dis.lines = std::move(lines);
    Disassemble(name);
    std::string text = std::move(dis.out);
    dis = Disassembly{};
    return text;
}

// The usage of progstool dis.
static void DisUsage() {
    printf("usage: progstool dis PROGRAM\n\n"
           "Prints the program file PROGRAM (- for standard input) as text on standard\n"
           "output: header, strings, statements with labels, function records,\n"
           "definitions and initial values. progstool asm turns the text back into the\n"
           "same bytes. The file is read as it is, so refused files can be read too;\n"
           "one that cannot be read, or holds more than 2 GB, is named on standard error\n"
           "with status 1. With the line table beside PROGRAM (its extension replaced\n"
           "by .lno), each statement's comment shows its FILE:LINE.\n");
}

int TOOL_Dis(int argc, char** argv) {
    std::vector<char*> words;
    int status = TOOL_ParseOptions("dis", argc, argv, {}, true, &words);
    if (status == TOOL_HELP) {
        DisUsage();
        return 0;
    }
    if (status) return status;
    if (words.empty()) return TOOL_MissingOperand("dis", "PROGRAM");
    if (words.size() > 1) return TOOL_UsageError("dis", "unexpected argument '%s'", words[1]);
    const char* path = words[0];
    std::vector<uint8_t> file;
    std::string error;
    if (!TOOL_ReadInput(path, PROGS_MAX_FILE_BYTES, true, &file, &error)) return TOOL_Fail("dis", "%s", error.c_str());
    // The line table beside a named program file, when it matches the header.
    std::vector<int32_t> lines;
    LineCounts counts;
    if (strcmp(path, "-") != 0 && PR_LineCountsOfImage(file.data(), file.size(), &counts))
        PR_ReadLinesFor(path, counts, &lines);
    std::string text = TOOL_Disassemble(std::move(file), TOOL_InputName(path).c_str(), std::move(lines));
    if (fwrite(text.data(), 1, text.size(), stdout) != text.size() || fflush(stdout) != 0)
        return TOOL_Fail("dis", "cannot write standard output: %s", strerror(errno));
    return 0;
}
