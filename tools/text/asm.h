// tools/text/asm.h: the parts of progstool asm and the records they share:
// the file image being built, and the assembler's names, scopes and pending work.
//
// The parts: tool_asm_tokens.cpp reads lines into tokens and literals;
// tool_asm_directives.cpp turns each line into declarations, records and
// statements; tool_asm_layout.cpp places global words; tool_asm_write.cpp
// lays out the sections and writes the file bytes; tool_asm.cpp runs the
// passes, resolves names and labels, warns, and is the command.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "progs/progdefs.h"
#include "tools/text/asm_syntax.h"

// An assembly error: the message already carries file and line.
struct AsmError {
    std::string message;
};

// ---- The file image: everything the written file holds ----------------------

struct AsmBytes {  // .bytes: raw bytes written over everything else
    int64_t offset;
    std::vector<uint8_t> data;
};

struct AsmImage {
    std::string strings;                        // the string block
    std::map<std::string, int32_t> text_refs;   // first whole text of each value in it
    std::vector<Statement> statements;
    std::vector<FunctionRecord> functions;
    std::vector<Definition> globaldefs;
    std::vector<Definition> fielddefs;
    std::map<int64_t, uint32_t> globals;        // initial global words that were written
    int64_t globals_end = 0;                    // one past the highest word written or allocated
    int64_t laid_out_end = 0;                   // one past the highest word the automatic layout took
    int64_t globals_words = -1;                 // .globals N
    int64_t field_end = 0;                      // field words the definitions reach
    std::map<int, int64_t> header_override;     // .header
    int64_t placed[SECTION_COUNT] = {-1, -1, -1, -1, -1, -1};  // .place
    int placed_line[SECTION_COUNT] = {};            // the lines of those .place directives
    int64_t file_size = -1;                     // .file_size
    std::vector<AsmBytes> raw_bytes;            // .bytes
};
extern AsmImage img;

// ---- Tokens ------------------------------------------------------------------

enum TokenKind { T_WORD, T_STRING, T_VECTOR, T_COMMA, T_EQUALS, T_LPAREN, T_RPAREN };

struct Token {
    TokenKind kind;
    std::string text;  // the word, the decoded text, or the inside of a vector literal
};

// Reading the tokens of the current line.
struct Cursor {
    const std::vector<Token>* toks;
    size_t at;
    const Token* Peek() const { return at < toks->size() ? &(*toks)[at] : nullptr; }
    const Token* Next() { return at < toks->size() ? &(*toks)[at++] : nullptr; }
    bool AtEnd() const { return at >= toks->size(); }
    bool PeekIs(TokenKind k) const { return Peek() && Peek()->kind == k; }
    bool PeekWord(const char* w) const { return PeekIs(T_WORD) && Peek()->text == w; }
};

// A value written into global words: raw words, or a name resolved later.
struct Value {
    enum Kind { WORDS, FUNCTION_NAME, FIELD_NAME } kind = WORDS;
    int words = 1;          // 1, or 3 for a vector
    uint32_t w[3] = {0, 0, 0};
    std::string name;       // FUNCTION_NAME, FIELD_NAME
    uint16_t const_type = TYPE_FLOAT;  // definition type when the value becomes a constant global
};

// One operand as written, resolved in the second pass by its role.
struct Operand {
    enum Kind { NONE, INDEX, ABSOLUTE, SIGNED, NAME, CONSTANT } kind = NONE;
    int64_t number = 0;      // INDEX, ABSOLUTE, SIGNED: the number; NAME: the +K offset
    std::string name;        // NAME: identifier; INDEX: optional (annotation)
    bool annotated = false;  // INDEX carried a (name)
    Value constant;          // CONSTANT; SIGNED also keeps its float form here
    bool has_float = false;  // SIGNED: the text also reads as a float
};

// ---- The assembler's own state -----------------------------------------------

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

struct PendingEntry {  // a function record field that names a label
    int line;
    int32_t function;
    std::string label;
    int scope;
};

struct Scope {  // names and labels of one .function
    std::map<std::string, int64_t> names;
    std::map<std::string, int32_t> labels;
};

struct HeldWord {  // who placed a global word explicitly
    std::string by;  // "'limit'" or ".value"
    int line;
    bool valued;     // that placement gives the word a value
};

struct AsmWarning {
    int line;  // 0: the file as a whole
    std::string message;
};

struct Assembler {
    std::string path;       // source file name for messages
    std::string base_name;  // default source file text of functions
    int line = 0;
    int64_t max_file_bytes = PROGS_MAX_FILE_BYTES;  // the largest file this run may write

    bool explicit_form = false;
    bool started = false;        // a line that adds content has been read
    bool strings_given = false;  // .strings gave the string block

    std::vector<PendingStatement> pending;  // by statement index; op and line
    int64_t cursor = GLOBAL_SYSTEM_WORDS;   // where the automatic layout looks first
    int64_t field_cursor = 0;               // next free field word
    int globals_line = 0;                   // the line of .globals, or of the value reaching furthest

    // Words the automatic layout leaves alone: every explicit placement, value
    // and #N operand of the text (collected by a first reading), and every
    // word laid out so far.
    std::vector<bool> held;
    std::map<int64_t, HeldWord> placed_words;  // explicit placements, for the two-values test
    std::vector<int64_t> frame_sizes;          // per .function, its frame as the first reading found it
    int frames_seen = 0;
    bool collecting = false;                   // the first reading, which only gathers the above

    std::map<std::string, int64_t> names;     // global names
    std::map<std::string, int32_t> function_by_name;
    std::map<std::string, int64_t> field_by_name;
    std::map<std::string, int32_t> labels;    // file-level labels
    std::vector<Scope> scopes;                // one per .function
    int scope = -1;                           // open .function
    int32_t open_function = -1;
    int function_line = 0;                    // its .function line
    std::string function_name;                // its name
    int64_t function_first_statement = 0;     // its first statement
    int64_t frame_words = 0;                  // words of the open function's frame so far
    int64_t frame_next = 0;                   // next word of the open function's frame
    int64_t frame_limit = 0;                  // end of the run reserved for that frame
    std::map<std::string, int64_t> function_overrides;  // keys given on the open .function line

    std::vector<PendingValue> values;
    std::vector<PendingEntry> entries;
    std::map<std::string, int64_t> constants;  // key of a constant value -> its global
    std::string start_name;
    int start_line = 0;
    std::string source_text;  // .source
    bool has_source = false;

    std::vector<AsmWarning> warnings;
};
extern Assembler as;

// ---- tool_asm_tokens.cpp -----------------------------------------------------

// Ends the assembly with "FILE:LINE: message" for the current line.
[[noreturn]] void ASM_Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Notes "FILE:LINE: warning: message" for the current line.
void ASM_Warn(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Shows a token in a message.
std::string ASM_Show(const Token* t);
int ASM_HexDigit(char c);
// Splits one source line into tokens; a ';' outside literals starts a comment.
std::vector<Token> ASM_Tokenize(const std::string& text);
void ASM_ExpectEnd(Cursor& c);
int64_t ASM_ExpectInt(Cursor& c, const char* what);
// An integer from [low] to [high].
int64_t ASM_ExpectIntIn(Cursor& c, const char* what, int64_t low, int64_t high);
// An integer of 32 bits, signed or not, as the bits of an int32.
int64_t ASM_ExpectInt32(Cursor& c, const char* what);
// "#N": a global word or field word position from 0 to [limit].
int64_t ASM_ExpectPosition(Cursor& c, const char* what, int64_t limit);
std::string ASM_ExpectIdentifier(Cursor& c, const char* what);
// A type word: a type name or a raw 16-bit number.
uint16_t ASM_ExpectType(Cursor& c);
// A type name other than void.
uint16_t ASM_ExpectValueType(Cursor& c);
// A text reference: "text" or str:N.
int32_t ASM_ExpectTextRef(Cursor& c, const char* what);
// A value for words of [type] (0xFFFF: inferred from the literal).
Value ASM_ExpectValue(Cursor& c, uint16_t type);
// One statement operand as written; resolved later by its role.
Operand ASM_ReadOperand(Cursor& c);

// ---- tool_asm_layout.cpp -----------------------------------------------------

// The reference of [text] in the string block: its first whole text, or a new one at the end.
int32_t ASM_Intern(const std::string& text);
// Indexes the whole texts of the string block as it stands (after .strings).
void ASM_IndexStrings();
// The initial value of global word [index].
void ASM_WriteWord(int64_t index, uint32_t word);
// Marks [words] words from [at] as held, so the automatic layout passes them by.
void ASM_Hold(int64_t at, int64_t words);
// Records an explicit placement of [words] words at [at] by [by]; a second
// placement giving a value to a word already given one is refused.
void ASM_PlaceExplicitly(int64_t at, int64_t words, const std::string& by, bool valued);
// Takes [words] free global words: behind everything laid out before, never
// on a held word.
int64_t ASM_Allocate(int64_t words);
// Takes [words] words of the open function's frame.
int64_t ASM_AllocateInFrame(int64_t words);
void ASM_AddGlobalDef(uint16_t type, int64_t offset, int32_t name_ref);
// The global that holds the constant [v], allocated on first use.
int64_t ASM_ConstantGlobal(const Value& v);

// ---- tool_asm_directives.cpp -------------------------------------------------

// The directive [word] that starts the line in [c] (lines [lines], at [i]).
void ASM_Directive(Cursor& c, const std::string& word, const std::vector<std::string>& lines, size_t& i);
// OPNAME or op:N, then up to three operands.
void ASM_Statement(Cursor& c);
// True for the directives that set something up rather than add content.
bool ASM_IsSetting(const std::string& word);
// The string block is complete up to here: sets up the content that every file starts with.
void ASM_Begin();

// ---- tool_asm_write.cpp ------------------------------------------------------

// The bytes of the program file [image] describes.
std::vector<uint8_t> ASM_BuildFile(const AsmImage& image);

// ---- tool_asm.cpp ------------------------------------------------------------

// Assembles [text] (the source called [path] in messages) into [bytes];
// false with the message in [error]. Warnings land in as.warnings, each
// already "FILE:LINE: warning: ..."; [max_file_bytes] bounds the file.
bool ASM_Assemble(const std::string& path, const std::string& text, int64_t max_file_bytes,
                  std::vector<uint8_t>* bytes, std::string* error);
