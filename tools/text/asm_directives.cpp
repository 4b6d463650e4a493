// tools/text/asm_directives.cpp: progstool asm's lines: the declarations of
// the convenient form, the explicit records and settings, and the statements.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "tools/text/asm.h"

namespace {

// The largest global word a text may give a value: the last one a file can hold.
int64_t LastGlobalWord() { return (as.max_file_bytes - static_cast<int64_t>(sizeof(ProgsHeader))) / 4 - 1; }

// A name for the global word [index]; a second declaration of the name is an error.
void Declare(std::map<std::string, int64_t>& table, const std::string& name, int64_t index) {
    if (!table.emplace(name, index).second) ASM_Fail("'%s' is declared twice", name.c_str());
}

// The longest text of the strings block that a definition or a .funcdef
// record names and that is taken as a name to refer to it by: longer texts
// are kept, but only the number refers to them (dis writes them as str:N).
// The bound keeps the cost of many records naming one large text linear.
constexpr size_t NAME_LIMIT = 1023;

// The text at [offset] of the strings block when it can serve as a name
// (inside the block, at most NAME_LIMIT bytes), else null.
const char* NameAt(int32_t offset) {
    if (offset < 0 || static_cast<size_t>(offset) >= img.strings.size()) return nullptr;
    const char* text = img.strings.c_str() + offset;
    return strnlen(text, NAME_LIMIT + 1) <= NAME_LIMIT ? text : nullptr;
}

// "save" after a definition's name.
bool ReadSave(Cursor& c) {
    if (!c.PeekWord("save")) return false;
    c.Next();
    return true;
}

// True when the next token is a #N position.
bool PeekPosition(const Cursor& c) { return c.PeekIs(T_WORD) && c.Peek()->text[0] == '#'; }

// "= VALUE" for the [words] words at [at] of [type], or zeros without one.
void ReadInitialValue(Cursor& c, int64_t at, uint16_t type, int words) {
    if (c.PeekIs(T_EQUALS)) {
        c.Next();
        as.values.push_back({as.line, at, type, ASM_ExpectValue(c, type)});
    } else {
        for (int k = 0; k < words; k++) ASM_WriteWord(at + k, 0);
    }
}

// .global TYPE NAME [#N] [save] [= VALUE]
void DoGlobal(Cursor& c) {
    uint16_t type = ASM_ExpectValueType(c);
    std::string name = ASM_ExpectIdentifier(c, "a global name");
    int64_t at = -1;
    if (PeekPosition(c)) at = ASM_ExpectPosition(c, "the global's first word", 65535);
    bool save = ReadSave(c);
    int words = PR_TypeWords(type);
    if (at >= 0) ASM_PlaceExplicitly(at, words, "'" + name + "'", c.PeekIs(T_EQUALS));
    else at = ASM_Allocate(words);
    Declare(as.names, name, at);
    ASM_AddGlobalDef(static_cast<uint16_t>(type | (save ? DEF_SAVEGLOBAL : 0)), at, ASM_Intern(name));
    ReadInitialValue(c, at, type, words);
    ASM_ExpectEnd(c);
}

// .local TYPE NAME [= VALUE], inside a .function: one more word run of the frame.
void DoLocal(Cursor& c) {
    if (as.scope < 0) ASM_Fail("expected .local inside a .function");
    uint16_t type = ASM_ExpectValueType(c);
    std::string name = ASM_ExpectIdentifier(c, "a local name");
    int words = PR_TypeWords(type);
    int64_t at = ASM_AllocateInFrame(words);
    as.frame_words += words;
    Declare(as.scopes[as.scope].names, name, at);
    ASM_AddGlobalDef(type, at, ASM_Intern(name));
    ReadInitialValue(c, at, type, words);
    ASM_ExpectEnd(c);
}

// .globaldef / .fielddef TYPE #N NAME [save] [= VALUE]: one definition record as given.
void DoDefinition(Cursor& c, bool field) {
    uint16_t type = ASM_ExpectType(c);
    int64_t at = ASM_ExpectPosition(c, field ? "the field's word" : "the global's first word", 65535);
    int32_t name = ASM_ExpectTextRef(c, "the definition's name");
    if (ReadSave(c)) type |= DEF_SAVEGLOBAL;
    if (field) {
        img.fielddefs.push_back({type, static_cast<uint16_t>(at), name});
        img.field_end = std::max<int64_t>(img.field_end, at + PR_TypeWords(type));
        ASM_ExpectEnd(c);
        return;
    }
    const char* text = NameAt(name);
    ASM_PlaceExplicitly(at, PR_TypeWords(type), text ? "'" + std::string(text) + "'" : "a .globaldef",
                        c.PeekIs(T_EQUALS));
    ASM_AddGlobalDef(type, at, name);
    if (text && ASM_IsIdentifier(text)) as.names.emplace(text, at);  // the first definition of a name wins
    if (c.PeekIs(T_EQUALS)) {
        c.Next();
        as.values.push_back({as.line, at, type, ASM_ExpectValue(c, type)});
    }
    ASM_ExpectEnd(c);
}

// .field TYPE NAME [#N]: a field definition and, in the convenient form, the
// global of type field that holds its word number.
void DoField(Cursor& c) {
    uint16_t type = ASM_ExpectValueType(c);
    std::string name = ASM_ExpectIdentifier(c, "a field name");
    int64_t at = PeekPosition(c) ? ASM_ExpectPosition(c, "the field's word", 65535) : as.field_cursor;
    int words = PR_TypeWords(type);
    as.field_cursor = std::max<int64_t>(as.field_cursor, at + words);
    img.field_end = std::max<int64_t>(img.field_end, at + words);
    if (as.field_by_name.count(name)) ASM_Fail("field '%s' is declared twice", name.c_str());
    as.field_by_name.emplace(name, at);
    int32_t ref = ASM_Intern(name);
    // Field definition 0 is never shown by dumps or written as entity text:
    // compilers leave it empty, and so does the convenient form.
    if (img.fielddefs.empty() && !as.explicit_form) img.fielddefs.push_back({TYPE_VOID, 0, 0});
    img.fielddefs.push_back({type, static_cast<uint16_t>(at), ref});
    if (!as.explicit_form) {
        int64_t g = ASM_Allocate(1);
        Declare(as.names, name, g);
        ASM_AddGlobalDef(TYPE_FIELD, g, ref);
        ASM_WriteWord(g, static_cast<uint32_t>(at));
    }
    ASM_ExpectEnd(c);
}

const char* const function_keys[] = {"entry_statement", "frame_start", "frame_words", "profile_count",
                                     "name",            "source_file", "param_count", "param_words"};

// key = value pairs of a function record, applied to [f] ([index] in the table).
void ReadFunctionFields(Cursor& c, FunctionRecord& f, int32_t index, std::map<std::string, int64_t>* given) {
    while (!c.AtEnd()) {
        const Token* key = c.Next();
        int k = -1;
        for (int i = 0; i < 8; i++)
            if (key->kind == T_WORD && key->text == function_keys[i]) k = i;
        if (k < 0)
            ASM_Fail("expected a function field (entry_statement, frame_start, frame_words, profile_count, name, "
                     "source_file, param_count, param_words), found %s",
                     ASM_Show(key).c_str());
        if (!c.PeekIs(T_EQUALS)) ASM_Fail("expected '=' after %s", key->text.c_str());
        c.Next();
        if (given) (*given)[key->text] = 1;
        switch (k) {
        case 0: {
            const Token* t = c.Peek();
            int64_t v;
            if (t && t->kind == T_WORD && !ASM_ParseInt(t->text, &v)) {
                if (!ASM_IsIdentifier(t->text)) ASM_Fail("expected a label or a number, found %s", ASM_Show(t).c_str());
                as.entries.push_back({as.line, index, t->text, as.scope});
                c.Next();
            } else {
                f.entry_statement = static_cast<int32_t>(ASM_ExpectInt32(c, "a statement number"));
            }
            break;
        }
        case 1: f.frame_start = static_cast<int32_t>(ASM_ExpectInt32(c, "a global word number")); break;
        case 2: f.frame_words = static_cast<int32_t>(ASM_ExpectInt32(c, "a word count")); break;
        case 3: f.profile_count = static_cast<int32_t>(ASM_ExpectInt32(c, "a count")); break;
        case 4: f.name = ASM_ExpectTextRef(c, "the function's name"); break;
        case 5: f.source_file = ASM_ExpectTextRef(c, "the source file name"); break;
        case 6: f.param_count = static_cast<int32_t>(ASM_ExpectInt32(c, "a parameter count")); break;
        case 7:
            for (int p = 0; p < 8; p++) {
                int64_t w = ASM_ExpectIntIn(c, "a parameter's word count", 0, 255);
                f.param_words[p] = static_cast<uint8_t>(w);
                if (!c.PeekIs(T_COMMA)) {
                    for (int q = p + 1; q < 8; q++) f.param_words[q] = 0;
                    break;
                }
                c.Next();
                if (p == 7) ASM_Fail("expected at most 8 parameter word counts");
            }
            break;
        }
    }
}

// The string reference of the source file name that a function without one
// of its own records: the .source setting, else the input's base name.
int32_t DefaultSource() { return ASM_Intern(as.has_source ? as.source_text : as.base_name); }

// The global of type function that names function [index], in the convenient form.
void FunctionGlobal(const std::string& name, int32_t index, int32_t name_ref) {
    if (as.function_by_name.count(name)) ASM_Fail("function '%s' is declared twice", name.c_str());
    as.function_by_name.emplace(name, index);
    if (as.explicit_form) return;
    int64_t g = ASM_Allocate(1);
    Declare(as.names, name, g);
    ASM_AddGlobalDef(TYPE_FUNCTION, g, name_ref);
    ASM_WriteWord(g, static_cast<uint32_t>(index));
}

// The builtins the interpreter has: numbers 1 to 43.
constexpr int64_t LAST_BUILTIN = 43;

// .builtin NAME NUMBER [field = value ...]
void DoBuiltin(Cursor& c) {
    std::string name = ASM_ExpectIdentifier(c, "a builtin name");
    // entry_statement is -NUMBER: 0 or a negative number would make a compiled function.
    int64_t number = ASM_ExpectIntIn(c, "the builtin's number", 1, INT32_MAX);
    if (number > LAST_BUILTIN)
        ASM_Warn("builtin number %lld is outside 1 to %lld: calling '%s' fails", static_cast<long long>(number),
                 static_cast<long long>(LAST_BUILTIN), name.c_str());
    FunctionRecord f{};
    f.entry_statement = static_cast<int32_t>(-number);
    f.name = ASM_Intern(name);
    f.source_file = DefaultSource();
    int32_t index = static_cast<int32_t>(img.functions.size());
    FunctionGlobal(name, index, f.name);
    ReadFunctionFields(c, f, index, nullptr);
    img.functions.push_back(f);
}

// .funcdef field = value ...: one function record as given, every field 0 unless named.
void DoFuncdef(Cursor& c) {
    FunctionRecord f{};
    int32_t index = static_cast<int32_t>(img.functions.size());
    ReadFunctionFields(c, f, index, nullptr);
    img.functions.push_back(f);
    if (f.frame_start >= 0 && f.frame_words > 0)  // the frame's words are in use, named or not
        ASM_Hold(f.frame_start, std::min<int64_t>(f.frame_words, 65536));
    const char* text = NameAt(f.name);
    if (text && *text) as.function_by_name.emplace(text, index);
}

// .function NAME(TYPE NAME, ...) [field = value ...]: a compiled function whose
// statements follow up to .end; its parameters and locals form its frame, one
// run of words laid out at once (its size is what the first reading found).
void DoFunction(Cursor& c) {
    if (as.scope >= 0) ASM_Fail("expected .end before the next .function");
    std::string name = ASM_ExpectIdentifier(c, "a function name");
    FunctionRecord f{};
    f.entry_statement = static_cast<int32_t>(img.statements.size());
    f.name = ASM_Intern(name);
    f.source_file = DefaultSource();
    int32_t index = static_cast<int32_t>(img.functions.size());
    FunctionGlobal(name, index, f.name);
    as.scopes.push_back({});
    as.scope = static_cast<int>(as.scopes.size()) - 1;
    as.open_function = index;
    as.function_line = as.line;
    as.function_name = name;
    as.frame_words = 0;
    if (as.collecting || static_cast<size_t>(as.frames_seen) >= as.frame_sizes.size()) {
        as.frame_next = as.cursor;  // laid out word by word, as the declarations come
        as.frame_limit = -1;
    } else {
        as.frame_next = ASM_Allocate(as.frame_sizes[as.frames_seen++]);
        as.frame_limit = as.cursor;
    }
    int64_t frame_start = as.frame_next;
    if (c.PeekIs(T_LPAREN)) {
        c.Next();
        int count = 0;
        while (!c.PeekIs(T_RPAREN)) {
            if (count == 8) ASM_Fail("expected at most 8 parameters");
            uint16_t type = ASM_ExpectValueType(c);
            std::string pname = ASM_ExpectIdentifier(c, "a parameter name");
            int words = PR_TypeWords(type);
            int64_t at = ASM_AllocateInFrame(words);
            Declare(as.scopes[as.scope].names, pname, at);
            ASM_AddGlobalDef(type, at, ASM_Intern(pname));
            for (int k = 0; k < words; k++) ASM_WriteWord(at + k, 0);
            f.param_words[count++] = static_cast<uint8_t>(words);
            as.frame_words += words;
            if (c.PeekIs(T_COMMA)) c.Next();
            else if (!c.PeekIs(T_RPAREN))
                ASM_Fail("expected ',' or ')' after a parameter, found %s", ASM_Show(c.Peek()).c_str());
        }
        c.Next();
        f.param_count = count;
    }
    f.frame_start = static_cast<int32_t>(frame_start);
    as.function_overrides.clear();
    ReadFunctionFields(c, f, index, &as.function_overrides);
    img.functions.push_back(f);
    as.function_first_statement = static_cast<int64_t>(img.statements.size());
}

// True when statement [op] never goes on to the statement behind it.
bool EndsTheWay(uint16_t op) { return op >= OP_COUNT || (pr_opcode_info[op].flags & OPF_ENDS); }

// .end of a .function: its frame size, and the warning when it can run on past its end.
void DoEnd(Cursor& c) {
    if (as.scope < 0) ASM_Fail("expected .function before .end");
    FunctionRecord& f = img.functions[as.open_function];
    if (!as.function_overrides.count("frame_words")) f.frame_words = static_cast<int32_t>(as.frame_words);
    if (as.collecting) as.frame_sizes.push_back(as.frame_words);
    int64_t first = as.function_first_statement, end = static_cast<int64_t>(img.statements.size());
    bool own_entry = !as.function_overrides.count("entry_statement");  // else its code lies elsewhere
    if (own_entry && (end == first || !EndsTheWay(as.pending[end - 1].op))) {
        const char* name = as.function_name.c_str();
        int line = as.line;
        if (end > first) as.line = as.pending[end - 1].line;
        ASM_Warn("function '%s' can run on past its last statement into the statements behind it; end it with "
                 "RETURN, DONE or GOTO",
                 name);
        as.line = line;
    }
    as.scope = -1;
    as.open_function = -1;
    ASM_ExpectEnd(c);
}

// .strings ... .end: the string block byte for byte.
void DoStrings(const std::vector<std::string>& lines, size_t& i) {
    if (as.strings_given || as.started)
        ASM_Fail("expected .strings before any declaration or statement, and only once");
    img.strings.clear();
    as.strings_given = true;
    for (i++; i < lines.size(); i++) {
        as.line = static_cast<int>(i) + 1;
        std::vector<Token> toks = ASM_Tokenize(lines[i]);
        Cursor c{&toks, 0};
        if (c.AtEnd()) continue;
        if (c.PeekWord(".end")) {
            c.Next();
            ASM_ExpectEnd(c);
            return;
        }
        bool raw = c.PeekWord("raw");
        if (raw) c.Next();
        const Token* t = c.Next();
        if (!t || t->kind != T_STRING)
            ASM_Fail("expected a text literal, raw \"...\" or .end, found %s", ASM_Show(t).c_str());
        img.strings += t->text;
        if (!raw) img.strings += '\0';
        ASM_ExpectEnd(c);
    }
    ASM_Fail("expected .end of the .strings block");
}

// .header NAME VALUE: one header word as given.
void DoHeader(Cursor& c) {
    std::string name = ASM_ExpectIdentifier(c, "a header word name");
    int word = -1;
    for (int i = 0; i < PROGS_HEADER_WORDS; i++)
        if (name == asm_header_names[i]) word = i;
    if (word < 0) ASM_Fail("expected a header word name such as version or statement_count, found '%s'", name.c_str());
    img.header_override[word] = ASM_ExpectInt32(c, "the header word's value");
    ASM_ExpectEnd(c);
}

// .place SECTION OFFSET: where a section's bytes start.
void DoPlace(Cursor& c) {
    std::string name = ASM_ExpectIdentifier(c, "a section name");
    int s = -1;
    for (int i = 0; i < SECTION_COUNT; i++)
        if (name == pr_sections[i].name) s = i;
    if (s < 0)
        ASM_Fail("expected a section (strings, statements, functions, globaldefs, fielddefs, globals), found '%s'",
                 name.c_str());
    img.placed[s] = ASM_ExpectIntIn(c, "a byte offset", 0, as.max_file_bytes);
    img.placed_line[s] = as.line;
    ASM_ExpectEnd(c);
}

// .bytes OFFSET HH ...: raw bytes written over everything else.
void DoBytes(Cursor& c) {
    int64_t at = ASM_ExpectIntIn(c, "a byte offset", 0, as.max_file_bytes);
    AsmBytes b{at, {}};
    while (!c.AtEnd()) {
        const Token* t = c.Next();
        if (t->kind != T_WORD || t->text.size() != 2 || ASM_HexDigit(t->text[0]) < 0 || ASM_HexDigit(t->text[1]) < 0)
            ASM_Fail("expected a byte as two hex digits, found %s", ASM_Show(t).c_str());
        b.data.push_back(static_cast<uint8_t>(ASM_HexDigit(t->text[0]) * 16 + ASM_HexDigit(t->text[1])));
    }
    if (at + static_cast<int64_t>(b.data.size()) > as.max_file_bytes)
        ASM_Fail("the bytes end at byte %lld, beyond the largest program file (%lld bytes)",
                 static_cast<long long>(at + b.data.size()), static_cast<long long>(as.max_file_bytes));
    img.raw_bytes.push_back(b);
}

// .value #N [TYPE] VALUE: the initial value of one word, or three for a vector.
void DoValue(Cursor& c) {
    int64_t at = ASM_ExpectPosition(c, "a global word", LastGlobalWord());
    uint16_t type = 0xFFFF;
    if (c.PeekIs(T_WORD))
        for (int i = 1; i < PR_TYPE_COUNT; i++)
            if (c.Peek()->text == tool_type_names[i]) {
                c.Next();
                type = static_cast<uint16_t>(i);
                break;
            }
    Value v = ASM_ExpectValue(c, type);
    if (at + v.words - 1 > LastGlobalWord())
        ASM_Fail("expected a vector's words at #%lld at most, found #%lld", static_cast<long long>(LastGlobalWord() - 2),
                 static_cast<long long>(at));
    ASM_PlaceExplicitly(at, v.words, ".value", true);
    as.values.push_back({as.line, at, type, v});
    ASM_ExpectEnd(c);
}

// Role of operand [k] of a known opcode [op].
PR_OperandRole Role(int64_t op, int k) { return pr_opcode_info[op].role[k]; }

// The conventional dummies of the convenient form: function 0 and statement 0.
void BeginContent() {
    if (as.explicit_form) return;
    img.functions.push_back(FunctionRecord{});
    img.statements.push_back({OP_DONE, 0, 0, 0});
    as.pending.push_back({0, OP_DONE, {}, -1});
}

}  // namespace

void ASM_Statement(Cursor& c) {
    const Token* t = c.Next();
    int64_t op = -1;
    if (t->text.rfind("op:", 0) == 0) {
        if (!ASM_ParseInt(t->text.substr(3), &op) || op < 0 || op > 0xFFFF)
            ASM_Fail("expected an opcode number from 0 to 65535 after 'op:', found '%s'", t->text.c_str());
    } else {
        for (int i = 0; i < OP_COUNT; i++)
            if (strcasecmp(t->text.c_str(), pr_opcode_info[i].name) == 0) op = i;
        if (op < 0) ASM_Fail("expected an opcode name or a directive, found '%s'", t->text.c_str());
    }
    PendingStatement p{as.line, static_cast<uint16_t>(op), {}, as.scope};
    Operand written[3];
    int count = 0;
    for (; count < 3 && !c.AtEnd(); count++) {
        if (count > 0 && c.PeekIs(T_COMMA)) c.Next();
        written[count] = ASM_ReadOperand(c);
    }
    if (c.PeekIs(T_COMMA)) c.Next();
    if (!c.AtEnd()) ASM_Fail("expected at most three operands, found %s", ASM_Show(c.Peek()).c_str());
    // As many operands as the instruction uses fill its used slots (NOT_F a, c);
    // any other number fills a, b and c in order.
    int used = 0;
    if (op < OP_COUNT)
        for (int k = 0; k < 3; k++) used += Role(op, k) != ROLE_N;
    if (op < OP_COUNT && count == used && used < 3) {
        for (int k = 0, next = 0; k < 3; k++)
            if (Role(op, k) != ROLE_N) p.operand[k] = written[next++];
    } else {
        for (int k = 0; k < count; k++) p.operand[k] = written[k];
    }
    if (op < OP_COUNT) {
        for (int k = 0; k < 3; k++) {
            PR_OperandRole role = Role(op, k);
            bool optional = role == ROLE_N || (k == 0 && (pr_opcode_info[op].flags & OPF_OPTIONAL_A));
            if (!optional && p.operand[k].kind == Operand::NONE)
                ASM_Fail("expected operand %c of %s (%s)", "abc"[k], pr_opcode_info[op].name,
                         role == ROLE_J ? "a branch target" : "a global");
        }
    }
    if (as.explicit_form)  // words named by number are in use, named or not
        for (int k = 0; k < 3; k++) {
            const Operand& o = p.operand[k];
            PR_OperandRole role = op < OP_COUNT ? Role(op, k) : ROLE_W;
            if (o.kind == Operand::INDEX && (role == ROLE_W || role == ROLE_V))
                ASM_Hold(o.number, role == ROLE_V ? 3 : 1);
        }
    img.statements.push_back({static_cast<uint16_t>(op), 0, 0, 0});
    as.pending.push_back(p);
}

void ASM_Directive(Cursor& c, const std::string& word, const std::vector<std::string>& lines, size_t& i) {
    c.Next();
    if (as.scope >= 0 && word != ".local" && word != ".end")
        ASM_Fail("expected .end of the function before %s", word.c_str());
    if (word == ".explicit") {
        if (as.started) ASM_Fail("expected .explicit before any declaration or statement");
        as.explicit_form = true;
        ASM_ExpectEnd(c);
        return;
    }
    if (word == ".strings") DoStrings(lines, i);
    else if (word == ".global") DoGlobal(c);
    else if (word == ".local") DoLocal(c);
    else if (word == ".field") DoField(c);
    else if (word == ".globaldef") DoDefinition(c, false);
    else if (word == ".fielddef") DoDefinition(c, true);
    else if (word == ".builtin") DoBuiltin(c);
    else if (word == ".function") DoFunction(c);
    else if (word == ".funcdef") DoFuncdef(c);
    else if (word == ".end") DoEnd(c);
    else if (word == ".value") DoValue(c);
    else if (word == ".header") DoHeader(c);
    else if (word == ".place") DoPlace(c);
    else if (word == ".bytes") DoBytes(c);
    else if (word == ".file_size") {
        img.file_size = ASM_ExpectIntIn(c, "a file size", 0, as.max_file_bytes);
        ASM_ExpectEnd(c);
    } else if (word == ".globals") {
        int64_t n = ASM_ExpectIntIn(c, "a word count", 0, LastGlobalWord() + 1);
        if (img.globals_end > n)
            ASM_Fail("expected .globals before values that lie beyond its %lld words", static_cast<long long>(n));
        img.globals_words = n;
        as.globals_line = as.line;
        ASM_ExpectEnd(c);
    } else if (word == ".source") {
        const Token* t = c.Next();
        if (!t || t->kind != T_STRING) ASM_Fail("expected a text literal, found %s", ASM_Show(t).c_str());
        as.source_text = t->text;
        as.has_source = true;
        ASM_ExpectEnd(c);
    } else if (word == ".start") {
        as.start_name = ASM_ExpectIdentifier(c, "a function name");
        as.start_line = as.line;
        ASM_ExpectEnd(c);
    } else {
        ASM_Fail("expected a directive (.global, .function, .builtin, .field, ...), found '%s'", word.c_str());
    }
}

bool ASM_IsSetting(const std::string& word) {
    static const char* const settings[] = {".explicit", ".source", ".start",   ".header", ".place",
                                           ".file_size", ".bytes", ".globals", ".strings"};
    for (const char* s : settings)
        if (word == s) return true;
    return false;
}

void ASM_Begin() {
    as.started = true;
    if (!as.strings_given) img.strings.assign(1, '\0');
    ASM_IndexStrings();
    BeginContent();
}
