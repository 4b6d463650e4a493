// tools/debug/debug_expr.cpp: the expression language of print, display,
// watch and conditions: its parser, its evaluator and the value history.
//
// The arithmetic is the program's own: single precision, the dot product
// summed in double and rounded once as MUL_V does, comparisons with the
// NaN rules of EQ_F, LE and their kin, and the truth of NOT_F and its kin.
#include "tools/debug/debug_expr.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "entity/edict.h"
#include "progs/pr_strings.h"
#include "progs/progs.h"
#include "tools/debug/debug.h"
#include "tools/debug/debug_state.h"
#include "tools/value_texts.h"

namespace {

std::vector<DBG_Value> history;  // $1, $2, ...

// --- parsing ----------------------------------------------------------------

enum TokenKind { TOKEN_END, TOKEN_NUMBER, TOKEN_TEXT, TOKEN_VECTOR, TOKEN_NAME, TOKEN_WORD, TOKEN_HISTORY, TOKEN_OP };

struct Token {
    TokenKind kind;
    std::string text;  // as written (a TEXT: its content; an OP: the operator)
    int column;        // 1-based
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
        } else {
            static const char* const two[] = {"==", "!=", "<=", ">=", "&&", "||"};
            t.kind = TOKEN_OP;
            for (const char* op : two)
                if (s.compare(i, 2, op) == 0) t.text = op;
            if (t.text.empty()) {
                if (!strchr("+-*/<>!().", c) || c == '\0') {
                    char shown[16];
                    if (isprint(static_cast<unsigned char>(c))) snprintf(shown, sizeof shown, "'%c'", c);
                    else snprintf(shown, sizeof shown, "byte 0x%02X", static_cast<unsigned char>(c));
                    *error = std::string("unexpected ") + shown + " at column " + std::to_string(column);
                    return false;
                }
                t.text = std::string(1, c);
            }
            i += t.text.size();
        }
        tokens->push_back(t);
    }
    Token end{};
    end.kind = TOKEN_END;
    end.column = static_cast<int>(s.size()) + 1;
    tokens->push_back(end);
    return true;
}

// A recursive descent over the tokens, lowest precedence first.
struct Parser {
    std::vector<Token> tokens;
    size_t at = 0;
    DBG_Expression* out;
    std::string error;
    int depth = 0;  // nesting, bounded so that no input exhausts the stack

    const Token& Peek() const { return tokens[at]; }
    bool IsOp(const char* op) const { return Peek().kind == TOKEN_OP && Peek().text == op; }

    // Appends [node]; its index.
    int Add(DBG_Node node) {
        out->nodes.push_back(node);
        return static_cast<int>(out->nodes.size()) - 1;
    }
    // Keeps the first error; -1.
    int Fail(const std::string& why) {
        if (error.empty()) error = why;
        return -1;
    }
    // The error for the token at hand where [wanted] was expected.
    int Unexpected(const char* wanted) {
        const Token& t = Peek();
        if (t.kind == TOKEN_END) return Fail(std::string("expected ") + wanted + " at column " + std::to_string(t.column) + ", found end of expression");
        return Fail("unexpected " + Shown(t) + " at column " + std::to_string(t.column));
    }
    // A NODE_BINARY of [op] over [left] and [right].
    int Binary(const Token& op, int left, int right) {
        DBG_Node n{};
        n.kind = NODE_BINARY;
        n.op = op.text;
        n.left = left;
        n.right = right;
        n.column = op.column;
        return Add(n);
    }

    // A left-associative level of [ops] over [next].
    template <typename Next>
    int Level(std::initializer_list<const char*> ops, Next next) {
        int left = next();
        while (left >= 0) {
            const char* found = nullptr;
            for (const char* op : ops)
                if (IsOp(op)) found = op;
            if (!found) break;
            Token op = tokens[at++];
            int right = next();
            if (right < 0) return -1;
            left = Binary(op, left, right);
        }
        return left;
    }

    int Or() { return Level({"||"}, [this] { return And(); }); }
    int And() { return Level({"&&"}, [this] { return Compare(); }); }
    int Compare() { return Level({"==", "!=", "<", "<=", ">", ">="}, [this] { return Sum(); }); }
    int Sum() { return Level({"+", "-"}, [this] { return Product(); }); }
    int Product() { return Level({"*", "/"}, [this] { return Unary(); }); }

    // - and ! before an operand.
    int Unary() {
        if (IsOp("-") || IsOp("!")) {
            if (++depth > 200) return Fail("expression nested too deeply at column " + std::to_string(Peek().column));
            Token op = tokens[at++];
            int operand = Unary();
            depth--;
            if (operand < 0) return -1;
            DBG_Node n{};
            n.kind = NODE_UNARY;
            n.op = op.text;
            n.left = operand;
            n.column = op.column;
            return Add(n);
        }
        return Postfix();
    }

    // .FIELD or .x behind a value, as many as there are.
    int Postfix() {
        int left = Primary();
        while (left >= 0 && IsOp(".")) {
            at++;
            const Token& name = Peek();
            if (name.kind != TOKEN_NAME) return Unexpected("a field name");
            DBG_Node n{};
            n.kind = NODE_MEMBER;
            n.name = name.text;
            n.left = left;
            n.column = name.column;
            at++;
            left = Add(n);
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
        case TOKEN_OP:
            if (t.text == "(") {
                if (++depth > 200) return Fail("expression nested too deeply at column " + std::to_string(t.column));
                at++;
                int inside = Or();
                depth--;
                if (inside < 0) return -1;
                if (!IsOp(")")) return Unexpected("')'");
                at++;
                return inside;
            }
            return Unexpected("a value");
        case TOKEN_END: return Unexpected("a value");
        }
        at++;
        return Add(n);
    }
};

// --- evaluation ---------------------------------------------------------------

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

// 1 or 0, as the comparison instructions give them.
DBG_Value Truth(bool b) { return FloatValue(b ? 1.0f : 0.0f); }

// The float truth of NOT_F, AND and OR: neither zero nor NaN.
bool FloatTrue(float x) { return x < 0.0f || x > 0.0f; }
// EQ_F: equal, or a NaN on either side.
bool EqualOrUnordered(float a, float b) { return !(a < b || a > b); }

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
        case NODE_VECTOR:
            *out = DBG_Value{};
            out->type = TYPE_VECTOR;
            for (int k = 0; k < 3; k++) out->words[k] = Bits(n.vector[k]);
            return true;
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
        case NODE_UNARY: {
            DBG_Value a;
            if (!Eval(n.left, &a)) return false;
            if (n.op == "!") {
                *out = Truth(!DBG_ValueTrue(a));
                return true;
            }
            if (a.type == TYPE_FLOAT) {
                *out = FloatValue(-AsFloat(a.words[0]));
                return true;
            }
            if (a.type == TYPE_VECTOR) {
                *out = DBG_Value{};
                out->type = TYPE_VECTOR;
                for (int k = 0; k < 3; k++) out->words[k] = Bits(-AsFloat(a.words[k]));
                return true;
            }
            return Fail("'-'" + At(n) + " takes a float or a vector, not a " + TypeName(a.type));
        }
        case NODE_BINARY: return Binary(n, out);
        }
        return Fail("bad expression");
    }

    // E.FIELD of an entity, or V.x, V.y, V.z of a vector, with its place when E or V has one.
    bool Member(const DBG_Node& n, DBG_Value* out) {
        DBG_Value holder;
        if (!Eval(n.left, &holder)) return false;
        if (holder.type == TYPE_VECTOR && holder.typed) {
            int k = n.name == "x" ? 0 : n.name == "y" ? 1 : n.name == "z" ? 2 : -1;
            if (k < 0) return Fail("a vector has the components x, y and z, not '" + n.name + "'" + At(n));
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
        const Definition* d = nullptr;
        for (int32_t i = 0; i < progs.header->fielddef_count && !d; i++)
            if (n.name == progs.strings + progs.pr_fielddefs[i].name) d = &progs.pr_fielddefs[i];
        if (!d) return Fail("no field called '" + n.name + "'");
        if (d->offset + static_cast<int64_t>(PR_TypeWords(d->type)) > progs.header->entity_field_words)
            return Fail("field '" + n.name + "' lies outside the entity records");
        DBG_Place place{};
        place.ok = true;
        place.in_pool = true;
        place.at = static_cast<int32_t>(number * progs.edict_size + 4 + 4 * static_cast<int64_t>(d->offset));
        place.type = d->type & DEF_TYPE_MASK;
        place.typed = true;
        place.name = (left.kind == NODE_NUMBER ? std::to_string(number) : holder.place.ok ? holder.place.name : "?") + "." + n.name;
        if (!DBG_ReadValue(place, out)) return Fail("'" + place.name + "' lies outside the pool");
        return true;
    }

    // The binary operators, with the instructions' arithmetic and truth.
    bool Binary(const DBG_Node& n, DBG_Value* out) {
        DBG_Value a, b;
        if (!Eval(n.left, &a)) return false;
        if (n.op == "&&" || n.op == "||") {  // the right side only when it decides
            bool ta = DBG_ValueTrue(a);
            if (n.op == "&&" ? !ta : ta) {
                *out = Truth(ta);
                return true;
            }
            if (!Eval(n.right, &b)) return false;
            *out = Truth(DBG_ValueTrue(b));
            return true;
        }
        if (!Eval(n.right, &b)) return false;
        const unsigned ta = a.typed ? a.type : unsigned{TYPE_FLOAT}, tb = b.typed ? b.type : unsigned{TYPE_FLOAT};
        auto types = [&] { return std::string(" (") + TypeName(a.type) + " and " + TypeName(b.type) + ")"; };
        const std::string& op = n.op;
        if (op == "+" || op == "-") {
            if (ta == TYPE_FLOAT && tb == TYPE_FLOAT) {
                float x = AsFloat(a.words[0]), y = AsFloat(b.words[0]);
                *out = FloatValue(op == "+" ? x + y : x - y);
                return true;
            }
            if (ta == TYPE_VECTOR && tb == TYPE_VECTOR) {
                *out = DBG_Value{};
                out->type = TYPE_VECTOR;
                for (int k = 0; k < 3; k++) {
                    float x = AsFloat(a.words[k]), y = AsFloat(b.words[k]);
                    out->words[k] = Bits(op == "+" ? x + y : x - y);
                }
                return true;
            }
            return Fail("'" + op + "'" + At(n) + " takes two floats or two vectors" + types());
        }
        if (op == "*") {
            if (ta == TYPE_FLOAT && tb == TYPE_FLOAT) {
                *out = FloatValue(AsFloat(a.words[0]) * AsFloat(b.words[0]));
                return true;
            }
            if (ta == TYPE_VECTOR && tb == TYPE_VECTOR) {  // as MUL_V: in double, in this order, rounded once
                double sum = static_cast<double>(AsFloat(a.words[0])) * AsFloat(b.words[0]) +
                             static_cast<double>(AsFloat(a.words[1])) * AsFloat(b.words[1]);
                sum += static_cast<double>(AsFloat(a.words[2])) * AsFloat(b.words[2]);
                *out = FloatValue(static_cast<float>(sum));
                return true;
            }
            if ((ta == TYPE_FLOAT && tb == TYPE_VECTOR) || (ta == TYPE_VECTOR && tb == TYPE_FLOAT)) {
                const DBG_Value& f = ta == TYPE_FLOAT ? a : b;
                const DBG_Value& v = ta == TYPE_FLOAT ? b : a;
                *out = DBG_Value{};
                out->type = TYPE_VECTOR;
                for (int k = 0; k < 3; k++) out->words[k] = Bits(AsFloat(f.words[0]) * AsFloat(v.words[k]));
                return true;
            }
            return Fail("'*'" + At(n) + " takes floats and vectors" + types());
        }
        if (op == "/") {
            if (ta == TYPE_FLOAT && tb == TYPE_FLOAT) {
                *out = FloatValue(AsFloat(a.words[0]) / AsFloat(b.words[0]));
                return true;
            }
            return Fail("'/'" + At(n) + " takes two floats" + types());
        }
        if (op == "<" || op == "<=" || op == ">" || op == ">=") {
            if (ta != TYPE_FLOAT || tb != TYPE_FLOAT) return Fail("'" + op + "'" + At(n) + " compares two floats" + types());
            float x = AsFloat(a.words[0]), y = AsFloat(b.words[0]);
            bool r = op == "<" ? !(x >= y) : op == "<=" ? !(x > y) : op == ">" ? x > y : x >= y;
            *out = Truth(r);
            return true;
        }
        // == and !=
        bool equal;
        if (ta == TYPE_FLOAT && tb == TYPE_FLOAT) {
            equal = EqualOrUnordered(AsFloat(a.words[0]), AsFloat(b.words[0]));
        } else if (ta == TYPE_VECTOR && tb == TYPE_VECTOR) {
            equal = true;
            for (int k = 0; k < 3; k++) equal = equal && EqualOrUnordered(AsFloat(a.words[k]), AsFloat(b.words[k]));
        } else if (ta == TYPE_STRING && tb == TYPE_STRING) {
            if (!a.text_ok || !b.text_ok) return Fail("'" + op + "'" + At(n) + ": a text reference designates no text");
            equal = a.text == b.text;
        } else if (ta == tb && PR_TypeWords(ta) == 1) {
            equal = a.words[0] == b.words[0];
        } else if ((ta == TYPE_ENTITY && tb == TYPE_FLOAT) || (ta == TYPE_FLOAT && tb == TYPE_ENTITY)) {
            const DBG_Value& ent = ta == TYPE_ENTITY ? a : b;
            const DBG_Value& num = ta == TYPE_ENTITY ? b : a;
            int64_t number = EntityNumber(ent, false);
            equal = number >= 0 && static_cast<double>(number) == AsFloat(num.words[0]);
        } else {
            return Fail("'" + op + "'" + At(n) + " compares values of one type" + types());
        }
        *out = Truth(op == "==" ? equal : !equal);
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
    if (!Tokenize(text, &p.tokens, error)) return false;
    int root = p.Or();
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
    case TYPE_FLOAT: return FloatTrue(AsFloat(v.words[0]));
    case TYPE_VECTOR:
        return FloatTrue(AsFloat(v.words[0])) || FloatTrue(AsFloat(v.words[1])) || FloatTrue(AsFloat(v.words[2]));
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
