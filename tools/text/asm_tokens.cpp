// tools/text/asm_tokens.cpp: progstool asm's reading of one line: tokens,
// numbers, positions, types, text and vector literals, values and operands.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "tools/text/asm.h"

namespace {

// "FILE:LINE[:COL]: " for the current line.
std::string Where(int column) {
    std::string at = as.path + ":" + std::to_string(as.line);
    if (column > 0) at += ":" + std::to_string(column);
    return at + ": ";
}

// The printf-formatted text of [format] and [args].
std::string Format(const char* format, va_list args) {
    char message[1024];
    // Longer messages are cut to 1023 characters and the terminator, so a message that quotes a
    // long token from the source cannot overrun the buffer.
    vsnprintf(message, sizeof message, format, args);
    return message;
}

// Ends the assembly with an error at column [column] of the current line.
[[noreturn]] void FailAt(int column, const char* format, ...) __attribute__((format(printf, 2, 3)));
[[noreturn]] void FailAt(int column, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = Format(format, args);
    va_end(args);
    throw AsmError{Where(column) + message};
}

// A byte the text form never holds outside a text literal: a control byte
// other than tab and carriage return, or DEL.
bool IsStrayByte(unsigned char c) { return (c < 0x20 && c != '\t' && c != '\r') || c == 0x7F; }

// Refuses a float literal [text] whose value [bits] lies outside the floats:
// beyond the largest (it would become infinity) or so small it would become zero.
void CheckFloatRange(const std::string& text, uint32_t bits) {
    float f;
    memcpy(&f, &bits, 4);
    if (std::isinf(f))
        ASM_Fail("%s is beyond the largest float (about 3.4e38); infinity is written bits:0x7f800000", text.c_str());
    // Zero itself is a valid value, so the spelling decides. Only digits before the exponent
    // count: "0e5" has no nonzero digit there and passes, while "1e-60" has a 1 and is refused.
    // Without an exponent, find_first_of gives npos and substr takes the whole text.
    if (f == 0) {
        size_t e = text.find_first_of("eE");
        std::string digits = text.substr(0, e);
        if (digits.find_first_of("123456789") != std::string::npos)
            ASM_Fail("%s is too small for a float: it would become 0", text.c_str());
    }
}

// A decimal float literal, checked for range; false when [text] is not one.
bool ReadFloat(const std::string& text, uint32_t* bits) {
    // False means only that the text is not a float. One that is out of range throws in
    // CheckFloatRange, so callers that try other forms after a false never see it.
    if (!ASM_ParseFloat(text, bits)) return false;
    CheckFloatRange(text, *bits);
    return true;
}

// bits:0xHHHHHHHH or int:N, the raw forms of one word.
bool ReadRawWord(const std::string& text, uint32_t* word) {
    int64_t v;
    // The number is parsed in 64 bits and compared before the cast, so a value over 32 bits is
    // refused instead of losing its upper bits.
    if (text.rfind("bits:", 0) == 0 && ASM_ParseInt(text.substr(5), &v) && v >= 0 && v <= UINT32_MAX) {
        *word = static_cast<uint32_t>(v);
        return true;
    }
    // Signed and unsigned spellings are both taken: int:-1 and int:4294967295 give the same word
    // 0xFFFFFFFF.
    if (text.rfind("int:", 0) == 0 && ASM_ParseInt(text.substr(4), &v) && v >= INT32_MIN && v <= UINT32_MAX) {
        *word = static_cast<uint32_t>(v);
        return true;
    }
    // A known prefix with a bad or out-of-range number also ends here, and the caller goes on to
    // its next form or its own error.
    return false;
}

// The three components of a vector literal.
void ReadVector(const std::string& inside, uint32_t w[3]) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < inside.size()) {
        while (i < inside.size() && (inside[i] == ' ' || inside[i] == '\t')) i++;
        size_t start = i;
        while (i < inside.size() && inside[i] != ' ' && inside[i] != '\t') i++;
        // Blanks at the end of the literal leave i at start; without this test they would add an
        // empty fourth component.
        if (i > start) parts.push_back(inside.substr(start, i - start));
    }
    if (parts.size() != 3) ASM_Fail("expected three components in the vector literal '%s'", inside.c_str());
    // Each component picks its form by itself: '1 bits:0x40000000 int:5' gives the words
    // 0x3F800000, 0x40000000 and 5.
    for (int k = 0; k < 3; k++)
        if (!ReadFloat(parts[k], &w[k]) && !ReadRawWord(parts[k], &w[k]))
            ASM_Fail("expected a number or bits:0x... as vector component, found '%s'", parts[k].c_str());
}

// The name of the type [base] in messages.
const char* TypeName(uint16_t base) { return base < PR_TYPE_COUNT ? tool_type_names[base] : "number"; }

}  // namespace

// Throws and never returns. The parsing functions here depend on that: after a failed check they
// use the parsed number or the token pointer without testing it again, and some end in this call
// with no return statement.
void ASM_Fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = Format(format, args);
    va_end(args);
    throw AsmError{Where(0) + message};
}

// Warnings are stored with their line rather than printed, and dropped while as.collecting is set,
// so a text read once in that state and once outside it reports each warning once. Without a
// current line the prefix is the path alone.
void ASM_Warn(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = Format(format, args);
    va_end(args);
    if (as.collecting) return;
    std::string at = as.line > 0 ? Where(0) : as.path + ": ";
    as.warnings.push_back({as.line, at + "warning: " + message});
}

// Takes null for the end of the line, so callers can pass the result of Next or Peek directly.
// Literals are named by kind only, since their contents may hold line breaks or control bytes.
std::string ASM_Show(const Token* t) {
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

int ASM_HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Each round of the loop reads one token or skips one blank. Quotes and separators end a word
// without a space, so x="a;b" gives a word, an equals sign and a text literal. The word branch
// always moves forward, because the tests before it have taken every character that would stop it
// at once.
std::vector<Token> ASM_Tokenize(const std::string& text) {
    std::vector<Token> out;
    size_t i = 0, n = text.size();
    while (i < n) {
        char c = text[i];
        // Must come before the other branches: the word loop stops at a stray byte without
        // consuming it and leaves the report to the next round. Columns count from 1, hence i + 1.
        if (IsStrayByte(static_cast<unsigned char>(c)))
            FailAt(static_cast<int>(i) + 1, "unexpected byte 0x%02x", static_cast<unsigned char>(c));
        if (c == ' ' || c == '\t' || c == '\r') {
            i++;
        } else if (c == ';') {
            // A comment runs to the end of the line and its bytes are not checked. A ';' inside
            // quotes never gets here, as the literal branches consume it.
            break;
        } else if (c == ',' || c == '=' || c == '(' || c == ')') {
            out.push_back({c == ',' ? T_COMMA : c == '=' ? T_EQUALS : c == '(' ? T_LPAREN : T_RPAREN, std::string(1, c)});
            i++;
        } else if (c == '"') {
            std::string s;
            i++;
            for (;;) {
                if (i >= n) ASM_Fail("expected a closing '\"' of the text literal");
                // Bytes inside a text literal are taken as they are, without the stray byte test,
                // so a raw control byte becomes part of the text.
                char d = text[i++];
                if (d == '"') break;
                if (d != '\\') {
                    s += d;
                    continue;
                }
                if (i >= n) ASM_Fail("expected a character after '\\'");
                char e = text[i++];
                switch (e) {
                case 'n': s += '\n'; break;
                case 't': s += '\t'; break;
                case 'r': s += '\r'; break;
                // The string keeps its own length, so a NUL does not end the literal and
                // characters may follow it.
                case '0': s += '\0'; break;
                case '\\': s += '\\'; break;
                case '"': s += '"'; break;
                case '\'': s += '\''; break;
                case 'x': {
                    // The bound i + 1 < n makes sure both digits exist before either is read. For
                    // \x41 the digits 4 and 1 give 4 * 16 + 1 = 65, the letter A.
                    int h = i + 1 < n ? ASM_HexDigit(text[i]) : -1, l = i + 1 < n ? ASM_HexDigit(text[i + 1]) : -1;
                    if (h < 0 || l < 0) ASM_Fail("expected two hex digits after '\\x'");
                    s += static_cast<char>(h * 16 + l);
                    i += 2;
                    break;
                }
                default:
                    // A control byte is shown as a number, since printing it raw would garble the
                    // message.
                    if (IsStrayByte(static_cast<unsigned char>(e)))
                        ASM_Fail("expected one of \\n \\t \\r \\0 \\\\ \\\" \\' \\xHH, found '\\' and byte 0x%02x",
                                 static_cast<unsigned char>(e));
                    ASM_Fail("expected one of \\n \\t \\r \\0 \\\\ \\\" \\' \\xHH, found '\\%c'", e);
                }
            }
            out.push_back({T_STRING, s});
        } else if (c == '\'') {
            // Vector literals know no escapes: the next single quote closes them. The token keeps
            // the raw inside, and ReadVector splits it once a value is asked for, so a wrong
            // number of components is reported there.
            size_t close = text.find('\'', i + 1);
            if (close == std::string::npos) ASM_Fail("expected a closing \"'\" of the vector literal");
            // The search for the closing quote jumps over these bytes, so the test at the top of
            // the loop never sees them.
            for (size_t k = i + 1; k < close; k++)
                if (IsStrayByte(static_cast<unsigned char>(text[k])))
                    FailAt(static_cast<int>(k) + 1, "unexpected byte 0x%02x", static_cast<unsigned char>(text[k]));
            out.push_back({T_VECTOR, text.substr(i + 1, close - i - 1)});
            i = close + 1;
        } else {
            size_t start = i;
            while (i < n && !strchr(" \t\r;,=()\"'", text[i]) && !IsStrayByte(static_cast<unsigned char>(text[i]))) i++;
            out.push_back({T_WORD, text.substr(start, i - start)});
        }
    }
    return out;
}

void ASM_ExpectEnd(Cursor& c) {
    if (!c.AtEnd()) ASM_Fail("expected the end of the line, found %s", ASM_Show(c.Peek()).c_str());
}

int64_t ASM_ExpectInt(Cursor& c, const char* what) {
    const Token* t = c.Next();
    int64_t v;
    if (!t || t->kind != T_WORD || !ASM_ParseInt(t->text, &v)) ASM_Fail("expected %s, found %s", what, ASM_Show(t).c_str());
    return v;
}

// Peeks first, so that a number out of range gets a message with the limits, while a missing or
// malformed one is left for ASM_ExpectInt to consume and report.
int64_t ASM_ExpectIntIn(Cursor& c, const char* what, int64_t low, int64_t high) {
    const Token* t = c.Peek();
    int64_t v;
    if (t && t->kind == T_WORD && ASM_ParseInt(t->text, &v) && (v < low || v > high))
        ASM_Fail("expected %s from %lld to %lld, found %s", what, static_cast<long long>(low),
                 static_cast<long long>(high), t->text.c_str());
    return ASM_ExpectInt(c, what);
}

int64_t ASM_ExpectInt32(Cursor& c, const char* what) {
    int64_t v = ASM_ExpectInt(c, what);
    if (v < INT32_MIN || v > UINT32_MAX)
        ASM_Fail("expected %s within 32 bits, found %lld", what, static_cast<long long>(v));
    // The upper unsigned half wraps to negative numbers: 4294967295 comes back as -1, the same as
    // a written -1.
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// The limit is inclusive: with limit 10, #10 is accepted and #11 refused.
int64_t ASM_ExpectPosition(Cursor& c, const char* what, int64_t limit) {
    const Token* t = c.Next();
    int64_t v;
    if (!t || t->kind != T_WORD || t->text.size() < 2 || t->text[0] != '#' || !ASM_ParseInt(t->text.substr(1), &v))
        ASM_Fail("expected %s as #N, found %s", what, ASM_Show(t).c_str());
    if (v < 0 || v > limit)
        ASM_Fail("expected %s from #0 to #%lld, found %s", what, static_cast<long long>(limit), t->text.c_str());
    return v;
}

std::string ASM_ExpectIdentifier(Cursor& c, const char* what) {
    const Token* t = c.Next();
    if (!t || t->kind != T_WORD || !ASM_IsIdentifier(t->text)) ASM_Fail("expected %s, found %s", what, ASM_Show(t).c_str());
    return t->text;
}

// The index of a name in tool_type_names is the type number. Names are tried first; a plain number
// up to 65535 is passed on unchanged, even one that has no name.
uint16_t ASM_ExpectType(Cursor& c) {
    const Token* t = c.Next();
    if (t && t->kind == T_WORD) {
        for (int i = 0; i < PR_TYPE_COUNT; i++)
            if (t->text == tool_type_names[i]) return static_cast<uint16_t>(i);
        int64_t v;
        if (ASM_ParseInt(t->text, &v) && v >= 0 && v <= 0xFFFF) return static_cast<uint16_t>(v);
    }
    ASM_Fail("expected a type (void, string, float, vector, entity, field, function, pointer or a number), found %s",
             ASM_Show(t).c_str());
}

// ASM_ExpectType lets through any 16-bit number; here those above TYPE_POINTER are refused, which
// includes types with higher flag bits set.
uint16_t ASM_ExpectValueType(Cursor& c) {
    uint16_t type = ASM_ExpectType(c);
    if (type > TYPE_POINTER || type == TYPE_VOID) ASM_Fail("expected a value type other than void");
    return type;
}

// A literal is interned and yields its byte offset in the string block, the same one for equal
// texts. str:N is used as the offset directly, and str:-1 equals str:4294967295.
int32_t ASM_ExpectTextRef(Cursor& c, const char* what) {
    const Token* t = c.Next();
    if (t && t->kind == T_STRING) return ASM_Intern(t->text);
    int64_t v;
    if (t && t->kind == T_WORD && t->text.rfind("str:", 0) == 0 && ASM_ParseInt(t->text.substr(4), &v) &&
        v >= INT32_MIN && v <= UINT32_MAX)
        return static_cast<int32_t>(static_cast<uint32_t>(v));
    ASM_Fail("expected %s as a text literal or str:N, found %s", what, ASM_Show(t).c_str());
}

// The type 0xFFFF accepts any kind of value. The forms are tried in a fixed order: vector and text
// literals, raw words, str:N, decimal floats, then names. const_type matters beyond this function:
// ASM_ConstantGlobal makes it part of the key for sharing constants and the type of the definition
// it adds.
Value ASM_ExpectValue(Cursor& c, uint16_t type) {
    const Token* t = c.Next();
    Value v;
    // The marker 0xFFFF is kept out of the masking so that the comparisons below still recognize
    // it; other types lose the bits outside DEF_TYPE_MASK.
    uint16_t base = type == 0xFFFF ? 0xFFFF : (type & DEF_TYPE_MASK);
    if (!t) ASM_Fail("expected a value, found the end of the line");
    if (t->kind == T_VECTOR) {
        if (base != TYPE_VECTOR && base != 0xFFFF)
            ASM_Fail("expected a value of type %s, found a vector literal", TypeName(base));
        v.words = 3;
        v.const_type = TYPE_VECTOR;
        ReadVector(t->text, v.w);
        return v;
    }
    // Stands before the raw forms, so a vector cannot be given as a single int:N or bits: word.
    if (base == TYPE_VECTOR) ASM_Fail("expected a vector literal such as '1 2 3', found %s", ASM_Show(t).c_str());
    if (t->kind == T_STRING) {
        if (base != TYPE_STRING && base != 0xFFFF)
            ASM_Fail("expected a value of type %s, found a text literal", TypeName(base));
        v.w[0] = static_cast<uint32_t>(ASM_Intern(t->text));
        v.const_type = TYPE_STRING;
        return v;
    }
    if (t->kind != T_WORD) ASM_Fail("expected a value, found %s", ASM_Show(t).c_str());
    const std::string& s = t->text;
    int64_t n;
    if (ReadRawWord(s, &v.w[0])) return v;
    if (s.rfind("str:", 0) == 0 && ASM_ParseInt(s.substr(4), &n) && n >= INT32_MIN && n <= UINT32_MAX) {
        v.w[0] = static_cast<uint32_t>(n);
        v.const_type = TYPE_STRING;
        return v;
    }
    if (ReadFloat(s, &v.w[0])) {
        // Types without a name in the table also take a float. The last test therefore guards the
        // table lookup in the message below as well.
        if (base == TYPE_FLOAT || base == 0xFFFF || base >= PR_TYPE_COUNT) return v;
        ASM_Fail("expected a value of type %s (a number is a float; raw words are int:N), found '%s'",
                 tool_type_names[base], s.c_str());
    }
    if (ASM_IsIdentifier(s) && (base == TYPE_FUNCTION || base == TYPE_FIELD)) {
        // Only the name and its kind are recorded; no word is set here. Operands ask for type
        // 0xFFFF, so they never reach this branch.
        v.kind = base == TYPE_FUNCTION ? Value::FUNCTION_NAME : Value::FIELD_NAME;
        v.name = s;
        return v;
    }
    ASM_Fail("expected a value (a number, '1 2 3', \"text\", str:N, int:N, bits:0x..., or a function or field name), "
             "found '%s'",
             s.c_str());
}

// The first character picks the form where it can; the rest is tried from names to constants. The
// function only reads: it looks up no name and places no constant.
Operand ASM_ReadOperand(Cursor& c) {
    const Token* t = c.Next();
    Operand o;
    if (!t) ASM_Fail("expected an operand, found the end of the line");
    if (t->kind == T_STRING || t->kind == T_VECTOR) {
        // Steps back so that ASM_ExpectValue reads the same token again.
        c.at--;
        o.kind = Operand::CONSTANT;
        o.constant = ASM_ExpectValue(c, 0xFFFF);
        return o;
    }
    if (t->kind != T_WORD) ASM_Fail("expected an operand, found %s", ASM_Show(t).c_str());
    const std::string& s = t->text;
    int64_t v;
    if (s[0] == '#') {
        if (!ASM_ParseInt(s.substr(1), &v) || v < 0 || v > 0xFFFF)
            ASM_Fail("expected a global index from #0 to #65535, found '%s'", s.c_str());
        o.kind = Operand::INDEX;
        o.number = v;
        // In #28(self) the tokenizer has split off the parentheses, so four tokens are read. The
        // name is only stored, with annotated set, and is not compared with the index here.
        if (c.PeekIs(T_LPAREN)) {  // #N(name): the name the index is expected to carry
            c.Next();
            const Token* name = c.Next();
            if (!name || name->kind != T_WORD) ASM_Fail("expected a name inside '( )', found %s", ASM_Show(name).c_str());
            if (!c.PeekIs(T_RPAREN)) ASM_Fail("expected ')' after the name, found %s", ASM_Show(c.Peek()).c_str());
            c.Next();
            o.name = name->text;
            o.annotated = true;
        }
        return o;
    }
    if (s[0] == '@') {
        if (!ASM_ParseInt(s.substr(1), &v)) ASM_Fail("expected a statement number after '@', found '%s'", s.c_str());
        o.kind = Operand::ABSOLUTE;
        o.number = v;
        return o;
    }
    // A signed whole number can be meant as an offset or as a float, so both readings are kept: -3
    // sets number to -3 and, as a float, the word 0xC0400000. has_float tells whether the second
    // one exists.
    if ((s[0] == '+' || s[0] == '-') && ASM_ParseInt(s, &v)) {
        o.kind = Operand::SIGNED;
        o.number = v;
        o.has_float = ReadFloat(s, &o.constant.w[0]);
        return o;
    }
    // Words with a colon are held back so that forms such as str:5 or int:5 reach the constant
    // branch at the end.
    if (ASM_IsIdentifier(s) && s.find(':') == std::string::npos) {
        o.kind = Operand::NAME;
        o.name = s;
        return o;
    }
    size_t plus = s.find('+');
    // NAME+N addresses a word behind the start of a name: origin+2 gives the name origin and
    // number 2. Negative offsets do not match.
    if (plus != std::string::npos && plus > 0 && ASM_IsIdentifier(s.substr(0, plus)) &&
        ASM_ParseInt(s.substr(plus + 1), &v) && v >= 0) {
        o.kind = Operand::NAME;
        o.name = s.substr(0, plus);
        o.number = v;
        return o;
    }
    // Whatever is left must be a constant such as 1.5 or int:5. The token is handed back, and
    // ASM_ExpectValue reports the error if it is none.
    c.at--;
    o.kind = Operand::CONSTANT;
    o.constant = ASM_ExpectValue(c, 0xFFFF);
    return o;
}
