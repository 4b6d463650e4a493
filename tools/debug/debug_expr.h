// tools/debug/debug_expr.h: the debugger's expression language, shared by the
// command line (print, display, watch, condition) and the adapter front end.
//
// An expression is parsed once into a DBG_Expression and evaluated as often
// as needed against the stopped program, through the selected frame. Errors
// are one line: a parse error names the token and its column, an evaluation
// error the operator or name that failed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "progs/pr_format.h"

// A place of a value the debugger reads or writes.
struct DBG_Place {
    bool ok;            // false: [error] says why
    std::string error;
    std::string name;   // as the user wrote it
    bool in_pool;       // an entity field: [at] is a byte offset in the pool
    int32_t at;         // global word index, or pool byte offset
    unsigned type;      // definition type, TYPE_FLOAT when none is known
    bool typed;         // a definition gave the type
};

// A value: its type and words as the program holds them, a text's content,
// and where it lies when it is a stored value (so that watch and set can
// use it).
struct DBG_Value {
    unsigned type = TYPE_FLOAT;  // a definition type
    uint32_t words[3] = {};      // PR_TypeWords(type) of them are used
    bool typed = true;           // false: a word no definition types, shown with its bits
    std::string text;            // TYPE_STRING: the text, when [text_ok]
    bool text_ok = false;        // TYPE_STRING: the reference designates a text (or a literal)
    DBG_Place place{};           // place.ok: the value lies there
};

// The operators. A binary one binds by its level, tightest first: * and /,
// + and -, the comparisons, &&, ||; - and ! stand before an operand. Each
// has one row in debug_expr.cpp's table: its text, level and evaluation.
enum DBG_Operator {
    EXPR_NEGATE, EXPR_NOT,                                      // before an operand
    EXPR_MUL, EXPR_DIV,                                         // level 1
    EXPR_ADD, EXPR_SUB,                                         // level 2
    EXPR_EQ, EXPR_NE, EXPR_LT, EXPR_LE, EXPR_GT, EXPR_GE,       // level 3
    EXPR_AND,                                                   // level 4
    EXPR_OR,                                                    // level 5
    EXPR_OPERATOR_COUNT
};

// The deepest an expression nests: parentheses, operators before an
// operand, and the operands of every operator and field counted together.
// The parser refuses a deeper one, naming the token past the bound, so that
// neither parsing nor evaluating recurses without bound.
constexpr int DBG_EXPRESSION_DEPTH = 200;

enum DBG_NodeKind {
    NODE_NUMBER,   // [number]
    NODE_TEXT,     // [name] holds the text
    NODE_VECTOR,   // 'x y z': [vector]
    NODE_NAME,     // a global, a local or a system word: [name]
    NODE_WORD,     // #N: [index]
    NODE_HISTORY,  // $N ([index] >= 1) or $_ / $ ([index] 0)
    NODE_UNARY,    // [op] of [left]
    NODE_BINARY,   // [left] [op] [right]
    NODE_MEMBER,   // [left].[name]: an entity's field, or a vector's component [index] (0 to 2; -1 for a name other than x, y, z)
};

// One node of a parsed expression; children are indexes into the nodes.
struct DBG_Node {
    DBG_NodeKind kind;
    DBG_Operator op = EXPR_ADD;  // NODE_UNARY and NODE_BINARY
    std::string name;     // NODE_NAME, NODE_MEMBER, NODE_TEXT
    float number = 0;     // NODE_NUMBER
    float vector[3] = {}; // NODE_VECTOR
    int64_t index = 0;    // NODE_WORD, NODE_HISTORY, NODE_MEMBER
    int left = -1;
    int right = -1;
    int column = 0;       // 1-based column of the node's token
};

struct DBG_Expression {
    std::string source;         // the text as given, blanks trimmed
    std::vector<DBG_Node> nodes;
    int root = -1;
};

// Parses [text] into [out]; false with the one-line reason in [error]
// ("unexpected ')' at column 4", columns counted from the first character
// of [text] that is not a blank).
bool DBG_ParseExpression(const std::string& text, DBG_Expression* out, std::string* error);

// Evaluates [e] against the stopped program (the selected frame); false
// with the reason in [error].
bool DBG_Evaluate(const DBG_Expression& e, DBG_Value* out, std::string* error);

// Parses and evaluates [text].
bool DBG_EvaluateText(const std::string& text, DBG_Value* out, std::string* error);

// Whether [v] is true as the program's own tests take it: a float that is
// neither zero nor NaN, a vector with such a component, a text that is not
// empty, any other value that is not 0.
bool DBG_ValueTrue(const DBG_Value& v);

// The value [v] as the debugger shows it; with [hex], its words in hexadecimal.
std::string DBG_ValueString(const DBG_Value& v, bool hex = false);

// Whether [a] and [b] hold the same value (type, words and text).
bool DBG_SameValue(const DBG_Value& a, const DBG_Value& b);

// The value history of print: adds [v] and returns its number N ($N).
int DBG_RecordValue(const DBG_Value& v);
// Forgets the value history.
void DBG_ClearHistory();

// Where field [field] of entity [number] lies, named [holder].[field]; !ok
// with the reason when there is no such entity or field. Every ENTITY.FIELD
// the tools read or write is found here.
DBG_Place DBG_FieldPlace(int64_t number, const std::string& field, const std::string& holder);

// Reads the value stored at [place] into [out]; false when it lies outside its store.
bool DBG_ReadValue(const DBG_Place& place, DBG_Value* out);
