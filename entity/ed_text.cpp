// entity/ed_text.cpp: the display and plain text forms of typed values, and
// the dumps of one entity record, a record by number and the whole pool.
//
// Every text here has a fixed buffer and is cut at its capacity, never
// written past it: the two value texts at 255 characters, a record's dump at
// 8191. Values the tables cannot name get a text of their own: a string
// reference that designates no text "<bad string N>", a field value that no
// field definition has as its offset "<bad field N>", a function value
// outside the function table "<bad function N>".
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "entity/edict.h"
#include "progs/pr_strings.h"

namespace {

constexpr int VALUE_TEXT_SIZE = 256;
constexpr int DUMP_TEXT_SIZE = 8192;
constexpr int DUMP_NAME_COLUMNS = 15;  // a field's name is widened to this before its value

// The form a text function gives.
enum TextForm { DISPLAY, PLAIN };

// Formats the text of the value of [type] at [value] into [buffer] (VALUE_TEXT_SIZE bytes).
const char* FormatValue(char* buffer, TextForm form, unsigned type, const PR_Word* value) {
    const size_t size = VALUE_TEXT_SIZE;
    type &= ~static_cast<unsigned>(DEF_SAVEGLOBAL);  // every other bit counts
    switch (type) {
    case TYPE_VOID:
        snprintf(buffer, size, "void");
        break;
    case TYPE_STRING: {
        const char* text = PR_StringText(value->i);
        if (text)
            snprintf(buffer, size, "%s", text);
        else
            snprintf(buffer, size, "<bad string %d>", value->i);
        break;
    }
    case TYPE_FLOAT:
        snprintf(buffer, size, form == DISPLAY ? "%5.1f" : "%f", static_cast<double>(value->f));
        break;
    case TYPE_VECTOR:
        snprintf(buffer, size, form == DISPLAY ? "'%5.1f %5.1f %5.1f'" : "%f %f %f", static_cast<double>(value[0].f),
                 static_cast<double>(value[1].f), static_cast<double>(value[2].f));
        break;
    case TYPE_ENTITY:
        snprintf(buffer, size, form == DISPLAY ? "entity %i" : "%i", ED_RefToNumber(value->i));
        break;
    case TYPE_FIELD: {
        const Definition* d = PR_FieldAtOffset(value->i);
        if (d)
            snprintf(buffer, size, form == DISPLAY ? ".%s" : "%s", progs.strings + d->name);
        else
            snprintf(buffer, size, "<bad field %d>", value->i);
        break;
    }
    case TYPE_FUNCTION: {
        int32_t fn = value->i;
        if (fn >= 0 && fn < progs.header->function_count)
            snprintf(buffer, size, form == DISPLAY ? "%s()" : "%s", progs.strings + progs.functions[fn].name);
        else
            snprintf(buffer, size, "<bad function %d>", fn);
        break;
    }
    case TYPE_POINTER:
        if (form == DISPLAY) {
            snprintf(buffer, size, "pointer");
            break;
        }
        [[fallthrough]];
    default:
        snprintf(buffer, size, "bad type %u", type);
        break;
    }
    return buffer;
}

// A text being built in a fixed buffer; what does not fit is dropped.
struct TextBuilder {
    char* text;
    size_t size;  // capacity, the terminator included
    size_t used;  // characters so far
};

void Append(TextBuilder& b, const char* piece) {
    size_t room = b.size - 1 - b.used;
    size_t len = strlen(piece);
    if (len > room) len = room;
    memcpy(b.text + b.used, piece, len);
    b.used += len;
    b.text[b.used] = '\0';
}

void AppendBlanks(TextBuilder& b, size_t count) {
    while (count-- > 0 && b.used < b.size - 1) b.text[b.used++] = ' ';
    b.text[b.used] = '\0';
}

}  // namespace

// The display form of the value of [type] at [value], used in dumps, traces
// and error reports; valid until the next call.
const char* PR_ValueText(unsigned type, const PR_Word* value) {
    static char value_text_buffer[VALUE_TEXT_SIZE];
    return FormatValue(value_text_buffer, DISPLAY, type, value);
}

// The plain form of the value of [type] at [value], as the entity text
// writer quotes it; valid until the next call.
const char* PR_PlainValueText(unsigned type, const PR_Word* value) {
    static char plain_text_buffer[VALUE_TEXT_SIZE];
    return FormatValue(plain_text_buffer, PLAIN, type, value);
}

const PR_Word* ED_ShownFieldValue(const Edict* e, const Definition& d) {
    const char* name = progs.strings + d.name;
    size_t len = strlen(name);
    if (len >= 2 && name[len - 2] == '_') return nullptr;
    const PR_Word* value = ED_Fields(e) + d.offset;
    int words = PR_TypeWords(d.type);  // a type outside 0..7 takes one word
    for (int w = 0; w < words; w++)
        if (value[w].u != 0) return value;
    return nullptr;
}

// Prints the record [e]: "FREE" for a free record, otherwise its number and
// every field whose words are not all zero, except definition 0 and names
// whose second-to-last character is '_'. [e] must be a record of the pool.
void ED_PrintEntity(const Edict* e) {
    if (e->free) {
        printf("FREE\n");
        return;
    }
    char dump[DUMP_TEXT_SIZE];
    TextBuilder b = {dump, sizeof dump, 0};
    char header[32];
    snprintf(header, sizeof header, "\nEDICT %i:\n", ED_EdictToRef(e) / progs.edict_size);
    Append(b, header);

    for (int32_t i = 1; i < progs.header->fielddef_count; i++) {
        const Definition& d = progs.pr_fielddefs[i];
        const PR_Word* value = ED_ShownFieldValue(e, d);
        if (!value) continue;
        const char* name = progs.strings + d.name;
        size_t len = strlen(name);
        Append(b, name);
        if (len < DUMP_NAME_COLUMNS) AppendBlanks(b, DUMP_NAME_COLUMNS - len);
        Append(b, PR_ValueText(d.type, value));
        Append(b, "\n");
    }
    printf("%s", dump);
}

// Prints the record of entity [number]; a number outside 0..255 ends the run.
void ED_PrintEntityNumber(int32_t number) { ED_PrintEntity(EDICT_NUM(number)); }

// Prints the count of records in the used range, then each of them.
void ED_PrintAllEntities() {
    printf("%i entities\n", num_edicts);
    for (int32_t i = 0; i < num_edicts; i++) ED_PrintEntityNumber(i);
}
