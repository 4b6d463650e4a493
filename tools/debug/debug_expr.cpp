// tools/debug/debug_expr.cpp: the expression language of print, display,
// watch and conditions: its parser, its evaluator and the value history.
//
// The arithmetic is the program's own, the statement loop's functions of
// exec/pr_ops.h: single precision, the dot product summed in double and
// rounded once as MUL_V does, comparisons with the NaN rules of EQ_F, LE
// and their kin, and the truth of NOT_F and its kin.
// Each operator is one row of the table below: its text, how it binds and
// the function that evaluates it.
#include "tools/debug/debug_expr.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "entity/edict.h"
#include "exec/pr_ops.h"
#include "progs/pr_strings.h"
#include "progs/progs.h"
#include "tools/debug/debug.h"
#include "tools/debug/debug_state.h"
#include "tools/value_texts.h"

namespace {

std::vector<DBG_Value> history;  // $1, $2, ...

// --- values -------------------------------------------------------------------

// The name of [type] in messages.
const char* TypeName(unsigned type) { return type < PR_TYPE_COUNT ? tool_type_names[type] : "value"; }

float AsFloat(uint32_t bits) {
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}

uint32_t Bits(float f) {
    uint32_t u;
    memcpy(&u, &f, sizeof u);
    return u;
}

// A computed float.
DBG_Value FloatValue(float f) {
    DBG_Value v;
    v.type = TYPE_FLOAT;
    v.words[0] = Bits(f);
    return v;
}

// A computed vector of the components [x].
DBG_Value VectorValue(const float x[3]) {
    DBG_Value v;
    v.type = TYPE_VECTOR;
    for (int k = 0; k < 3; k++) v.words[k] = Bits(x[k]);
    return v;
}

// 1 or 0, as the comparison instructions give them.
DBG_Value Truth(bool b) { return FloatValue(b ? 1.0f : 0.0f); }

// The three words of a vector value, as the engine's operations take them.
struct VectorWords {
    PR_Word w[3];
};
VectorWords WordsOf(const DBG_Value& v) {
    VectorWords out;
    for (int k = 0; k < 3; k++) out.w[k].u = v.words[k];
    return out;
}

// The type [v] is taken as: a word no definition types is a float.
unsigned Kind(const DBG_Value& v) { return v.typed ? v.type : unsigned{TYPE_FLOAT}; }

// " (vector and float)": the operands' types, for a refusal.
std::string Types(const DBG_Value& a, const DBG_Value& b) {
    return std::string(" (") + TypeName(a.type) + " and " + TypeName(b.type) + ")";
}

// The entity number that [v] designates, for ENTITY.FIELD; -1 when none.
int64_t EntityNumber(const DBG_Value& v, bool literal) {
    if (v.type == TYPE_ENTITY || !v.typed) {
        int32_t ref = static_cast<int32_t>(v.words[0]);
        if (ref < 0 || progs.edict_size <= 0 || ref % progs.edict_size != 0 || ref >= progs.edict_area_bytes) return -1;
        return ref / progs.edict_size;
    }
    if (v.type == TYPE_FLOAT && literal) {
        float f = AsFloat(v.words[0]);
        if (!(f >= 0 && f < edict_pool_records) || f != std::floor(f)) return -1;
        return static_cast<int64_t>(f);
    }
    return -1;
}

// --- the operators --------------------------------------------------------------
// Each takes its operands [a] and [b] (an operator before an operand only
// [a]) and gives [out], or false with [why]: the rest of the refusal after
// "'+' at column 6".

// [f] of each component of two floats or two vectors: + and -.
bool Componentwise(const DBG_Value& a, const DBG_Value& b, float (*f)(float, float), DBG_Value* out, std::string* why) {
    if (Kind(a) == TYPE_FLOAT && Kind(b) == TYPE_FLOAT) {
        *out = FloatValue(f(AsFloat(a.words[0]), AsFloat(b.words[0])));
        return true;
    }
    if (Kind(a) == TYPE_VECTOR && Kind(b) == TYPE_VECTOR) {
        float x[3];
        for (int k = 0; k < 3; k++) x[k] = f(AsFloat(a.words[k]), AsFloat(b.words[k]));
        *out = VectorValue(x);
        return true;
    }
    *why = " takes two floats or two vectors" + Types(a, b);
    return false;
}

// The truth [test] gives of two floats: the ordering comparisons.
bool Ordered(const DBG_Value& a, const DBG_Value& b, bool (*test)(float, float), DBG_Value* out, std::string* why) {
    if (Kind(a) != TYPE_FLOAT || Kind(b) != TYPE_FLOAT) {
        *why = " compares two floats" + Types(a, b);
        return false;
    }
    *out = Truth(test(AsFloat(a.words[0]), AsFloat(b.words[0])));
    return true;
}

// Whether [a] and [b] are equal as EQ_F, EQ_V, EQ_S, EQ_E and EQ_FNC take
// them, into [equal]; an entity and a number compare by the entity's number.
bool Equality(const DBG_Value& a, const DBG_Value& b, bool* equal, std::string* why) {
    const unsigned ta = Kind(a), tb = Kind(b);
    if (ta == TYPE_FLOAT && tb == TYPE_FLOAT) {
        *equal = PR_FloatEqual(AsFloat(a.words[0]), AsFloat(b.words[0]));
    } else if (ta == TYPE_VECTOR && tb == TYPE_VECTOR) {
        *equal = PR_VectorEqual(WordsOf(a).w, WordsOf(b).w);
    } else if (ta == TYPE_STRING && tb == TYPE_STRING) {
        if (!a.text_ok || !b.text_ok) {
            *why = ": a text reference designates no text";
            return false;
        }
        *equal = a.text == b.text;
    } else if (ta == tb && PR_TypeWords(ta) == 1) {
        *equal = a.words[0] == b.words[0];
    } else if ((ta == TYPE_ENTITY && tb == TYPE_FLOAT) || (ta == TYPE_FLOAT && tb == TYPE_ENTITY)) {
        const DBG_Value& ent = ta == TYPE_ENTITY ? a : b;
        const DBG_Value& num = ta == TYPE_ENTITY ? b : a;
        int64_t number = EntityNumber(ent, false);
        *equal = number >= 0 && static_cast<double>(number) == AsFloat(num.words[0]);
    } else {
        *why = " compares values of one type" + Types(a, b);
        return false;
    }
    return true;
}

// -A: a float or each component of a vector.
bool Negate(const DBG_Value& a, const DBG_Value&, DBG_Value* out, std::string* why) {
    if (Kind(a) == TYPE_FLOAT) {
        *out = FloatValue(-AsFloat(a.words[0]));
        return true;
    }
    if (Kind(a) == TYPE_VECTOR) {
        float x[3] = {-AsFloat(a.words[0]), -AsFloat(a.words[1]), -AsFloat(a.words[2])};
        *out = VectorValue(x);
        return true;
    }
    *why = std::string(" takes a float or a vector, not a ") + TypeName(a.type);
    return false;
}

// !A: 1 when A is not true, as NOT_F, NOT_V, NOT_S and their kin.
bool Not(const DBG_Value& a, const DBG_Value&, DBG_Value* out, std::string*) {
    *out = Truth(!DBG_ValueTrue(a));
    return true;
}

// A * B: floats, the dot product of two vectors as MUL_V (in double, in
// this order, rounded once), or a vector scaled by a float on either side.
bool Multiply(const DBG_Value& a, const DBG_Value& b, DBG_Value* out, std::string* why) {
    const unsigned ta = Kind(a), tb = Kind(b);
    if (ta == TYPE_FLOAT && tb == TYPE_FLOAT) {
        *out = FloatValue(PR_Multiply(AsFloat(a.words[0]), AsFloat(b.words[0])));
        return true;
    }
    if (ta == TYPE_VECTOR && tb == TYPE_VECTOR) {
        *out = FloatValue(PR_DotProduct(WordsOf(a).w, WordsOf(b).w));
        return true;
    }
    if ((ta == TYPE_FLOAT && tb == TYPE_VECTOR) || (ta == TYPE_VECTOR && tb == TYPE_FLOAT)) {
        const DBG_Value& f = ta == TYPE_FLOAT ? a : b;
        const DBG_Value& v = ta == TYPE_FLOAT ? b : a;
        float x[3];
        for (int k = 0; k < 3; k++) x[k] = PR_Multiply(AsFloat(f.words[0]), AsFloat(v.words[k]));
        *out = VectorValue(x);
        return true;
    }
    *why = " takes floats and vectors" + Types(a, b);
    return false;
}

// A / B of two floats.
bool Divide(const DBG_Value& a, const DBG_Value& b, DBG_Value* out, std::string* why) {
    if (Kind(a) != TYPE_FLOAT || Kind(b) != TYPE_FLOAT) {
        *why = " takes two floats" + Types(a, b);
        return false;
    }
    *out = FloatValue(PR_Divide(AsFloat(a.words[0]), AsFloat(b.words[0])));
    return true;
}

bool Add(const DBG_Value& a, const DBG_Value& b, DBG_Value* out, std::string* why) {
    return Componentwise(a, b, PR_Add, out, why);
}
bool Subtract(const DBG_Value& a, const DBG_Value& b, DBG_Value* out, std::string* why) {
    return Componentwise(a, b, PR_Subtract, out, why);
}

bool Equal(const DBG_Value& a, const DBG_Value& b, DBG_Value* out, std::string* why) {
    bool equal;
    if (!Equality(a, b, &equal, why)) return false;
    *out = Truth(equal);
    return true;
}
bool NotEqual(const DBG_Value& a, const DBG_Value& b, DBG_Value* out, std::string* why) {
    bool equal;
    if (!Equality(a, b, &equal, why)) return false;
    *out = Truth(!equal);
    return true;
}

// LT and LE hold when the two are unordered (a NaN), GT and GE do not.
bool Less(const DBG_Value& a, const DBG_Value& b, DBG_Value* out, std::string* why) {
    return Ordered(a, b, PR_FloatLess, out, why);
}
bool LessOrEqual(const DBG_Value& a, const DBG_Value& b, DBG_Value* out, std::string* why) {
    return Ordered(a, b, PR_FloatLessEqual, out, why);
}
bool Greater(const DBG_Value& a, const DBG_Value& b, DBG_Value* out, std::string* why) {
    return Ordered(a, b, PR_FloatGreater, out, why);
}
bool GreaterOrEqual(const DBG_Value& a, const DBG_Value& b, DBG_Value* out, std::string* why) {
    return Ordered(a, b, PR_FloatGreaterEqual, out, why);
}

// A && B and A || B as the truth of the side that decides; the evaluator
// takes B only when A does not decide (OperatorRow::decides).
bool And(const DBG_Value& a, const DBG_Value& b, DBG_Value* out, std::string*) {
    *out = Truth(DBG_ValueTrue(a) && DBG_ValueTrue(b));
    return true;
}
bool Or(const DBG_Value& a, const DBG_Value& b, DBG_Value* out, std::string*) {
    *out = Truth(DBG_ValueTrue(a) || DBG_ValueTrue(b));
    return true;
}

struct OperatorRow {
    DBG_Operator op;
    const char* text;  // as written
    int level;         // a binary operator's binding, 1 tightest; 0 before an operand
    int decides;       // && and ||: the truth of the left side that gives the value alone; -1 for the others
    bool (*apply)(const DBG_Value& a, const DBG_Value& b, DBG_Value* out, std::string* why);
};

// The operators, in the order of DBG_Operator.
constexpr OperatorRow operators[EXPR_OPERATOR_COUNT] = {
    {EXPR_NEGATE, "-", 0, -1, Negate},     {EXPR_NOT, "!", 0, -1, Not},
    {EXPR_MUL, "*", 1, -1, Multiply},      {EXPR_DIV, "/", 1, -1, Divide},
    {EXPR_ADD, "+", 2, -1, Add},           {EXPR_SUB, "-", 2, -1, Subtract},
    {EXPR_EQ, "==", 3, -1, Equal},         {EXPR_NE, "!=", 3, -1, NotEqual},
    {EXPR_LT, "<", 3, -1, Less},           {EXPR_LE, "<=", 3, -1, LessOrEqual},
    {EXPR_GT, ">", 3, -1, Greater},        {EXPR_GE, ">=", 3, -1, GreaterOrEqual},
    {EXPR_AND, "&&", 4, 0, And},           {EXPR_OR, "||", 5, 1, Or},
};
constexpr int LOOSEST_LEVEL = 5;

// Whether every row stands at the index of its operator.
constexpr bool RowsInOrder() {
    for (int i = 0; i < EXPR_OPERATOR_COUNT; i++)
        if (operators[i].op != i) return false;
    return true;
}
static_assert(RowsInOrder(), "the operator table follows DBG_Operator");

// --- parsing ----------------------------------------------------------------

enum TokenKind {
    TOKEN_END, TOKEN_NUMBER, TOKEN_TEXT, TOKEN_VECTOR, TOKEN_NAME, TOKEN_WORD, TOKEN_HISTORY,
    TOKEN_OPERATOR,  // a binary operator, [op]; '-' also stands before an operand
    TOKEN_NOT, TOKEN_OPEN, TOKEN_CLOSE, TOKEN_DOT,
};

struct Token {
    TokenKind kind;
    std::string text;  // as written (a TEXT: its content)
    int column;        // 1-based
    DBG_Operator op = EXPR_ADD;  // TOKEN_OPERATOR
    float number = 0;
    float vector[3] = {};
    int64_t index = 0;
};

// The text of [t] for an error line.
std::string Shown(const Token& t) {
    if (t.kind == TOKEN_END) return "end of expression";
    return "'" + t.text + "'";
}

// A float written in [text] as a whole: false when it is no number.
bool ReadFloat(const std::string& text, float* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    *value = strtof(text.c_str(), &end);
    return *end == '\0';
}

// A decimal number in all of [text] that fits 63 bits.
bool ReadIndex(const std::string& text, int64_t* value) {
    if (text.empty() || text.size() > 18) return false;
    for (char c : text)
        if (!isdigit(static_cast<unsigned char>(c))) return false;
    *value = strtoll(text.c_str(), nullptr, 10);
    return true;
}

// The punctuation or operator at [s][i] into [t]: the longest operator text
// that is written there; false when there is none.
bool ReadOperator(const std::string& s, size_t i, Token* t) {
    size_t longest = 0;
    for (const OperatorRow& row : operators) {
        size_t n = strlen(row.text);
        if (row.level > 0 && n > longest && s.compare(i, n, row.text) == 0) {
            t->kind = TOKEN_OPERATOR;
            t->op = row.op;
            longest = n;
        }
    }
    if (!longest) {
        static const struct { char c; TokenKind kind; } punctuation[] = {
            {'!', TOKEN_NOT}, {'(', TOKEN_OPEN}, {')', TOKEN_CLOSE}, {'.', TOKEN_DOT}};
        for (const auto& p : punctuation)
            if (s[i] == p.c) {
                t->kind = p.kind;
                longest = 1;
            }
    }
    t->text = s.substr(i, longest);
    return longest > 0;
}

// Splits [s] into tokens; false with the reason in [error].
bool Tokenize(const std::string& s, std::vector<Token>* tokens, std::string* error) {
    size_t i = 0;
    auto is_name = [](char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    while (i < s.size()) {
        char c = s[i];
        int column = static_cast<int>(i) + 1;
        if (c == ' ' || c == '\t') {
            i++;
            continue;
        }
        Token t{};
        t.column = column;
        if (isdigit(static_cast<unsigned char>(c)) || (c == '.' && i + 1 < s.size() && isdigit(static_cast<unsigned char>(s[i + 1])))) {
            // Digits, a fraction only when a digit follows the point (2.name is entity 2's field), an exponent.
            size_t j = i;
            while (j < s.size() && isdigit(static_cast<unsigned char>(s[j]))) j++;
            if (j + 1 < s.size() && s[j] == '.' && isdigit(static_cast<unsigned char>(s[j + 1]))) {
                j++;
                while (j < s.size() && isdigit(static_cast<unsigned char>(s[j]))) j++;
            } else if (j + 1 == s.size() && s[j] == '.') {
                j++;
            }
            if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
                size_t k = j + 1;
                if (k < s.size() && (s[k] == '+' || s[k] == '-')) k++;
                if (k < s.size() && isdigit(static_cast<unsigned char>(s[k]))) {
                    while (k < s.size() && isdigit(static_cast<unsigned char>(s[k]))) k++;
                    j = k;
                }
            }
            t.kind = TOKEN_NUMBER;
            t.text = s.substr(i, j - i);
            if (j < s.size() && is_name(s[j])) {
                *error = "malformed number '" + s.substr(i, j - i + 1) + "' at column " + std::to_string(column);
                return false;
            }
            ReadFloat(t.text, &t.number);
            i = j;
        } else if (isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t j = i;
            while (j < s.size() && is_name(s[j])) j++;
            t.kind = TOKEN_NAME;
            t.text = s.substr(i, j - i);
            i = j;
        } else if (c == '#' || c == '$') {
            size_t j = i + 1;
            while (j < s.size() && (is_name(s[j]))) j++;
            t.text = s.substr(i, j - i);
            std::string digits = s.substr(i + 1, j - i - 1);
            if (c == '$' && (digits.empty() || digits == "_")) {
                t.kind = TOKEN_HISTORY;
                t.index = 0;
            } else if (ReadIndex(digits, &t.index) && (c == '#' || t.index >= 1)) {
                t.kind = c == '#' ? TOKEN_WORD : TOKEN_HISTORY;
            } else {
                *error = (c == '#' ? "expected a word number after '#' at column " : "expected a value number after '$' at column ") +
                         std::to_string(column) + ", found '" + t.text + "'";
                return false;
            }
            i = j;
        } else if (c == '"') {
            size_t j = i + 1;
            std::string text;
            for (; j < s.size() && s[j] != '"'; j++) {
                if (s[j] == '\\' && j + 1 < s.size()) {
                    char e = s[++j];
                    text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else {
                    text += s[j];
                }
            }
            if (j >= s.size()) {
                *error = "unterminated text at column " + std::to_string(column);
                return false;
            }
            t.kind = TOKEN_TEXT;
            t.text = text;
            i = j + 1;
        } else if (c == '\'') {
            size_t close = s.find('\'', i + 1);
            if (close == std::string::npos) {
                *error = "unterminated vector at column " + std::to_string(column);
                return false;
            }
            std::string inside = s.substr(i + 1, close - i - 1);
            char part[3][64], extra[2];
            if (inside.size() > 180 ||
                sscanf(inside.c_str(), "%63s %63s %63s %1s", part[0], part[1], part[2], extra) != 3 ||
                !ReadFloat(part[0], &t.vector[0]) || !ReadFloat(part[1], &t.vector[1]) || !ReadFloat(part[2], &t.vector[2])) {
                *error = "malformed vector " + s.substr(i, close - i + 1) + " at column " + std::to_string(column) +
                         ": expected 'X Y Z'";
                return false;
            }
            t.kind = TOKEN_VECTOR;
            t.text = s.substr(i, close - i + 1);
            i = close + 1;
        } else if (ReadOperator(s, i, &t)) {
            i += t.text.size();
        } else {
            char shown[16];
            if (isprint(static_cast<unsigned char>(c))) snprintf(shown, sizeof shown, "'%c'", c);
            else snprintf(shown, sizeof shown, "byte 0x%02X", static_cast<unsigned char>(c));
            *error = std::string("unexpected ") + shown + " at column " + std::to_string(column);
            return false;
        }
        tokens->push_back(t);
    }
    Token end{};
    end.kind = TOKEN_END;
    end.column = static_cast<int>(s.size()) + 1;
    tokens->push_back(end);
    return true;
}

// A recursive descent over the tokens, one level of binding at a time,
// loosest first; a run of operators of one level is a loop, not a descent.
// Every node knows its height, the operators and fields on its longest path
// down (a value alone has 0); it and the nesting of the descent itself stay
// within DBG_EXPRESSION_DEPTH.
struct Parser {
    std::vector<Token> tokens;
    size_t at = 0;
    DBG_Expression* out;
    std::vector<int> heights;  // of each node of [out]
    std::string error;
    int nesting = 0;  // parentheses and operators before an operand open at the token at hand

    const Token& Peek() const { return tokens[at]; }

    // Keeps the first error; -1.
    int Fail(const std::string& why) {
        if (error.empty()) error = why;
        return -1;
    }
    // The refusal of [t], which nests the expression past the bound.
    int TooDeep(const Token& t) {
        return Fail("expression nested too deeply at " + Shown(t) + " (column " + std::to_string(t.column) + "): at most " +
                    std::to_string(DBG_EXPRESSION_DEPTH) + " levels");
    }
    // The error for the token at hand where [wanted] was expected.
    int Unexpected(const char* wanted) {
        const Token& t = Peek();
        if (t.kind == TOKEN_END) return Fail(std::string("expected ") + wanted + " at column " + std::to_string(t.column) + ", found end of expression");
        return Fail("unexpected " + Shown(t) + " at column " + std::to_string(t.column));
    }
    // Appends [node], written at token [t], over its children; its index, or
    // -1 when it would stand higher than the bound.
    int Add(const DBG_Node& node, const Token& t) {
        int height = 0;
        for (int child : {node.left, node.right})
            if (child >= 0) height = std::max(height, heights[static_cast<size_t>(child)] + 1);
        if (height > DBG_EXPRESSION_DEPTH) return TooDeep(t);
        out->nodes.push_back(node);
        heights.push_back(height);
        return static_cast<int>(out->nodes.size()) - 1;
    }
    // Enters a parenthesis or an operator before an operand at [t]; false past the bound.
    bool Enter(const Token& t) {
        if (++nesting <= DBG_EXPRESSION_DEPTH) return true;
        TooDeep(t);
        return false;
    }

    // The binary operators of [level] and the tighter ones: a left-associative run.
    int Binary(int level) {
        if (level == 0) return Unary();
        int left = Binary(level - 1);
        while (left >= 0 && Peek().kind == TOKEN_OPERATOR && operators[Peek().op].level == level) {
            Token op = tokens[at++];
            int right = Binary(level - 1);
            if (right < 0) return -1;
            DBG_Node n{};
            n.kind = NODE_BINARY;
            n.op = op.op;
            n.left = left;
            n.right = right;
            n.column = op.column;
            left = Add(n, op);
        }
        return left;
    }

    // - and ! before an operand.
    int Unary() {
        const Token& t = Peek();
        if (t.kind != TOKEN_NOT && !(t.kind == TOKEN_OPERATOR && t.op == EXPR_SUB)) return Postfix();
        Token op = tokens[at++];
        if (!Enter(op)) return -1;
        int operand = Unary();
        nesting--;
        if (operand < 0) return -1;
        DBG_Node n{};
        n.kind = NODE_UNARY;
        n.op = op.kind == TOKEN_NOT ? EXPR_NOT : EXPR_NEGATE;
        n.left = operand;
        n.column = op.column;
        return Add(n, op);
    }

    // .FIELD or .x behind a value, as many as there are.
    int Postfix() {
        int left = Primary();
        while (left >= 0 && Peek().kind == TOKEN_DOT) {
            Token dot = tokens[at++];
            const Token& name = Peek();
            if (name.kind != TOKEN_NAME) return Unexpected("a field name");
            DBG_Node n{};
            n.kind = NODE_MEMBER;
            n.name = name.text;
            n.index = n.name == "x" ? 0 : n.name == "y" ? 1 : n.name == "z" ? 2 : -1;
            n.left = left;
            n.column = name.column;
            at++;
            left = Add(n, dot);
        }
        return left;
    }

    // A value or a parenthesized expression.
    int Primary() {
        const Token& t = Peek();
        DBG_Node n{};
        n.column = t.column;
        switch (t.kind) {
        case TOKEN_NUMBER: n.kind = NODE_NUMBER; n.number = t.number; break;
        case TOKEN_TEXT: n.kind = NODE_TEXT; n.name = t.text; break;
        case TOKEN_VECTOR: n.kind = NODE_VECTOR; memcpy(n.vector, t.vector, sizeof n.vector); break;
        case TOKEN_NAME: n.kind = NODE_NAME; n.name = t.text; break;
        case TOKEN_WORD: n.kind = NODE_WORD; n.index = t.index; break;
        case TOKEN_HISTORY: n.kind = NODE_HISTORY; n.index = t.index; break;
        case TOKEN_OPEN: {
            Token open = tokens[at++];
            if (!Enter(open)) return -1;
            int inside = Binary(LOOSEST_LEVEL);
            nesting--;
            if (inside < 0) return -1;
            if (Peek().kind != TOKEN_CLOSE) return Unexpected("')'");
            at++;
            return inside;
        }
        default: return Unexpected("a value");
        }
        Token leaf = tokens[at++];
        return Add(n, leaf);
    }
};

// --- evaluation ---------------------------------------------------------------

// The evaluation of one expression; its recursion is as deep as the tree,
// which the parser bounds.
struct Evaluator {
    const DBG_Expression& e;
    std::string error;

    // Keeps the first error; false.
    bool Fail(const std::string& why) {
        if (error.empty()) error = why;
        return false;
    }
    std::string At(const DBG_Node& n) { return " at column " + std::to_string(n.column); }

    // The value of node [index].
    bool Eval(int index, DBG_Value* out) {
        const DBG_Node& n = e.nodes[static_cast<size_t>(index)];
        switch (n.kind) {
        case NODE_NUMBER: *out = FloatValue(n.number); return true;
        case NODE_TEXT:
            *out = DBG_Value{};
            out->type = TYPE_STRING;
            out->text = n.name;
            out->text_ok = true;
            return true;
        case NODE_VECTOR: *out = VectorValue(n.vector); return true;
        case NODE_NAME:
        case NODE_WORD: {
            DBG_Place place = DBG_Resolve(n.kind == NODE_NAME ? n.name : "#" + std::to_string(n.index));
            if (!place.ok) return Fail(place.error);
            if (!DBG_ReadValue(place, out)) return Fail("'" + place.name + "' lies outside its store");
            return true;
        }
        case NODE_HISTORY: {
            if (history.empty()) return Fail("the value history is empty");
            if (n.index > static_cast<int64_t>(history.size()))
                return Fail("history has no value $" + std::to_string(n.index) + " (the last is $" + std::to_string(history.size()) + ")");
            *out = history[n.index ? static_cast<size_t>(n.index - 1) : history.size() - 1];
            out->place = DBG_Place{};
            return true;
        }
        case NODE_MEMBER: return Member(n, out);
        case NODE_UNARY:
        case NODE_BINARY: return Operator(n, out);
        }
        return Fail("bad expression");
    }

    // An operator's value by its row; the right side of && and || only when
    // the left does not decide.
    bool Operator(const DBG_Node& n, DBG_Value* out) {
        const OperatorRow& row = operators[n.op];
        DBG_Value a, b;
        if (!Eval(n.left, &a)) return false;
        if (row.decides >= 0 && DBG_ValueTrue(a) == (row.decides == 1)) {
            *out = Truth(row.decides == 1);
            return true;
        }
        if (n.kind == NODE_BINARY && !Eval(n.right, &b)) return false;
        std::string why;
        if (!row.apply(a, b, out, &why)) return Fail("'" + std::string(row.text) + "'" + At(n) + why);
        return true;
    }

    // E.FIELD of an entity, or V.x, V.y, V.z of a vector, with its place when E or V has one.
    bool Member(const DBG_Node& n, DBG_Value* out) {
        DBG_Value holder;
        if (!Eval(n.left, &holder)) return false;
        if (holder.type == TYPE_VECTOR && holder.typed) {
            if (n.index < 0) return Fail("a vector has the components x, y and z, not '" + n.name + "'" + At(n));
            const int k = static_cast<int>(n.index);
            *out = FloatValue(AsFloat(holder.words[k]));
            if (holder.place.ok) {
                out->place = holder.place;
                out->place.at += holder.place.in_pool ? 4 * k : k;
                out->place.type = TYPE_FLOAT;
                out->place.name += "." + n.name;
            }
            return true;
        }
        const DBG_Node& left = e.nodes[static_cast<size_t>(n.left)];
        int64_t number = EntityNumber(holder, left.kind == NODE_NUMBER);
        std::string who = left.kind == NODE_NUMBER ? "entity" : "'" + (holder.place.ok ? holder.place.name : std::string("value")) + "'";
        if (number < 0) {
            if (holder.type == TYPE_ENTITY || !holder.typed)
                return Fail(who + " holds no entity of the pool (" + std::to_string(static_cast<int32_t>(holder.words[0])) + ")");
            if (left.kind == NODE_NUMBER)
                return Fail("no entity " + TOOL_FloatText(holder.words[0], NON_FINITE_BY_NAME) + " (entities are 0 to " + std::to_string(edict_pool_records - 1) + ")");
            return Fail(who + " is a " + TypeName(holder.type) + ", not an entity or a vector");
        }
        DBG_Place place = DBG_FieldPlace(number, n.name, left.kind == NODE_NUMBER ? std::to_string(number) : holder.place.ok ? holder.place.name : "?");
        if (!place.ok) return Fail(place.error);
        if (!DBG_ReadValue(place, out)) return Fail("'" + place.name + "' lies outside the pool");
        return true;
    }
};

}  // namespace

// Tokens, then the grammar; the whole text must be one expression.
bool DBG_ParseExpression(const std::string& text, DBG_Expression* out, std::string* error) {
    *out = DBG_Expression{};
    size_t b = text.find_first_not_of(" \t"), e = text.find_last_not_of(" \t");
    out->source = b == std::string::npos ? "" : text.substr(b, e - b + 1);
    Parser p;
    p.out = out;
    if (!Tokenize(out->source, &p.tokens, error)) return false;  // columns count from the first character that is not a blank
    int root = p.Binary(LOOSEST_LEVEL);
    if (root >= 0 && p.Peek().kind != TOKEN_END) root = p.Unexpected("an operator");
    if (root < 0) {
        *error = p.error;
        return false;
    }
    out->root = root;
    return true;
}

// The value of [e]; the first error met.
bool DBG_Evaluate(const DBG_Expression& e, DBG_Value* out, std::string* error) {
    if (e.root < 0 || !progs.header) {
        *error = "no expression";
        return false;
    }
    Evaluator ev{e, ""};
    if (!ev.Eval(e.root, out)) {
        *error = ev.error;
        return false;
    }
    return true;
}

// Parse and evaluate in one.
bool DBG_EvaluateText(const std::string& text, DBG_Value* out, std::string* error) {
    DBG_Expression e;
    return DBG_ParseExpression(text, &e, error) && DBG_Evaluate(e, out, error);
}

// The entity number in range, the field by name, the field inside the record.
DBG_Place DBG_FieldPlace(int64_t number, const std::string& field, const std::string& holder) {
    DBG_Place place{};
    place.name = holder + "." + field;
    place.type = TYPE_FLOAT;
    if (number < 0 || number >= edict_pool_records) {
        place.error = "no entity " + holder + " (entities are 0 to " + std::to_string(edict_pool_records - 1) + ")";
        return place;
    }
    const Definition* d = field.find('\0') == std::string::npos ? PR_FieldByName(field.c_str()) : nullptr;
    if (!d) {
        place.error = "no field called '" + field + "'";
        return place;
    }
    if (d->offset + static_cast<int64_t>(PR_TypeWords(d->type)) > progs.header->entity_field_words) {
        place.error = "field '" + field + "' lies outside the entity records";
        return place;
    }
    place.ok = true;
    place.in_pool = true;
    place.at = static_cast<int32_t>(number * progs.edict_size + 4 + 4 * static_cast<int64_t>(d->offset));
    place.type = d->type & DEF_TYPE_MASK;
    place.typed = true;
    return place;
}

// The words at [place], with a text's content.
bool DBG_ReadValue(const DBG_Place& place, DBG_Value* out) {
    std::vector<uint32_t> words;
    if (!DBG_ReadPlace(place, &words)) return false;
    *out = DBG_Value{};
    out->type = place.type;
    out->typed = place.typed;
    for (size_t k = 0; k < words.size() && k < 3; k++) out->words[k] = words[k];
    if (place.type == TYPE_STRING) {
        const char* text = PR_StringText(static_cast<int32_t>(words[0]));
        out->text_ok = text != nullptr;
        if (text) out->text = text;
    }
    out->place = place;
    return true;
}

// The truth of the NOT instructions, turned round.
bool DBG_ValueTrue(const DBG_Value& v) {
    switch (v.typed ? v.type : unsigned{TYPE_FLOAT}) {
    case TYPE_FLOAT: return PR_FloatTrue(AsFloat(v.words[0]));
    case TYPE_VECTOR:
        return !PR_VectorFalse(WordsOf(v).w);
    case TYPE_STRING: return v.text_ok ? !v.text.empty() : v.words[0] != 0;
    default: return v.words[0] != 0;
    }
}

// The value text, or the words in hexadecimal; an untyped word with its bits.
std::string DBG_ValueString(const DBG_Value& v, bool hex) {
    const int n = PR_TypeWords(v.type);
    if (hex) {
        std::string out = n > 1 ? "{" : "";
        for (int k = 0; k < n; k++) {
            char word[16];
            snprintf(word, sizeof word, "0x%08x", v.words[k]);
            out += (k ? ", " : "") + std::string(word);
        }
        return out + (n > 1 ? "}" : "");
    }
    std::string text;
    if (v.type == TYPE_STRING && v.text_ok) {
        text = TOOL_QuoteText(v.text.data(), v.text.size(), HIGH_BYTES_AS_THEY_ARE);
    } else {
        PR_Word words[3];
        for (int k = 0; k < 3; k++) words[k].u = v.words[k];
        text = TOOL_DebugValueText(v.type, words, 3);
    }
    if (!v.typed) {
        char raw[32];
        snprintf(raw, sizeof raw, " (0x%08X)", v.words[0]);
        text += raw;
    }
    return text;
}

// Type, the words the type uses, and a text's content.
bool DBG_SameValue(const DBG_Value& a, const DBG_Value& b) {
    if (a.type != b.type || a.text_ok != b.text_ok || a.text != b.text) return false;
    for (int k = 0; k < PR_TypeWords(a.type); k++)
        if (a.words[k] != b.words[k]) return false;
    return true;
}

// $N for the next N.
int DBG_RecordValue(const DBG_Value& v) {
    history.push_back(v);
    return static_cast<int>(history.size());
}

// No $N any more.
void DBG_ClearHistory() { history.clear(); }
