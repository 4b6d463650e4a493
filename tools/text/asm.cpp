// tools/text/asm.cpp: progstool asm, which turns the program text form into a
// program file: the passes over the source, names and labels resolved, the
// warnings, and the command itself.
//
// The source is read twice. The first reading only gathers what the layout
// must know in advance: the words that explicit placements hold anywhere in
// the text and the size of every function's frame. The second reads every
// line for real, lays out the declared globals and frames around the held
// words, stores texts and records the statements with their operands
// unresolved; then names, labels and constants are resolved (the constants
// allocated behind everything declared), and the file is built.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>

#include <sys/stat.h>

#include "progs/pr_lines.h"
#include "tools/tool.h"
#include "tools/text/asm.h"
#include "tools/tool_input.h"
#include "tools/tool_output.h"

AsmImage img;
Assembler as;

namespace {

// The lines of [text]; a final line end adds no empty line.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); i++) {
        if (i == text.size() || text[i] == '\n') {
            if (i > start || i < text.size()) lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

// One reading of every line.
void ReadLines(const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); i++) {
        as.line = static_cast<int>(i) + 1;
        std::vector<Token> toks = ASM_Tokenize(lines[i]);
        Cursor c{&toks, 0};
        if (c.AtEnd()) continue;
        const Token* first = c.Peek();
        std::string word = first->kind == T_WORD ? first->text : "";
        if (!as.started && !ASM_IsSetting(word)) ASM_Begin();
        if (!word.empty() && word[0] == '.') {
            ASM_Directive(c, word, lines, i);
            continue;
        }
        if (first->kind == T_WORD && word.size() > 1 && word.back() == ':' &&
            ASM_IsIdentifier(word.substr(0, word.size() - 1))) {
            std::string label = word.substr(0, word.size() - 1);
            std::map<std::string, int32_t>& table = as.scope >= 0 ? as.scopes[as.scope].labels : as.labels;
            if (!table.emplace(label, static_cast<int32_t>(img.statements.size())).second)
                ASM_Fail("label '%s' is defined twice", label.c_str());
            c.Next();
            if (c.AtEnd()) continue;
        }
        if (!c.PeekIs(T_WORD))
            ASM_Fail("expected a statement, a label or a directive, found %s", ASM_Show(c.Peek()).c_str());
        ASM_Statement(c);
    }
    if (as.scope >= 0) ASM_Fail("expected .end of the function before the end of the file");
    if (!as.started) ASM_Begin();
}

// A label's statement in [scope], then at file level; -1 when undefined.
int64_t FindLabel(const std::string& name, int scope) {
    if (scope >= 0) {
        auto found = as.scopes[scope].labels.find(name);
        if (found != as.scopes[scope].labels.end()) return found->second;
    }
    auto found = as.labels.find(name);
    return found != as.labels.end() ? found->second : -1;
}

// The global word called [name] in [scope], then at file level, then among the system words; -1 for none.
int64_t LookupName(const std::string& name, int scope) {
    if (scope >= 0) {
        auto found = as.scopes[scope].names.find(name);
        if (found != as.scopes[scope].names.end()) return found->second;
    }
    auto found = as.names.find(name);
    if (found != as.names.end()) return found->second;
    return TOOL_SystemWordIndex(name);
}

// The 16 bits of operand [o] in role [role] of statement [s].
uint16_t ResolveOperand(const Operand& o, PR_OperandRole role, int32_t s, int scope) {
    if (o.kind == Operand::NONE) return 0;
    if (role == ROLE_J) {
        int64_t offset;
        switch (o.kind) {
        case Operand::INDEX: return static_cast<uint16_t>(o.number);
        case Operand::SIGNED: offset = o.number; break;
        case Operand::ABSOLUTE: offset = o.number - s; break;
        case Operand::NAME: {
            if (o.number != 0)  // a label names one statement: no +K words behind it
                ASM_Fail("expected a branch target (a label, +N, -N or @N), found '%s+%lld'", o.name.c_str(),
                         static_cast<long long>(o.number));
            int64_t target = FindLabel(o.name, scope);
            if (target < 0)
                ASM_Fail("expected a label, found '%s', which no label of this function or file names", o.name.c_str());
            offset = target - s;
            break;
        }
        default: ASM_Fail("expected a branch target (a label, +N, -N or @N)");
        }
        if (offset < -32768 || offset > 32767)
            ASM_Fail("branch offset %lld does not fit 16 bits", static_cast<long long>(offset));
        return static_cast<uint16_t>(static_cast<int16_t>(offset));
    }
    int64_t index;
    switch (o.kind) {
    case Operand::INDEX: index = o.number; break;
    case Operand::NAME: {
        index = LookupName(o.name, scope);
        if (index < 0) ASM_Fail("expected a global, found '%s', which names none", o.name.c_str());
        index += o.number;
        break;
    }
    case Operand::SIGNED:
        if (!o.has_float) ASM_Fail("expected a global");
        index = ASM_ConstantGlobal(o.constant);
        break;
    case Operand::CONSTANT:
        if (o.constant.kind != Value::WORDS) ASM_Fail("expected a global, found '%s'", o.constant.name.c_str());
        index = ASM_ConstantGlobal(o.constant);
        break;
    default: ASM_Fail("expected a global, found a statement number");
    }
    if (index > 0xFFFF) ASM_Fail("global #%lld does not fit a 16-bit operand", static_cast<long long>(index));
    return static_cast<uint16_t>(index);
}

// The name of global definition [d], or null when its reference leaves the string block.
const char* DefinitionName(const Definition& d) {
    return d.name >= 0 && static_cast<size_t>(d.name) < img.strings.size() ? img.strings.c_str() + d.name : nullptr;
}

// The names of the global definitions by word, built once for the checks of
// #N(name) when the strings block is complete: the texts stay in the block,
// so a large text that many definitions name is never copied.
std::multimap<int64_t, const char*> NamesByWord() {
    std::multimap<int64_t, const char*> names;
    for (const Definition& d : img.globaldefs)
        if (const char* text = DefinitionName(d)) names.emplace(d.offset, text);
    return names;
}

// True when a global definition at [index] ([names]) or the system word there is called [name].
bool IndexCarriesName(const std::multimap<int64_t, const char*>& names, int64_t index, const std::string& name) {
    auto [from, to] = names.equal_range(index);
    for (auto it = from; it != to; ++it)
        if (it->second == name) return true;
    return TOOL_SystemWordIndex(name) == index;
}

// The operand a known opcode [op] writes into (1 for b, 2 for c); -1 for none.
int WrittenOperand(uint16_t op) {
    if (pr_opcode_info[op].flags & OPF_WRITES_B) return 1;
    return pr_opcode_info[op].flags & OPF_WRITES_C ? 2 : -1;
}

// Warns of statements that write into a constant's word (a definition named TOOL_CONSTANT_NAME).
void WarnWritesIntoConstants() {
    std::set<int64_t> constant;
    for (const Definition& d : img.globaldefs) {
        const char* text = DefinitionName(d);
        if (TOOL_IsConstantName(text))
            for (int k = 0; k < PR_TypeWords(d.type); k++) constant.insert(d.offset + k);
    }
    if (constant.empty()) return;
    for (size_t s = 0; s < img.statements.size(); s++) {
        const Statement& st = img.statements[s];
        if (st.op >= OP_COUNT) continue;
        int k = WrittenOperand(st.op);
        if (k < 0) continue;
        uint16_t at = k == 1 ? st.b : st.c;
        int words = pr_opcode_info[st.op].role[k] == ROLE_V ? 3 : 1;
        for (int w = 0; w < words; w++)
            if (constant.count(at + w)) {
                as.line = as.pending[s].line;
                ASM_Warn("%s writes into #%d, a constant (%s): every use of that constant changes",
                         pr_opcode_info[st.op].name, at + w, TOOL_CONSTANT_NAME);
                break;
            }
    }
}

// Resolves the statements' operands, checks #N(name), fills entry labels and
// the pending values, sets the start function and warns.
void SecondPass() {
    for (size_t s = 0; s < img.statements.size(); s++) {
        const PendingStatement& p = as.pending[s];
        as.line = p.line;
        uint16_t v[3];
        for (int k = 0; k < 3; k++) {
            PR_OperandRole role = p.op < OP_COUNT ? pr_opcode_info[p.op].role[k] : ROLE_W;
            if (role == ROLE_N) role = ROLE_W;
            v[k] = ResolveOperand(p.operand[k], role, static_cast<int32_t>(s), p.scope);
        }
        img.statements[s] = {p.op, v[0], v[1], v[2]};
    }
    const std::multimap<int64_t, const char*> names = NamesByWord();
    for (size_t s = 0; s < img.statements.size(); s++) {
        const PendingStatement& p = as.pending[s];
        as.line = p.line;
        for (int k = 0; k < 3; k++) {
            const Operand& o = p.operand[k];
            if (o.kind == Operand::INDEX && o.annotated && !IndexCarriesName(names, o.number, o.name))
                ASM_Fail("expected the name of global #%lld inside '( )', found '%s'", static_cast<long long>(o.number),
                         o.name.c_str());
        }
    }
    for (const PendingEntry& e : as.entries) {
        as.line = e.line;
        int64_t target = FindLabel(e.label, e.scope);
        if (target < 0) ASM_Fail("expected a label for entry_statement, found '%s'", e.label.c_str());
        img.functions[e.function].entry_statement = static_cast<int32_t>(target);
    }
    std::map<std::string, int64_t> fields_by_name;
    for (const PendingValue& pv : as.values) {
        as.line = pv.line;
        const Value& v = pv.value;
        if (v.kind == Value::FUNCTION_NAME) {
            auto found = as.function_by_name.find(v.name);
            if (found == as.function_by_name.end()) ASM_Fail("expected a function name, found '%s'", v.name.c_str());
            ASM_WriteWord(pv.index, static_cast<uint32_t>(found->second));
        } else if (v.kind == Value::FIELD_NAME) {
            if (fields_by_name.empty())  // the field definitions by name, the first of each name
                for (const Definition& d : img.fielddefs)
                    if (const char* text = DefinitionName(d)) fields_by_name.emplace(text, d.offset);
            int64_t field = -1;
            auto found = as.field_by_name.find(v.name);
            if (found != as.field_by_name.end()) field = found->second;
            auto defined = fields_by_name.find(v.name);
            if (field < 0 && defined != fields_by_name.end()) field = defined->second;
            if (field < 0) ASM_Fail("expected a field name, found '%s'", v.name.c_str());
            ASM_WriteWord(pv.index, static_cast<uint32_t>(field));
        } else {
            for (int k = 0; k < v.words; k++) ASM_WriteWord(pv.index + k, v.w[k]);
        }
    }
    std::string start = as.start_name;
    as.line = as.start_line;
    if (start.empty() && !as.explicit_form && as.function_by_name.count("main")) start = "main";
    if (!start.empty()) {
        auto found = as.function_by_name.find(start);
        if (found == as.function_by_name.end())
            ASM_Fail("expected the name of a function after .start, found '%s'", start.c_str());
        ASM_WriteWord(GLOBAL_MAIN_FUNCTION, static_cast<uint32_t>(found->second));
    } else if (!as.explicit_form && !as.placed_words.count(GLOBAL_MAIN_FUNCTION)) {
        as.line = 0;
        ASM_Warn("no start function: word 41 stays 0 (write a function main, or name one with .start)");
    }
    WarnWritesIntoConstants();
}

// Starts the assembler and the image afresh for the source [path].
void Reset(const std::string& path, int64_t max_file_bytes) {
    as = Assembler{};
    img = AsmImage{};
    as.path = path;
    as.max_file_bytes = max_file_bytes;
    size_t slash = path.find_last_of('/');
    as.base_name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// True when [text] starts as a program file does: the version word 6.
bool LooksLikeProgramFile(const std::string& text) {
    return text.size() >= 4 && text[0] == PROGS_VERSION && text[1] == 0 && text[2] == 0 && text[3] == 0;
}

// The usage of progstool asm, on standard output.
void Usage() {
    printf("usage: progstool asm [--werror] [--no-lines] SOURCE [-o OUT]\n\n"
           "Assembles the text program SOURCE (- reads standard input) into the\n"
           "program file OUT (default progs.dat; - writes standard output).\n"
           "Errors go to standard error as FILE:LINE: message, with exit status 1;\n"
           "OUT is then left as it was. Warnings (FILE:LINE: warning: ...) go to\n"
           "standard error too and leave the status 0; --werror makes them errors.\n"
           "OUT is replaced only once the whole file is written, and never when it\n"
           "is SOURCE itself. The text form is described in docs/asm.md.\n"
           "Beside a regular OUT goes its line table (OUT with the extension .lno):\n"
           "the line of SOURCE each statement came from, for run --lines, debug,\n"
           "run --coverage and dis. --no-lines leaves it out.\n"
           "Options may come before or after SOURCE; -o OUT is also --output=OUT.\n\n%s",
           TOOL_SPELLINGS_USAGE);
}

// Writes the line table of the program [bytes] just written to [output]
// beside it: each statement's line of [source] (0 for the statement asm
// puts first). Only beside a regular file, and never over an input: a
// table that would replace [source] or [output] is refused. A FIFO, a
// device or a socket in the table's place is left alone with a warning,
// never opened: the user did not name it, and its open could wait.
bool WriteLineTable(const std::string& source, const std::string& output, const std::vector<uint8_t>& bytes) {
    struct stat st;
    if (output == "-" || stat(output.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    LineCounts counts;
    if (!PR_LineCountsOfImage(bytes.data(), bytes.size(), &counts) || counts.statement_count < 0 ||
        static_cast<size_t>(counts.statement_count) != as.pending.size())
        return true;  // a header that counts other statements (.header) gets no table
    const std::string table = PR_LinesPathFor(output);
    if (stat(table.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        fprintf(stderr, "progstool asm: warning: not writing the line table %s: it is not a regular file\n",
                table.c_str());
        return true;
    }
    std::vector<int32_t> lines;
    lines.reserve(as.pending.size());
    for (const PendingStatement& p : as.pending) lines.push_back(p.line);
    std::vector<uint8_t> image = PR_BuildLines(counts, lines);
    return TOOL_WriteOutput("progstool asm", table, {source, output}, image.data(), image.size());
}

}  // namespace

bool ASM_Assemble(const std::string& path, const std::string& text, int64_t max_file_bytes,
                  std::vector<uint8_t>* bytes, std::string* error) {
    bytes->clear();
    if (LooksLikeProgramFile(text)) {
        *error = path + ": this is a program file; progstool dis prints it as text";
        return false;
    }
    try {
        std::vector<std::string> lines = SplitLines(text);
        Reset(path, max_file_bytes);
        as.collecting = true;
        ReadLines(lines);
        std::vector<bool> held = std::move(as.held);
        std::vector<int64_t> frames = std::move(as.frame_sizes);
        Reset(path, max_file_bytes);
        as.held = std::move(held);
        as.frame_sizes = std::move(frames);
        ReadLines(lines);
        SecondPass();
        std::stable_sort(as.warnings.begin(), as.warnings.end(), [](const AsmWarning& a, const AsmWarning& b) {
            return (a.line == 0 ? INT32_MAX : a.line) < (b.line == 0 ? INT32_MAX : b.line);
        });
        *bytes = ASM_BuildFile(img);
    } catch (const AsmError& e) {
        *error = e.message;
        return false;
    } catch (const std::bad_alloc&) {  // a layout far beyond the memory at hand
        *error = path + ": not enough memory for a file of this layout";
        return false;
    }
    return true;
}

// progstool asm SOURCE [-o OUT] [--werror]: reads the options, assembles
// the text of SOURCE ("-": standard input) and writes the file to OUT
// (progs.dat) through the tool output, which never writes over an input.
// Status 0 when written, 1 on an error in the text, a read or write failure
// or a warning under --werror, 2 on a usage error.
int TOOL_Asm(int argc, char** argv) {
    const char* output_name = "progs.dat";
    bool werror = false, no_lines = false;
    const std::vector<TOOL_Option> options = {
        {"output", 'o', "FILE", false, TOOL_SetText(&output_name)},
        {"werror", 0, nullptr, false, TOOL_SetFlag(&werror)},
        {"no-lines", 0, nullptr, false, TOOL_SetFlag(&no_lines)},
    };
    std::vector<char*> words;
    int status = TOOL_ParseOptions("asm", argc, argv, options, true, &words);
    if (status == TOOL_HELP) {
        Usage();
        return 0;
    }
    if (status) return status;
    if (words.empty()) return TOOL_MissingOperand("asm", "SOURCE");
    if (words.size() > 1) return TOOL_UsageError("asm", "unexpected argument '%s'", words[1]);
    const std::string source = words[0], output = output_name;
    if (!TOOL_CheckOutput("progstool asm", output, {source})) return 1;
    std::vector<uint8_t> input;
    std::string error;
    if (!TOOL_ReadInput(source.c_str(), TOOL_TEXT_LIMIT, true, &input, &error))
        return TOOL_Fail("asm", "%s", error.c_str());
    std::vector<uint8_t> bytes;
    std::string path = source == "-" ? "<stdin>" : source;
    bool ok = ASM_Assemble(path, std::string(input.begin(), input.end()), PROGS_MAX_FILE_BYTES, &bytes, &error);
    fflush(stdout);
    if (!ok) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    for (const AsmWarning& w : as.warnings) fprintf(stderr, "%s\n", w.message.c_str());
    if (werror && !as.warnings.empty())
        return TOOL_Fail("asm", "%zu warning%s and --werror: %s not written", as.warnings.size(),
                         as.warnings.size() == 1 ? "" : "s", output.c_str());
    if (!TOOL_WriteOutput("progstool asm", output, {source}, bytes.data(), bytes.size())) return 1;
    if (no_lines) return 0;
    return WriteLineTable(source, output, bytes) ? 0 : 1;
}
