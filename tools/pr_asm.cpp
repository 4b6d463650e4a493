// tools/pr_asm.cpp: progstool asm, which turns the program text form into a
// program file: convenient declarations with automatic layout, and explicit
// forms for every header word and record field, invalid values included.
//
// Two passes over the source. The first reads every line, lays out the
// declared globals and function frames, stores texts and records the
// statements with their operands unresolved; the second resolves names,
// labels and constants (allocating the constant globals behind everything
// declared). Then the sections are laid out and the file is written.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <strings.h>
#include <string>
#include <vector>

#include "progs/progdefs.h"
#include "tools/asm.h"
#include "tools/tool.h"

namespace {

// Words a globals block may have: as many as fit a file (operands reach only the first 65536).
constexpr int64_t MAX_GLOBAL_WORDS = 0x1FFFFFFF;

// An assembly error: the message already carries file and line.
struct AsmError {
    std::string message;
};

// T_WORD is the catch-all: numbers, names, directives, #N, @N and labels with their colon arrive
// as words, and the reader that expects one of them parses the text. Only literals and the four
// punctuation marks get kinds of their own.
enum TokenKind { T_WORD, T_STRING, T_VECTOR, T_COMMA, T_EQUALS, T_LPAREN, T_RPAREN };

struct Token {
    TokenKind kind;
    std::string text;  // the word, the decoded text, or the inside of a vector literal
};

// A value written into global words: raw words, or a name resolved later.
struct Value {
    // Only WORDS makes w meaningful. The two name kinds carry just the name, because the function
    // or field may be declared further down the source; SecondPass turns them into a number once
    // the tables are complete.
    enum Kind { WORDS, FUNCTION_NAME, FIELD_NAME } kind = WORDS;
    int words = 1;          // 1, or 3 for a vector
    uint32_t w[3] = {0, 0, 0};
    std::string name;       // FUNCTION_NAME, FIELD_NAME
    // Numbers and the raw bits: and int: forms keep this default, so a raw word used as an operand
    // becomes a float constant; text and vector literals set their own type.
    uint16_t const_type = TYPE_FLOAT;  // definition type when the value becomes a constant global
};

// One operand as written, resolved in the second pass by its role.
struct Operand {
    // The kind records how the operand was written, not what it means. The text +3 may be a branch
    // three statements ahead or the float constant 3, and only the operand's role in
    // ResolveOperand decides, so SIGNED keeps both readings.
    enum Kind { NONE, INDEX, ABSOLUTE, SIGNED, NAME, CONSTANT } kind = NONE;
    int64_t number = 0;      // INDEX, ABSOLUTE, SIGNED: the number; NAME: the +K offset
    std::string name;        // NAME: identifier; INDEX: optional (annotation)
    bool annotated = false;  // INDEX carried a (name)
    Value constant;          // CONSTANT; SIGNED also keeps its float form here
    bool has_float = false;  // SIGNED: the text also reads as a float
};

// One entry for each element of Assembler::statements, at the same index. SecondPass pairs the two
// vectors by index, so whoever appends to one must append to the other.
struct PendingStatement {
    int line;
    uint16_t op;
    Operand operand[3];
    int scope;  // function whose names and labels apply, -1 at file level
};

struct PendingValue {  // a value for global words, written in the second pass
    int line;
    int64_t index;
    uint16_t type;  // the definition type that governs names; 0xFFFF when untyped
    Value value;
};

// The label may be defined after the record that names it, so the entry waits for SecondPass,
// which overwrites entry_statement of the function with this index.
struct PendingEntry {  // a function record field that names a label
    int line;
    int32_t function;
    std::string label;
    int scope;
};

// A scope outlives its .end: operands are resolved in the second pass, long after the function was
// closed, and they find their names through the scope index stored in each statement.
struct Scope {  // names and labels of one .function
    std::map<std::string, int64_t> names;
    std::map<std::string, int32_t> labels;
};

// The whole state of one assembly, shared by both passes through the single object below. TOOL_Asm
// resets it before reading, FirstPass fills the tables and queues, SecondPass empties the queues
// into the records, and BuildFile only reads it.
struct Assembler {
    std::string path;       // source file name for messages
    std::string base_name;  // default source file text of functions
    int line = 0;

    bool explicit_form = false;
    bool started = false;  // a line that adds content has been read

    std::string strings;             // the string block
    bool strings_given = false;      // .strings gave the block
    // Holds the byte offset in strings of each text. Entries are added with emplace, which keeps
    // an existing one, so a text that occurs twice in the block is found at its first place.
    std::map<std::string, int32_t> text_refs;  // first whole text of each value

    std::vector<Statement> statements;
    std::vector<PendingStatement> pending;  // by statement index; op and line
    std::vector<FunctionRecord> functions;
    std::vector<Definition> globaldefs;
    std::vector<Definition> fielddefs;
    std::vector<uint32_t> globals;
    int64_t globals_words = -1;  // .globals N
    // Starts behind the system words and moves only through Allocate. Declarations with an
    // explicit #N leave it where it is.
    int64_t cursor = GLOBAL_SYSTEM_WORDS;  // next free global word
    int64_t field_cursor = 0;              // next free field word
    // Ends up in header word 14. It is the highest word after a definition's last word, so a
    // one-word field at #10 makes it at least 11.
    int64_t field_end = 0;                 // field words the definitions reach

    std::map<std::string, int64_t> names;     // global names
    std::map<std::string, int32_t> function_by_name;
    std::map<std::string, int64_t> field_by_name;
    std::map<std::string, int32_t> labels;    // file-level labels
    std::vector<Scope> scopes;                // one per .function
    int scope = -1;                           // open .function
    int32_t open_function = -1;
    int64_t frame_words = 0;                  // words of the open function's frame so far
    // Filled by the .function line and read at .end, where the presence of frame_words keeps the
    // given value from being replaced by the counted one.
    std::map<std::string, int64_t> function_overrides;  // keys given on the open .function line

    std::vector<PendingValue> values;
    std::vector<PendingEntry> entries;
    std::map<std::string, int64_t> constants;  // key of a constant value -> its global
    std::string start_name;
    int start_line = 0;
    std::string source_text;  // .source
    bool has_source = false;

    std::map<int, int64_t> header_override;
    // -1 means that no .place was given. The list needs one -1 for each section: with a larger
    // SEC_COUNT the remaining elements would start as 0, which is a valid offset.
    int64_t placed[SEC_COUNT] = {-1, -1, -1, -1, -1, -1};
    int64_t file_size = -1;
    struct Bytes {
        int64_t offset;
        std::vector<uint8_t> data;
    };
    std::vector<Bytes> raw_bytes;
};

Assembler as;

[[noreturn]] void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Ends the assembly by throwing to TOOL_Asm. The message takes its place from as.line, so code
// that works on queued items has to set as.line to the item's own line first. Being noreturn, it
// may stand as the last statement of functions that return a value.
[[noreturn]] void Fail(const char* format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    throw AsmError{as.path + ":" + std::to_string(as.line) + ": " + message};
}

// Shows a token in a message.
std::string Show(const Token* t) {
    // Cursor::Next and Cursor::Peek give null behind the last token, so callers can hand their
    // result here without a test of their own.
    if (!t) return "the end of the line";
    switch (t->kind) {
    case T_STRING: return "a text literal";
    case T_VECTOR: return "a vector literal";
    case T_COMMA: return "','";
    case T_EQUALS: return "'='";
    case T_LPAREN: return "'('";
    case T_RPAREN: return "')'";
    default: return "'" + t->text + "'";
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Splits one source line into tokens; a ';' outside literals starts a comment.
std::vector<Token> Tokenize(const std::string& text) {
    // Literals are decoded here, once, so everything later works on the real bytes of a text. A
    // text or vector literal must close on its own line, since each call sees a single line.
    std::vector<Token> out;
    size_t i = 0, n = text.size();
    while (i < n) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            i++;
        } else if (c == ';') {
            break;
        } else if (c == ',' || c == '=' || c == '(' || c == ')') {
            out.push_back({c == ',' ? T_COMMA : c == '=' ? T_EQUALS : c == '(' ? T_LPAREN : T_RPAREN, std::string(1, c)});
            i++;
        } else if (c == '"') {
            std::string s;
            i++;
            for (;;) {
                if (i >= n) Fail("expected a closing '\"' of the text literal");
                char d = text[i++];
                if (d == '"') break;
                if (d != '\\') {
                    s += d;
                    continue;
                }
                if (i >= n) Fail("expected a character after '\\'");
                char e = text[i++];
                switch (e) {
                case 'n': s += '\n'; break;
                case 't': s += '\t'; break;
                case 'r': s += '\r'; break;
                // Appends a real zero byte. A text may therefore hold zeros inside, and its length
                // comes from the std::string, not from a terminator.
                case '0': s += '\0'; break;
                case '\\': s += '\\'; break;
                case '"': s += '"'; break;
                case '\'': s += '\''; break;
                case 'x': {
                    // Both digits must be there before either is read: with i + 1 beyond the line
                    // both become -1 and the test below reports the error.
                    int h = i + 1 < n ? HexDigit(text[i]) : -1, l = i + 1 < n ? HexDigit(text[i + 1]) : -1;
                    if (h < 0 || l < 0) Fail("expected two hex digits after '\\x'");
                    // For \x41 h is 4 and l is 1, which gives 4 * 16 + 1 = 65, the character A.
                    s += static_cast<char>(h * 16 + l);
                    i += 2;
                    break;
                }
                default: Fail("expected one of \\n \\t \\r \\0 \\\\ \\\" \\' \\xHH, found '\\%c'", e);
                }
            }
            out.push_back({T_STRING, s});
        } else if (c == '\'') {
            // No escapes apply inside a vector literal; the text up to the next quote is kept as
            // it is, and ReadVector splits and checks it.
            size_t close = text.find('\'', i + 1);
            if (close == std::string::npos) Fail("expected a closing \"'\" of the vector literal");
            out.push_back({T_VECTOR, text.substr(i + 1, close - i - 1)});
            i = close + 1;
        } else {
            size_t start = i;
            while (i < n && !strchr(" \t\r;,=()\"'", text[i])) i++;
            out.push_back({T_WORD, text.substr(start, i - start)});
        }
    }
    return out;
}

// Reading tokens of the current line.
struct Cursor {
    // The cursor only points at the token vector, which has to outlive it. Moving at back by one
    // after a successful Next puts the token back, which ReadOperand uses to hand a literal to
    // ExpectValue.
    const std::vector<Token>* toks;
    size_t at;
    const Token* Peek() const { return at < toks->size() ? &(*toks)[at] : nullptr; }
    const Token* Next() { return at < toks->size() ? &(*toks)[at++] : nullptr; }
    bool AtEnd() const { return at >= toks->size(); }
    bool PeekIs(TokenKind k) const { return Peek() && Peek()->kind == k; }
    bool PeekWord(const char* w) const { return PeekIs(T_WORD) && Peek()->text == w; }
};

void ExpectEnd(Cursor& c) {
    if (!c.AtEnd()) Fail("expected the end of the line, found %s", Show(c.Peek()).c_str());
}

int64_t ExpectInt(Cursor& c, const char* what) {
    const Token* t = c.Next();
    int64_t v;
    if (!t || t->kind != T_WORD || !ASM_ParseInt(t->text, &v)) Fail("expected %s, found %s", what, Show(t).c_str());
    return v;
}

// Takes the signed and the unsigned reading of a 32-bit word and returns the signed one: both -1
// and 4294967295 give -1. Values beyond either range are refused rather than cut.
int64_t ExpectInt32(Cursor& c, const char* what) {
    int64_t v = ExpectInt(c, what);
    if (v < INT32_MIN || v > UINT32_MAX) Fail("expected %s within 32 bits, found %lld", what, static_cast<long long>(v));
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// "#N": a global word or field word position.
int64_t ExpectPosition(Cursor& c, const char* what, int64_t limit) {
    // The limit is the last position allowed, not a count. The length test refuses a lone '#'
    // before the number behind it is parsed.
    const Token* t = c.Next();
    int64_t v;
    if (!t || t->kind != T_WORD || t->text.size() < 2 || t->text[0] != '#' || !ASM_ParseInt(t->text.substr(1), &v))
        Fail("expected %s as #N, found %s", what, Show(t).c_str());
    if (v < 0 || v > limit) Fail("expected %s from #0 to #%lld, found %s", what, static_cast<long long>(limit), t->text.c_str());
    return v;
}

std::string ExpectIdentifier(Cursor& c, const char* what) {
    const Token* t = c.Next();
    if (!t || t->kind != T_WORD || !ASM_IsIdentifier(t->text)) Fail("expected %s, found %s", what, Show(t).c_str());
    return t->text;
}

// The reference of [text] in the string block: its first whole text, or a new one at the end.
int32_t Intern(const std::string& text) {
    // A reference is the byte offset where the text starts, and each new text ends with a zero
    // byte. With a block of one zero byte, interning "ab" returns 1 and grows the block to 4
    // bytes, so the next new text gets 4.
    auto found = as.text_refs.find(text);
    if (found != as.text_refs.end()) return found->second;
    int32_t ref = static_cast<int32_t>(as.strings.size());
    as.strings += text;
    as.strings += '\0';
    as.text_refs.emplace(text, ref);
    return ref;
}

// Indexes the whole texts of the string block as it stands (after .strings).
void IndexStrings() {
    // Cuts the block at its zero bytes: "a", 0, "b", 0 records a at 0 and b at 2. Bytes behind the
    // last zero form no whole text and are left out, and a raw piece counts as part of the text
    // that follows it.
    as.text_refs.clear();
    size_t start = 0;
    for (size_t i = 0; i < as.strings.size(); i++) {
        if (as.strings[i] != '\0') continue;
        as.text_refs.emplace(as.strings.substr(start, i - start), static_cast<int32_t>(start));
        start = i + 1;
    }
}

// A type word: a type name or a raw 16-bit number; "save" after it is read by the caller.
uint16_t ExpectType(Cursor& c) {
    const Token* t = c.Next();
    if (t && t->kind == T_WORD) {
        for (int i = 0; i < PR_TYPE_COUNT; i++)
            if (t->text == asm_type_names[i]) return static_cast<uint16_t>(i);
        int64_t v;
        // A type number may be any 16-bit value, so definition records with types that have no
        // name can be written. Callers that lay out words go through ExpectValueType, which
        // narrows this.
        if (ASM_ParseInt(t->text, &v) && v >= 0 && v <= 0xFFFF) return static_cast<uint16_t>(v);
    }
    Fail("expected a type (void, string, float, vector, entity, field, function, pointer or a number), found %s",
         Show(t).c_str());
}

uint16_t ExpectValueType(Cursor& c) {
    // Layout needs a type with a known size, so void and all numbers above TYPE_POINTER are
    // refused here; .globaldef and .fielddef call ExpectType directly and accept them.
    uint16_t type = ExpectType(c);
    if (type > TYPE_POINTER || type == TYPE_VOID) Fail("expected a value type other than void");
    return type;
}

// A text reference: "text" or str:N.
int32_t ExpectTextRef(Cursor& c, const char* what) {
    // A literal is interned and so refers to a text in the block. str:N is taken as given within
    // 32 bits, without a look at the block's size, so code that follows a reference has to check
    // its range first.
    const Token* t = c.Next();
    if (t && t->kind == T_STRING) return Intern(t->text);
    int64_t v;
    if (t && t->kind == T_WORD && t->text.rfind("str:", 0) == 0 && ASM_ParseInt(t->text.substr(4), &v) &&
        v >= INT32_MIN && v <= UINT32_MAX)
        return static_cast<int32_t>(static_cast<uint32_t>(v));
    Fail("expected %s as a text literal or str:N, found %s", what, Show(t).c_str());
}

// bits:0xHHHHHHHH or int:N, the raw forms of one word.
bool ReadRawWord(const std::string& text, uint32_t* word) {
    // Leaves *word alone when it returns false, so callers can try another form next. int:-1 and
    // bits:0xFFFFFFFF give the same word.
    int64_t v;
    if (text.rfind("bits:", 0) == 0 && ASM_ParseInt(text.substr(5), &v) && v >= 0 && v <= UINT32_MAX) {
        *word = static_cast<uint32_t>(v);
        return true;
    }
    if (text.rfind("int:", 0) == 0 && ASM_ParseInt(text.substr(4), &v) && v >= INT32_MIN && v <= UINT32_MAX) {
        *word = static_cast<uint32_t>(v);
        return true;
    }
    return false;
}

// The three components of a vector literal.
void ReadVector(const std::string& inside, uint32_t w[3]) {
    // Splits at blanks and tabs, in runs of any length, and wants exactly three parts. Each part
    // may be a number or a raw form, so '1 bits:0x80000000 int:5' is valid.
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < inside.size()) {
        while (i < inside.size() && (inside[i] == ' ' || inside[i] == '\t')) i++;
        size_t start = i;
        while (i < inside.size() && inside[i] != ' ' && inside[i] != '\t') i++;
        if (i > start) parts.push_back(inside.substr(start, i - start));
    }
    if (parts.size() != 3) Fail("expected three components in the vector literal '%s'", inside.c_str());
    for (int k = 0; k < 3; k++)
        if (!ASM_ParseFloat(parts[k], &w[k]) && !ReadRawWord(parts[k], &w[k]))
            Fail("expected a number or bits:0x... as vector component, found '%s'", parts[k].c_str());
}

// A value for words of [type] (0xFFFF: infer it from the literal).
Value ExpectValue(Cursor& c, uint16_t type) {
    const Token* t = c.Next();
    Value v;
    // The save flag may be set in a type from .globaldef; masking it off lets such a type be
    // compared with the plain ones. 0xFFFF is kept whole, as it stands for "no type given" and not
    // for a type with flags.
    uint16_t base = type == 0xFFFF ? 0xFFFF : (type & DEF_TYPE_MASK);
    if (!t) Fail("expected a value, found the end of the line");
    if (t->kind == T_VECTOR) {
        if (base != TYPE_VECTOR && base != 0xFFFF) Fail("expected a value of type %s, found a vector literal",
                                                         base < PR_TYPE_COUNT ? asm_type_names[base] : "number");
        v.words = 3;
        v.const_type = TYPE_VECTOR;
        ReadVector(t->text, v.w);
        return v;
    }
    // From here on the type is known not to be vector. Raw forms for a vector are accepted only as
    // components inside the literal, never as a single word.
    if (base == TYPE_VECTOR) Fail("expected a vector literal such as '1 2 3', found %s", Show(t).c_str());
    if (t->kind == T_STRING) {
        if (base != TYPE_STRING && base != 0xFFFF) Fail("expected a value of type %s, found a text literal",
                                                         base < PR_TYPE_COUNT ? asm_type_names[base] : "number");
        v.w[0] = static_cast<uint32_t>(Intern(t->text));
        v.const_type = TYPE_STRING;
        return v;
    }
    if (t->kind != T_WORD) Fail("expected a value, found %s", Show(t).c_str());
    const std::string& s = t->text;
    int64_t n;
    // Raw forms come before the type checks on purpose: they fit any one-word type, since the
    // writer has asked for these exact bits.
    if (ReadRawWord(s, &v.w[0])) return v;
    if (s.rfind("str:", 0) == 0 && ASM_ParseInt(s.substr(4), &n) && n >= INT32_MIN && n <= UINT32_MAX) {
        v.w[0] = static_cast<uint32_t>(n);
        v.const_type = TYPE_STRING;
        return v;
    }
    if (ASM_ParseFloat(s, &v.w[0])) {
        // A plain number is a float, so it is refused for the other named types. An untyped value
        // or a type number outside the table takes it as float bits.
        if (base == TYPE_FLOAT || base == 0xFFFF || base >= PR_TYPE_COUNT) return v;
        Fail("expected a value of type %s (a number is a float; raw words are int:N), found '%s'", asm_type_names[base],
             s.c_str());
    }
    // Names are accepted only where the type says which table to search. An untyped value cannot
    // be a name and ends in the error below.
    if (ASM_IsIdentifier(s) && (base == TYPE_FUNCTION || base == TYPE_FIELD)) {
        v.kind = base == TYPE_FUNCTION ? Value::FUNCTION_NAME : Value::FIELD_NAME;
        v.name = s;
        return v;
    }
    Fail("expected a value (a number, '1 2 3', \"text\", str:N, int:N, bits:0x..., or a function or field name), "
         "found '%s'",
         s.c_str());
}

// The single way into the globals block, used by both passes. The block grows with zeros as far as
// needed, so writing #10 into an empty block gives 11 words, and a later write to the same word
// replaces the earlier one.
void WriteWord(int64_t index, uint32_t word) {
    // Covers writes made after .globals. Values written before it are compared with the count by
    // the directive itself.
    if (as.globals_words >= 0 && index >= as.globals_words)
        Fail("expected global words below #%lld (.globals), found a value for #%lld",
             static_cast<long long>(as.globals_words), static_cast<long long>(index));
    if (index >= MAX_GLOBAL_WORDS) Fail("global word #%lld lies beyond any global store", static_cast<long long>(index));
    if (static_cast<size_t>(index) >= as.globals.size()) {
        as.globals.resize(index + 1, 0);
    }
    as.globals[index] = word;
}

// Takes [words] global words behind everything declared so far.
int64_t Allocate(int words) {
    // Returns the first of the words taken. The limit is on the end of the run, so one word at
    // 65535 still fits and moves the cursor to 65536, while a vector there fails.
    int64_t at = as.cursor;
    as.cursor += words;
    if (as.cursor > 65536) Fail("the globals no longer fit the 65536 words that operands can address");
    return at;
}

void AddGlobalDef(uint16_t type, int64_t offset, int32_t name_ref) {
    // The cast to 16 bits loses nothing: offsets come from Allocate or from ExpectPosition with a
    // limit of 65535, and both keep them within that range.
    as.globaldefs.push_back({type, static_cast<uint16_t>(offset), name_ref});
}

// A name for the global word [index]; a second declaration of the name is an error.
void Declare(std::map<std::string, int64_t>& table, const std::string& name, int64_t index) {
    if (!table.emplace(name, index).second) Fail("'%s' is declared twice", name.c_str());
}

// "save" after a definition's name.
bool ReadSave(Cursor& c) {
    // Consumes the word only when it is there, so the definition can go on with '=' or end.
    if (!c.PeekWord("save")) return false;
    c.Next();
    return true;
}

// .global TYPE NAME [#N] [save] [= VALUE]
void DoGlobal(Cursor& c) {
    uint16_t type = ExpectValueType(c);
    std::string name = ExpectIdentifier(c, "a global name");
    int64_t at = -1;
    if (c.PeekIs(T_WORD) && c.Peek()->text[0] == '#') at = ExpectPosition(c, "the global's first word", 65535);
    bool save = ReadSave(c);
    int words = PR_TypeWords(type);
    // Only a global without #N takes new words; one with #N is laid over the position given.
    if (at < 0) at = Allocate(words);
    Declare(as.names, name, at);
    AddGlobalDef(static_cast<uint16_t>(type | (save ? DEF_SAVEGLOBAL : 0)), at, Intern(name));
    if (c.PeekIs(T_EQUALS)) {
        c.Next();
        // The value waits for SecondPass because it may name a function or field declared later.
        // Literals wait too, which keeps all values in source order, the last one for a word
        // winning.
        as.values.push_back({as.line, at, type, ExpectValue(c, type)});
    } else {
        // Writing zeros makes the block reach these words. It cannot wipe a .value for the same
        // word, since values are written only in the second pass.
        for (int k = 0; k < words; k++) WriteWord(at + k, 0);
    }
    ExpectEnd(c);
}

// .local TYPE NAME [= VALUE], inside a .function: one more word run of the frame.
void DoLocal(Cursor& c) {
    if (as.scope < 0) Fail("expected .local inside a .function");
    uint16_t type = ExpectValueType(c);
    std::string name = ExpectIdentifier(c, "a local name");
    int words = PR_TypeWords(type);
    int64_t at = Allocate(words);
    as.frame_words += words;
    // The name goes into the function's own table, so two functions may each have a local of the
    // same name, and it hides a global of that name from the statements of its function.
    Declare(as.scopes[as.scope].names, name, at);
    AddGlobalDef(type, at, Intern(name));
    if (c.PeekIs(T_EQUALS)) {
        c.Next();
        as.values.push_back({as.line, at, type, ExpectValue(c, type)});
    } else {
        for (int k = 0; k < words; k++) WriteWord(at + k, 0);
    }
    ExpectEnd(c);
}

// .globaldef / .fielddef TYPE #N NAME [save] [= VALUE]: one definition record as given.
void DoDefinition(Cursor& c, bool field) {
    uint16_t type = ExpectType(c);
    int64_t at = ExpectPosition(c, field ? "the field's word" : "the global's first word", 65535);
    // The name may be a literal or any str:N, so the record can carry a reference that points
    // nowhere.
    int32_t name = ExpectTextRef(c, "the definition's name");
    if (ReadSave(c)) type |= DEF_SAVEGLOBAL;
    if (field) {
        as.fielddefs.push_back({type, static_cast<uint16_t>(at), name});
        as.field_end = std::max<int64_t>(as.field_end, at + PR_TypeWords(type));
        ExpectEnd(c);
        return;
    }
    AddGlobalDef(type, at, name);
    // The reference is checked against the block before its text is read. A definition with a
    // reference outside the block is still written, but no operand can find it by name.
    const char* text = name >= 0 && static_cast<size_t>(name) < as.strings.size() ? as.strings.c_str() + name : nullptr;
    if (text && ASM_IsIdentifier(text)) as.names.emplace(text, at);  // the first definition of a name wins
    if (c.PeekIs(T_EQUALS)) {
        c.Next();
        as.values.push_back({as.line, at, type, ExpectValue(c, type)});
    }
    ExpectEnd(c);
}

// .field TYPE NAME [#N]: a field definition and, in the convenient form, the
// global of type field that holds its word number.
void DoField(Cursor& c) {
    uint16_t type = ExpectValueType(c);
    std::string name = ExpectIdentifier(c, "a field name");
    int64_t at;
    if (c.PeekIs(T_WORD) && c.Peek()->text[0] == '#') {
        at = ExpectPosition(c, "the field's word", 65535);
    } else {
        // Without #N the field follows the furthest one so far. After a vector at 0 the next field
        // gets 3, and after a one-word field at #10 the next gets 11; a gap left by #N is not
        // filled.
        at = as.field_cursor;
    }
    int words = PR_TypeWords(type);
    as.field_cursor = std::max<int64_t>(as.field_cursor, at + words);
    as.field_end = std::max<int64_t>(as.field_end, at + words);
    if (as.field_by_name.count(name)) Fail("field '%s' is declared twice", name.c_str());
    as.field_by_name.emplace(name, at);
    int32_t ref = Intern(name);
    // Field definition 0 is never shown by dumps or written as entity text:
    // compilers leave it empty, and so does the convenient form.
    if (as.fielddefs.empty() && !as.explicit_form) as.fielddefs.push_back({TYPE_VOID, 0, 0});
    as.fielddefs.push_back({type, static_cast<uint16_t>(at), ref});
    if (!as.explicit_form) {
        // The field's global lives in the same name table as the other globals, so in this form a
        // field and a global cannot share a name. Its value is the field's word number, which
        // statements then use as an ordinary operand.
        int64_t g = Allocate(1);
        Declare(as.names, name, g);
        AddGlobalDef(TYPE_FIELD, g, ref);
        WriteWord(g, static_cast<uint32_t>(at));
    }
    ExpectEnd(c);
}

// The order is that of the case numbers in ReadFunctionFields, and the search there runs over
// eight entries. A new key has to be added in all three places.
const char* const function_keys[] = {"entry_statement", "frame_start", "frame_words", "profile_count",
                                     "name",            "source_file", "param_count", "param_words"};

// key = value pairs of a function record, applied to [f] ([index] in the table).
void ReadFunctionFields(Cursor& c, FunctionRecord& f, int32_t index, std::map<std::string, int64_t>* given) {
    // Reads to the end of the line and fails on anything left over, so callers do not call
    // ExpectEnd. It runs before the caller appends the record, which is why the index is passed in
    // and must be the one the record is about to get.
    while (!c.AtEnd()) {
        const Token* key = c.Next();
        int k = -1;
        for (int i = 0; i < 8; i++)
            if (key->kind == T_WORD && key->text == function_keys[i]) k = i;
        if (k < 0)
            Fail("expected a function field (entry_statement, frame_start, frame_words, profile_count, name, "
                 "source_file, param_count, param_words), found %s",
                 Show(key).c_str());
        if (!c.PeekIs(T_EQUALS)) Fail("expected '=' after %s", key->text.c_str());
        c.Next();
        if (given) (*given)[key->text] = 1;
        switch (k) {
        case 0: {
            const Token* t = c.Peek();
            int64_t v;
            // Anything that does not parse as an integer is taken for a label. On a .function line
            // the new scope is already open, so the label may be one inside that very function.
            if (t && t->kind == T_WORD && !ASM_ParseInt(t->text, &v)) {
                if (!ASM_IsIdentifier(t->text)) Fail("expected a label or a number, found %s", Show(t).c_str());
                as.entries.push_back({as.line, index, t->text, as.scope});
                c.Next();
            } else {
                f.entry_statement = static_cast<int32_t>(ExpectInt32(c, "a statement number"));
            }
            break;
        }
        case 1: f.frame_start = static_cast<int32_t>(ExpectInt32(c, "a global word number")); break;
        case 2: f.frame_words = static_cast<int32_t>(ExpectInt32(c, "a word count")); break;
        case 3: f.profile_count = static_cast<int32_t>(ExpectInt32(c, "a count")); break;
        case 4: f.name = ExpectTextRef(c, "the function's name"); break;
        case 5: f.source_file = ExpectTextRef(c, "the source file name"); break;
        case 6: f.param_count = static_cast<int32_t>(ExpectInt32(c, "a parameter count")); break;
        case 7:
            // The counts are separated by commas, and the first one without a comma behind it ends
            // the list. For 1, 3 the loop sets entries 0 and 1 and clears 2 to 7, and the next key
            // on the line is left for the outer loop.
            for (int p = 0; p < 8; p++) {
                int64_t w = ExpectInt(c, "a parameter's word count from 0 to 255");
                if (w < 0 || w > 255) Fail("expected a parameter's word count from 0 to 255, found %lld", static_cast<long long>(w));
                f.param_words[p] = static_cast<uint8_t>(w);
                if (!c.PeekIs(T_COMMA)) {
                    for (int q = p + 1; q < 8; q++) f.param_words[q] = 0;
                    break;
                }
                c.Next();
                if (p == 7) Fail("expected at most 8 parameter word counts");
            }
            break;
        }
    }
}

// Read at the moment a function is declared, so a .source line applies to the functions after it
// and may be given again. The flag, not the text, decides, so an empty .source text counts as
// given.
int32_t DefaultSource() { return Intern(as.has_source ? as.source_text : as.base_name); }

// The global of type function that names function [index], in the convenient form.
void FunctionGlobal(const std::string& name, int32_t index, int32_t name_ref) {
    // The name is registered in both forms, because values and .start look functions up by it. The
    // global that holds the index is made only in the convenient form, and there it must not clash
    // with another global or field.
    if (as.function_by_name.count(name)) Fail("function '%s' is declared twice", name.c_str());
    as.function_by_name.emplace(name, index);
    if (as.explicit_form) return;
    int64_t g = Allocate(1);
    Declare(as.names, name, g);
    AddGlobalDef(TYPE_FUNCTION, g, name_ref);
    WriteWord(g, static_cast<uint32_t>(index));
}

// .builtin NAME NUMBER [field = value ...]
void DoBuiltin(Cursor& c) {
    std::string name = ExpectIdentifier(c, "a builtin name");
    int64_t number = ExpectInt32(c, "the builtin's number");
    FunctionRecord f{};
    // A builtin is stored as a negative entry statement, so number 5 becomes -5. An
    // entry_statement key on the same line replaces it.
    f.entry_statement = static_cast<int32_t>(-number);
    f.name = Intern(name);
    f.source_file = DefaultSource();
    int32_t index = static_cast<int32_t>(as.functions.size());
    FunctionGlobal(name, index, f.name);
    ReadFunctionFields(c, f, index, nullptr);
    as.functions.push_back(f);
}

// .funcdef field = value ...: one function record as given, every field 0 unless named.
void DoFuncdef(Cursor& c) {
    FunctionRecord f{};
    int32_t index = static_cast<int32_t>(as.functions.size());
    ReadFunctionFields(c, f, index, nullptr);
    as.functions.push_back(f);
    // The name is read only when its reference lies within the block, and an empty name is not
    // registered. When names repeat, emplace keeps the first record, and no error is raised as it
    // would be for .function.
    const char* text = f.name >= 0 && static_cast<size_t>(f.name) < as.strings.size() ? as.strings.c_str() + f.name : nullptr;
    if (text && *text) as.function_by_name.emplace(text, index);
}

// .function NAME(TYPE NAME, ...) [field = value ...]: a compiled function whose
// statements follow up to .end; its parameters and locals form its frame.
void DoFunction(Cursor& c) {
    if (as.scope >= 0) Fail("expected .end before the next .function");
    std::string name = ExpectIdentifier(c, "a function name");
    FunctionRecord f{};
    // The function starts at the next statement to be read, unless an entry_statement key on this
    // line says otherwise.
    f.entry_statement = static_cast<int32_t>(as.statements.size());
    f.name = Intern(name);
    f.source_file = DefaultSource();
    int32_t index = static_cast<int32_t>(as.functions.size());
    FunctionGlobal(name, index, f.name);
    as.scopes.push_back({});
    as.scope = static_cast<int>(as.scopes.size()) - 1;
    as.open_function = index;
    as.frame_words = 0;
    // Taken after FunctionGlobal has allocated the function's own global, so that word stays
    // outside the frame. Parameters and then locals follow from here without a gap.
    int64_t frame_start = as.cursor;
    if (c.PeekIs(T_LPAREN)) {
        c.Next();
        int count = 0;
        // A comma is skipped before the loop looks for ')' again, so a trailing comma is accepted.
        // At the end of the line PeekIs is false and ExpectValueType reports the missing part.
        while (!c.PeekIs(T_RPAREN)) {
            if (count == 8) Fail("expected at most 8 parameters");
            uint16_t type = ExpectValueType(c);
            std::string pname = ExpectIdentifier(c, "a parameter name");
            int words = PR_TypeWords(type);
            int64_t at = Allocate(words);
            Declare(as.scopes[as.scope].names, pname, at);
            AddGlobalDef(type, at, Intern(pname));
            for (int k = 0; k < words; k++) WriteWord(at + k, 0);
            // The slot in param_words is the parameter's position. The check at the top of the
            // loop keeps count below 8 here, the size of the array.
            f.param_words[count++] = static_cast<uint8_t>(words);
            as.frame_words += words;
            if (c.PeekIs(T_COMMA)) c.Next();
            else if (!c.PeekIs(T_RPAREN)) Fail("expected ',' or ')' after a parameter, found %s", Show(c.Peek()).c_str());
        }
        c.Next();
        f.param_count = count;
    }
    f.frame_start = static_cast<int32_t>(frame_start);
    as.function_overrides.clear();
    ReadFunctionFields(c, f, index, &as.function_overrides);
    as.functions.push_back(f);
}

void DoEnd(Cursor& c) {
    if (as.scope < 0) Fail("expected .function before .end");
    FunctionRecord& f = as.functions[as.open_function];
    // The frame's size is known only now, since .local lines may stand anywhere before .end. It is
    // the sum of the words of parameters and locals.
    if (!as.function_overrides.count("frame_words")) f.frame_words = static_cast<int32_t>(as.frame_words);
    as.scope = -1;
    as.open_function = -1;
    ExpectEnd(c);
}

// A label's statement in [scope], then at file level; -1 when undefined.
int64_t FindLabel(const std::string& name, int scope) {
    // A label of the function hides one of the same name at file level. Labels of other functions
    // are never searched, so a branch by label cannot lead into another function's labels.
    if (scope >= 0) {
        auto found = as.scopes[scope].labels.find(name);
        if (found != as.scopes[scope].labels.end()) return found->second;
    }
    auto found = as.labels.find(name);
    return found != as.labels.end() ? found->second : -1;
}

// One operand as written; resolved later by its role.
Operand ReadOperand(Cursor& c) {
    const Token* t = c.Next();
    Operand o;
    if (!t) Fail("expected an operand, found the end of the line");
    if (t->kind == T_STRING || t->kind == T_VECTOR) {
        // Puts the literal back so that ExpectValue can read it whole. The same is done at the end
        // of this function for words that fit no other operand form.
        c.at--;
        o.kind = Operand::CONSTANT;
        o.constant = ExpectValue(c, 0xFFFF);
        return o;
    }
    if (t->kind != T_WORD) Fail("expected an operand, found %s", Show(t).c_str());
    const std::string& s = t->text;
    int64_t v;
    if (s[0] == '#') {
        if (!ASM_ParseInt(s.substr(1), &v) || v < 0 || v > 0xFFFF)
            Fail("expected a global index from #0 to #65535, found '%s'", s.c_str());
        o.kind = Operand::INDEX;
        o.number = v;
        if (c.PeekIs(T_LPAREN)) {  // #N(name): the name the index is expected to carry
            c.Next();
            const Token* name = c.Next();
            if (!name || name->kind != T_WORD) Fail("expected a name inside '( )', found %s", Show(name).c_str());
            if (!c.PeekIs(T_RPAREN)) Fail("expected ')' after the name, found %s", Show(c.Peek()).c_str());
            c.Next();
            // Only noted here. SecondPass compares it with the definitions once all of them exist,
            // and it has no influence on the index used.
            o.name = name->text;
            o.annotated = true;
        }
        return o;
    }
    if (s[0] == '@') {
        if (!ASM_ParseInt(s.substr(1), &v)) Fail("expected a statement number after '@', found '%s'", s.c_str());
        o.kind = Operand::ABSOLUTE;
        o.number = v;
        return o;
    }
    // Only signed integers take this path. An unsigned 5 goes on to become a float constant, so it
    // is not accepted as a branch target, while +5 is.
    if ((s[0] == '+' || s[0] == '-') && ASM_ParseInt(s, &v)) {
        o.kind = Operand::SIGNED;
        o.number = v;
        o.has_float = ASM_ParseFloat(s, &o.constant.w[0]);
        return o;
    }
    // A word with a colon is left for ExpectValue, which knows the prefixed forms such as int: and
    // bits:.
    if (ASM_IsIdentifier(s) && s.find(':') == std::string::npos) {
        o.kind = Operand::NAME;
        o.name = s;
        return o;
    }
    size_t plus = s.find('+');
    if (plus != std::string::npos && plus > 0 && ASM_IsIdentifier(s.substr(0, plus)) &&
        ASM_ParseInt(s.substr(plus + 1), &v) && v >= 0) {
        // Reaches a later word of a longer value: if v is a vector at #100, v+2 becomes #102. The
        // sum is formed in ResolveOperand, which checks that it still fits an operand but not that
        // it stays within v.
        o.kind = Operand::NAME;
        o.name = s.substr(0, plus);
        o.number = v;
        return o;
    }
    c.at--;
    o.kind = Operand::CONSTANT;
    o.constant = ExpectValue(c, 0xFFFF);
    return o;
}

// OPNAME or op:N, then up to three operands.
void DoStatement(Cursor& c) {
    // FirstPass has checked that a word is next, so this cannot be null.
    const Token* t = c.Next();
    int64_t op = -1;
    if (t->text.rfind("op:", 0) == 0) {
        if (!ASM_ParseInt(t->text.substr(3), &op) || op < 0 || op > 0xFFFF)
            Fail("expected an opcode number from 0 to 65535 after 'op:', found '%s'", t->text.c_str());
    } else {
        for (int i = 0; i < OP_COUNT; i++)
            if (strcasecmp(t->text.c_str(), pr_opcode_info[i].name) == 0) op = i;
        if (op < 0) Fail("expected an opcode name or a directive, found '%s'", t->text.c_str());
    }
    PendingStatement p{as.line, static_cast<uint16_t>(op), {}, as.scope};
    Operand written[3];
    int count = 0;
    for (; count < 3 && !c.AtEnd(); count++) {
        // Commas between operands are optional, and one after the last operand is accepted too.
        if (count > 0 && c.PeekIs(T_COMMA)) c.Next();
        written[count] = ReadOperand(c);
    }
    if (c.PeekIs(T_COMMA)) c.Next();
    if (!c.AtEnd()) Fail("expected at most three operands, found %s", Show(c.Peek()).c_str());
    // As many operands as the instruction uses fill its used slots (NOT_F a, c);
    // any other number fills a, b and c in order.
    int used = 0;
    // Only opcodes in the table have roles. For a higher op:N used stays 0 and the operands simply
    // fill a, b and c in order.
    if (op < OP_COUNT)
        for (int k = 0; k < 3; k++) used += pr_opcode_info[op].role[k] != ROLE_N;
    if (op < OP_COUNT && count == used && used < 3) {
        for (int k = 0, next = 0; k < 3; k++)
            if (pr_opcode_info[op].role[k] != ROLE_N) p.operand[k] = written[next++];
    } else {
        for (int k = 0; k < count; k++) p.operand[k] = written[k];
    }
    // DONE and RETURN may leave out their first operand, which then resolves to word 0. For a
    // higher op:N nothing is required.
    if (op < OP_COUNT) {
        for (int k = 0; k < 3; k++) {
            PR_OperandRole role = pr_opcode_info[op].role[k];
            bool optional = role == ROLE_N || ((op == OP_DONE || op == OP_RETURN) && k == 0);
            if (!optional && p.operand[k].kind == Operand::NONE)
                Fail("expected operand %c of %s (%s)", "abc"[k], pr_opcode_info[op].name,
                     role == ROLE_J ? "a branch target" : "a global");
        }
    }
    // The operand words stay 0 until SecondPass. Adding the statement now is what gives labels and
    // .function lines their statement numbers.
    as.statements.push_back({static_cast<uint16_t>(op), 0, 0, 0});
    as.pending.push_back(p);
}

// .strings ... .end: the string block byte for byte.
void DoStrings(const std::vector<std::string>& lines, size_t& i) {
    // Must come before Begin, which indexes the block and lets later lines add to it. The settings
    // allowed earlier intern no text, so clearing the block loses no reference.
    if (as.strings_given || as.started) Fail("expected .strings before any declaration or statement, and only once");
    as.strings.clear();
    as.strings_given = true;
    // The index belongs to FirstPass. It is left on the line with .end, so the loop there goes on
    // with the line after it.
    for (i++; i < lines.size(); i++) {
        as.line = static_cast<int>(i) + 1;
        std::vector<Token> toks = Tokenize(lines[i]);
        Cursor c{&toks, 0};
        if (c.AtEnd()) continue;
        if (c.PeekWord(".end")) {
            c.Next();
            ExpectEnd(c);
            return;
        }
        // A raw piece gets no zero byte and joins whatever follows: raw "ab" and then "c" give the
        // single text "abc". It also allows a block that does not end in a zero.
        bool raw = c.PeekWord("raw");
        if (raw) c.Next();
        const Token* t = c.Next();
        if (!t || t->kind != T_STRING) Fail("expected a text literal, raw \"...\" or .end, found %s", Show(t).c_str());
        as.strings += t->text;
        if (!raw) as.strings += '\0';
        ExpectEnd(c);
    }
    Fail("expected .end of the .strings block");
}

void DoHeader(Cursor& c) {
    std::string name = ExpectIdentifier(c, "a header word name");
    int word = -1;
    for (int i = 0; i < PROGS_HEADER_WORDS; i++)
        if (name == asm_header_names[i]) word = i;
    if (word < 0) Fail("expected a header word name such as version or statement_count, found '%s'", name.c_str());
    // Given again, the later value wins. Nothing checks it against the contents, since its purpose
    // is to write any 32-bit value.
    as.header_override[word] = ExpectInt32(c, "the header word's value");
    ExpectEnd(c);
}

void DoPlace(Cursor& c) {
    std::string name = ExpectIdentifier(c, "a section name");
    int s = -1;
    for (int i = 0; i < SEC_COUNT; i++)
        if (name == asm_section_names[i]) s = i;
    if (s < 0) Fail("expected a section (strings, statements, functions, globaldefs, fielddefs, globals), found '%s'",
                    name.c_str());
    int64_t at = ExpectInt(c, "a byte offset");
    if (at < 0 || at > 0x7FFFFFFF) Fail("expected a byte offset from 0 to 2147483647");
    as.placed[s] = at;
    ExpectEnd(c);
}

void DoBytes(Cursor& c) {
    int64_t at = ExpectInt(c, "a byte offset");
    if (at < 0 || at > 0x7FFFFFFF) Fail("expected a byte offset from 0 to 2147483647");
    Assembler::Bytes b{at, {}};
    while (!c.AtEnd()) {
        const Token* t = c.Next();
        if (t->kind != T_WORD || t->text.size() != 2 || HexDigit(t->text[0]) < 0 || HexDigit(t->text[1]) < 0)
            Fail("expected a byte as two hex digits, found %s", Show(t).c_str());
        // The pair 4F gives 4 * 16 + 15 = 79.
        b.data.push_back(static_cast<uint8_t>(HexDigit(t->text[0]) * 16 + HexDigit(t->text[1])));
    }
    as.raw_bytes.push_back(b);
}

void DoValue(Cursor& c) {
    int64_t at = ExpectPosition(c, "a global word", MAX_GLOBAL_WORDS - 1);
    // Without a type word the literal decides. To store a function's or a field's number by name,
    // the type has to be written, as in .value #40 function main.
    uint16_t type = 0xFFFF;
    if (c.PeekIs(T_WORD))
        for (int i = 1; i < PR_TYPE_COUNT; i++)
            if (c.Peek()->text == asm_type_names[i]) {
                c.Next();
                type = static_cast<uint16_t>(i);
                break;
            }
    as.values.push_back({as.line, at, type, ExpectValue(c, type)});
    ExpectEnd(c);
}

// One line of the first pass.
void Directive(Cursor& c, const std::string& word, const std::vector<std::string>& lines, size_t& i) {
    c.Next();
    // No other directive may allocate words while a function is open, and constants are allocated
    // only in the second pass. That keeps the parameters and locals of the frame in one unbroken
    // run.
    if (as.scope >= 0 && word != ".local" && word != ".end")
        Fail("expected .end of the function before %s", word.c_str());
    if (word == ".explicit") {
        if (as.started) Fail("expected .explicit before any declaration or statement");
        as.explicit_form = true;
        ExpectEnd(c);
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
        int64_t n = ExpectInt(c, "a file size in bytes");
        if (n < 0 || n > 0x7FFFFFFF) Fail("expected a file size from 0 to 2147483647");
        as.file_size = n;
        ExpectEnd(c);
    } else if (word == ".globals") {
        int64_t n = ExpectInt(c, "a word count");
        if (n < 0 || n > MAX_GLOBAL_WORDS) Fail("expected a word count from 0 to %lld", static_cast<long long>(MAX_GLOBAL_WORDS));
        // Looks back at words already written; from here on WriteWord refuses positions beyond the
        // count.
        if (static_cast<int64_t>(as.globals.size()) > n)
            Fail("expected .globals before values that lie beyond its %lld words", static_cast<long long>(n));
        as.globals_words = n;
        ExpectEnd(c);
    } else if (word == ".source") {
        const Token* t = c.Next();
        if (!t || t->kind != T_STRING) Fail("expected a text literal, found %s", Show(t).c_str());
        as.source_text = t->text;
        as.has_source = true;
        ExpectEnd(c);
    } else if (word == ".start") {
        as.start_name = ExpectIdentifier(c, "a function name");
        // Kept for SecondPass, which looks the name up after all functions are known and reports a
        // missing one at this line.
        as.start_line = as.line;
        ExpectEnd(c);
    } else {
        Fail("expected a directive (.global, .function, .builtin, .field, ...), found '%s'", word.c_str());
    }
}

// The conventional dummies of the convenient form: function 0 and statement 0.
void BeginContent() {
    // In the explicit form numbering starts with what the source gives. Otherwise the dummies take
    // number 0 in both tables, so the first declared function and the first statement are number
    // 1.
    if (as.explicit_form) return;
    as.functions.push_back(FunctionRecord{});
    as.statements.push_back({OP_DONE, 0, 0, 0});
    // Goes in together with the dummy statement so that both vectors keep the same indexes. It has
    // no operands and no scope, and resolves to three zero words.
    as.pending.push_back({0, OP_DONE, {}, -1});
}

// True for the directives that set something up rather than add content;
// they may come before .explicit and .strings.
bool IsSetting(const std::string& word) {
    static const char* const settings[] = {".explicit", ".source", ".start",   ".header", ".place",
                                           ".file_size", ".bytes", ".globals", ".strings"};
    for (const char* s : settings)
        if (word == s) return true;
    return false;
}

// The string block is complete up to here: an empty text at 0 unless .strings gave it.
void Begin() {
    as.started = true;
    // This makes reference 0 the empty text, which is the name the dummy function and the dummy
    // field definition have.
    if (!as.strings_given) as.strings.assign(1, '\0');
    IndexStrings();
    BeginContent();
}

void FirstPass(const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); i++) {
        as.line = static_cast<int>(i) + 1;
        std::vector<Token> toks = Tokenize(lines[i]);
        Cursor c{&toks, 0};
        if (c.AtEnd()) continue;
        const Token* first = c.Peek();
        std::string word = first->kind == T_WORD ? first->text : "";
        // The first line that is not a setting completes the string block and chooses the form,
        // which is why .explicit and .strings are refused once started is set. A line that starts
        // with no word also gets here and then fails further down.
        if (!as.started && !IsSetting(word)) Begin();
        if (!word.empty() && word[0] == '.') {
            Directive(c, word, lines, i);
            continue;
        }
        if (first->kind == T_WORD && word.size() > 1 && word.back() == ':' &&
            ASM_IsIdentifier(word.substr(0, word.size() - 1))) {
            std::string label = word.substr(0, word.size() - 1);
            // A label stands for the number of the next statement to be added, whether that is on
            // the same line or a later one. Behind the last statement it equals the statement
            // count.
            std::map<std::string, int32_t>& table = as.scope >= 0 ? as.scopes[as.scope].labels : as.labels;
            if (!table.emplace(label, static_cast<int32_t>(as.statements.size())).second)
                Fail("label '%s' is defined twice", label.c_str());
            c.Next();
            if (c.AtEnd()) continue;
        }
        if (!c.PeekIs(T_WORD)) Fail("expected a statement, a label or a directive, found %s", Show(c.Peek()).c_str());
        DoStatement(c);
    }
    if (as.scope >= 0) Fail("expected .end of the function before the end of the file");
    // A source with only settings, or an empty one, still gets its string block and dummies.
    if (!as.started) Begin();
}

// The global that holds the constant [v], allocated on first use.
int64_t ConstantGlobal(const Value& v) {
    // Constants are the same when type, length and bits agree: 1 and bits:0x3f800000 share one
    // global, while 0 and -0 have different bits and get two. The unused words of a one-word value
    // are 0, so they never tell two keys apart.
    char key[64];
    snprintf(key, sizeof key, "%u:%d:%08x:%08x:%08x", v.const_type, v.words, v.w[0], v.w[1], v.w[2]);
    auto found = as.constants.find(key);
    if (found != as.constants.end()) return found->second;
    int64_t at = Allocate(v.words);
    AddGlobalDef(v.const_type, at, Intern("IMMEDIATE"));
    for (int k = 0; k < v.words; k++) WriteWord(at + k, v.w[k]);
    as.constants.emplace(key, at);
    return at;
}

int64_t LookupName(const std::string& name, int scope) {
    // The search goes from the function's names to the declared globals and last to the system
    // words, so a declaration may reuse a system word's name and then hides it. A negative result
    // means that nothing has the name.
    if (scope >= 0) {
        auto found = as.scopes[scope].names.find(name);
        if (found != as.scopes[scope].names.end()) return found->second;
    }
    auto found = as.names.find(name);
    if (found != as.names.end()) return found->second;
    return ASM_SystemWordIndex(name);
}

uint16_t ResolveOperand(const Operand& o, PR_OperandRole role, int32_t s, int scope) {
    // An operand left out is written as 0, also for a branch role.
    if (o.kind == Operand::NONE) return 0;
    if (role == ROLE_J) {
        int64_t offset;
        switch (o.kind) {
        // #N in a branch slot is the raw 16-bit word, with no offset worked out, so any stored
        // value can be written.
        case Operand::INDEX: return static_cast<uint16_t>(o.number);
        case Operand::SIGNED: offset = o.number; break;
        case Operand::ABSOLUTE: offset = o.number - s; break;
        case Operand::NAME: {
            // A name with +K is not accepted as a branch target: a nonzero K skips the lookup and
            // ends in the error below.
            int64_t target = o.number == 0 ? FindLabel(o.name, scope) : -1;
            if (target < 0) Fail("expected a label, found '%s', which no label of this function or file names", o.name.c_str());
            offset = target - s;
            break;
        }
        default: Fail("expected a branch target (a label, +N, -N or @N)");
        }
        if (offset < -32768 || offset > 32767)
            Fail("branch offset %lld does not fit 16 bits", static_cast<long long>(offset));
        // Branches are stored relative to their own statement. A label at 12 used by statement 15
        // gives -3, stored as 0xFFFD; @12 there gives the same.
        return static_cast<uint16_t>(static_cast<int16_t>(offset));
    }
    int64_t index;
    switch (o.kind) {
    case Operand::INDEX: index = o.number; break;
    case Operand::NAME: {
        index = LookupName(o.name, scope);
        if (index < 0) Fail("expected a global, found '%s', which names none", o.name.c_str());
        index += o.number;
        break;
    }
    case Operand::SIGNED:
        if (!o.has_float) Fail("expected a global");
        // Outside a branch slot a signed number is a constant, so -1 here is a global that holds
        // the float -1.
        index = ConstantGlobal(o.constant);
        break;
    case Operand::CONSTANT:
        if (o.constant.kind != Value::WORDS) Fail("expected a global, found '%s'", o.constant.name.c_str());
        index = ConstantGlobal(o.constant);
        break;
    default: Fail("expected a global, found a statement number");
    }
    // Only a name with +K can pass the limit, for instance a global at #65535 used with +1.
    if (index > 0xFFFF) Fail("global #%lld does not fit a 16-bit operand", static_cast<long long>(index));
    return static_cast<uint16_t>(index);
}

// True when a global definition at [index] or the system word there is called [name].
bool IndexCarriesName(int64_t index, const std::string& name) {
    // Several definitions may cover the same word, and any one of their names satisfies the
    // annotation. References outside the string block are skipped.
    for (const Definition& d : as.globaldefs)
        if (d.offset == index && d.name >= 0 && static_cast<size_t>(d.name) < as.strings.size() &&
            name == as.strings.c_str() + d.name)
            return true;
    const char* system = ASM_SystemWordName(index);
    if (system && name == system) return true;
    return (index == GLOBAL_CURRENT_ENTITY && name == "current_entity");
}

void SecondPass() {
    for (size_t s = 0; s < as.statements.size(); s++) {
        const PendingStatement& p = as.pending[s];
        as.line = p.line;
        uint16_t v[3];
        for (int k = 0; k < 3; k++) {
            // Opcodes outside the table, and slots their instruction leaves unused, are resolved
            // as plain words, so an operand written there still reaches the file.
            PR_OperandRole role = p.op < OP_COUNT ? pr_opcode_info[p.op].role[k] : ROLE_W;
            if (role == ROLE_N) role = ROLE_W;
            v[k] = ResolveOperand(p.operand[k], role, static_cast<int32_t>(s), p.scope);
        }
        as.statements[s] = {p.op, v[0], v[1], v[2]};
    }
    // A loop of its own, after all operands are resolved, because the definitions of constant
    // globals are made while that happens; an annotation may name one of those as well.
    for (size_t s = 0; s < as.statements.size(); s++) {
        const PendingStatement& p = as.pending[s];
        as.line = p.line;
        for (int k = 0; k < 3; k++) {
            const Operand& o = p.operand[k];
            if (o.kind == Operand::INDEX && o.annotated && !IndexCarriesName(o.number, o.name))
                Fail("expected the name of global #%lld inside '( )', found '%s'", static_cast<long long>(o.number),
                     o.name.c_str());
        }
    }
    for (const PendingEntry& e : as.entries) {
        as.line = e.line;
        int64_t target = FindLabel(e.label, e.scope);
        if (target < 0) Fail("expected a label for entry_statement, found '%s'", e.label.c_str());
        as.functions[e.function].entry_statement = static_cast<int32_t>(target);
    }
    // The values are applied in source order, after the zeros of the first pass and after the
    // constants, so a .value line has the last word on its position except for the start function
    // set below.
    for (const PendingValue& pv : as.values) {
        as.line = pv.line;
        const Value& v = pv.value;
        if (v.kind == Value::FUNCTION_NAME) {
            auto found = as.function_by_name.find(v.name);
            if (found == as.function_by_name.end()) Fail("expected a function name, found '%s'", v.name.c_str());
            WriteWord(pv.index, static_cast<uint32_t>(found->second));
        } else if (v.kind == Value::FIELD_NAME) {
            int64_t field = -1;
            auto found = as.field_by_name.find(v.name);
            if (found != as.field_by_name.end()) field = found->second;
            // Fields from .fielddef are not in field_by_name, so they are searched by the text of
            // their definitions, the first match winning.
            for (size_t i = 0; field < 0 && i < as.fielddefs.size(); i++) {
                int32_t r = as.fielddefs[i].name;
                if (r >= 0 && static_cast<size_t>(r) < as.strings.size() && v.name == as.strings.c_str() + r)
                    field = as.fielddefs[i].offset;
            }
            if (field < 0) Fail("expected a field name, found '%s'", v.name.c_str());
            WriteWord(pv.index, static_cast<uint32_t>(field));
        } else {
            for (int k = 0; k < v.words; k++) WriteWord(pv.index + k, v.w[k]);
        }
    }
    std::string start = as.start_name;
    as.line = as.start_line;
    // Only the convenient form falls back to main. In the explicit form without .start nothing is
    // written here, and the word keeps what the values gave it.
    if (start.empty() && !as.explicit_form && as.function_by_name.count("main")) start = "main";
    if (!start.empty()) {
        auto found = as.function_by_name.find(start);
        if (found == as.function_by_name.end()) Fail("expected the name of a function after .start, found '%s'", start.c_str());
        WriteWord(GLOBAL_MAIN_FUNCTION, static_cast<uint32_t>(found->second));
    }
}

// Copies the items as they lie in memory to byte at, growing the output when they reach beyond it.
// Where two writes overlap, the later one wins, so the order of calls in BuildFile matters. An
// empty list copies nothing.
template <typename T>
void Put(std::vector<uint8_t>& out, int64_t at, const T* items, size_t count) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(items);
    size_t bytes = count * sizeof(T);
    if (out.size() < static_cast<size_t>(at) + bytes) out.resize(at + bytes, 0);
    if (bytes) memcpy(out.data() + at, p, bytes);
}

std::vector<uint8_t> BuildFile() {
    // A .globals count is used exactly. Without one the block ends at the allocated words or at
    // the highest word written, whichever is further, since explicit positions may lie beyond the
    // cursor.
    int64_t words = as.globals_words >= 0 ? as.globals_words
                                           : std::max<int64_t>(as.cursor, static_cast<int64_t>(as.globals.size()));
    std::vector<uint32_t> globals(as.globals);
    globals.resize(words, 0);
    int64_t size[SEC_COUNT] = {static_cast<int64_t>(as.strings.size()),
                               static_cast<int64_t>(as.statements.size() * sizeof(Statement)),
                               static_cast<int64_t>(as.functions.size() * sizeof(FunctionRecord)),
                               static_cast<int64_t>(as.globaldefs.size() * sizeof(Definition)),
                               static_cast<int64_t>(as.fielddefs.size() * sizeof(Definition)),
                               words * 4};
    int64_t offset[SEC_COUNT];
    ASM_Layout(size, as.placed, offset);
    // The file reaches to the end of the furthest part, not to the sum of the sizes, because
    // .place and .bytes can leave gaps. These stay zero.
    int64_t end = sizeof(ProgsHeader);
    for (int s = 0; s < SEC_COUNT; s++) end = std::max(end, offset[s] + size[s]);
    for (const auto& b : as.raw_bytes) end = std::max<int64_t>(end, b.offset + static_cast<int64_t>(b.data.size()));
    if (end > 0x7FFFFFFF) throw AsmError{as.path + ": the program file would exceed 2 GB"};

    int32_t header[PROGS_HEADER_WORDS] = {};
    header[0] = PROGS_VERSION;
    header[1] = SYSTEM_VARS_CRC;
    const int64_t count[SEC_COUNT] = {size[SEC_STRINGS], static_cast<int64_t>(as.statements.size()),
                                      static_cast<int64_t>(as.functions.size()),
                                      static_cast<int64_t>(as.globaldefs.size()),
                                      static_cast<int64_t>(as.fielddefs.size()), words};
    for (int s = 0; s < SEC_COUNT; s++) {
        header[asm_section_offset_word[s]] = static_cast<int32_t>(offset[s]);
        header[asm_section_count_word[s]] = static_cast<int32_t>(count[s]);
    }
    header[14] = static_cast<int32_t>(as.field_end);
    // Applied after the computed words so that a given value replaces them. This changes only what
    // the header says, not where the sections are written.
    for (const auto& [word, value] : as.header_override) header[word] = static_cast<int32_t>(value);

    std::vector<uint8_t> out(end, 0);
    Put(out, 0, header, PROGS_HEADER_WORDS);
    Put(out, offset[SEC_STRINGS], as.strings.data(), as.strings.size());
    Put(out, offset[SEC_STATEMENTS], as.statements.data(), as.statements.size());
    Put(out, offset[SEC_FUNCTIONS], as.functions.data(), as.functions.size());
    Put(out, offset[SEC_GLOBALDEFS], as.globaldefs.data(), as.globaldefs.size());
    Put(out, offset[SEC_FIELDDEFS], as.fielddefs.data(), as.fielddefs.size());
    Put(out, offset[SEC_GLOBALS], globals.data(), globals.size());
    // Last of all contents, so the bytes can change any part of the file, the header included.
    for (const auto& b : as.raw_bytes) Put(out, b.offset, b.data.data(), b.data.size());
    // Comes after everything is in place: a smaller size cuts the end off, a larger one pads it
    // with zeros. The header is not adjusted.
    if (as.file_size >= 0) out.resize(as.file_size, 0);
    return out;
}

std::vector<std::string> ReadLines(const std::string& path) {
    FILE* f = path == "-" ? stdin : fopen(path.c_str(), "rb");
    if (!f) throw AsmError{"progstool asm: cannot read " + path + ": " + strerror(errno)};
    std::string text;
    char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
    if (f != stdin) fclose(f);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); i++) {
        if (i == text.size() || text[i] == '\n') {
            // Empty lines are kept so that line numbers match the source. The test drops only the
            // empty piece behind a final newline: "a", newline gives one line, and "a", newline,
            // "b" gives two.
            if (i > start || i < text.size()) lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

void Usage() {
    printf("usage: progstool asm SOURCE [-o OUT]\n\n"
           "Assembles the text program SOURCE (- reads standard input) into the\n"
           "program file OUT (default progs.dat). Errors go to standard error as\n"
           "FILE:LINE: message, with exit status 1 and no output file.\n"
           "The text form is described in docs/asm.md.\n");
}

}  // namespace

int TOOL_Asm(int argc, char** argv) {
    std::string source, output = "progs.dat";
    bool have_source = false;
    if (TOOL_WantsHelp(argc, argv)) {
        Usage();
        return 0;
    }
    for (int i = 0; i < argc; i++) {
        // An -o without a word after it fails this test and the next one, and so ends in the usage
        // text with status 2, as a second source name does.
        if (strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            output = argv[++i];
        } else if (!have_source && (argv[i][0] != '-' || strcmp(argv[i], "-") == 0)) {
            source = argv[i];
            have_source = true;
        } else {
            Usage();
            return 2;
        }
    }
    if (!have_source) {
        Usage();
        return 2;
    }
    as = Assembler{};
    as.path = source == "-" ? "<stdin>" : source;
    size_t slash = as.path.find_last_of('/');
    // The name without its directories becomes the source file of functions declared without
    // .source; for standard input that is <stdin>.
    as.base_name = slash == std::string::npos ? as.path : as.path.substr(slash + 1);
    std::vector<uint8_t> bytes;
    try {
        // The whole file is built in memory first, so the output path is not touched until
        // assembling has succeeded or failed.
        std::vector<std::string> lines = ReadLines(source);
        FirstPass(lines);
        SecondPass();
        bytes = BuildFile();
    } catch (const AsmError& e) {
        fflush(stdout);
        fprintf(stderr, "%s\n", e.message.c_str());
        // After an error no program is left under the output name, so a file from an earlier run
        // goes too and cannot be taken for the result of this one.
        remove(output.c_str());
        return 1;
    } catch (const std::bad_alloc&) {  // a placement or file size far beyond the memory at hand
        fprintf(stderr, "%s: not enough memory for a file of this layout\n", as.path.c_str());
        remove(output.c_str());
        return 1;
    }
    // Written beside the target and renamed, so that a failed write leaves no partial file.
    std::string temp = output + ".tmp";
    FILE* f = fopen(temp.c_str(), "wb");
    bool ok = f && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered data may reach the disk only at fclose, so its failure counts as a failed write.
    if (f && fclose(f) != 0) ok = false;
    // The rename is tried only after a complete write, and the target is replaced in one step. On
    // any failure both the temporary file and the target are removed.
    if (!ok || rename(temp.c_str(), output.c_str()) != 0) {
        fprintf(stderr, "progstool asm: cannot write %s: %s\n", output.c_str(), strerror(errno));
        remove(temp.c_str());
        remove(output.c_str());
        return 1;
    }
    return 0;
}
