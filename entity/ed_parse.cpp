// entity/ed_parse.cpp: the reading side of the entity text format: the
// tokenizer, the value reader, the entity and globals block readers and the
// loader that spawns every block of an entity text.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "entity/edict.h"
#include "exec/exec.h"
#include "host/host.h"
#include "progs/pr_strings.h"

char token_buffer[TOKEN_BUFFER_SIZE];

namespace {

constexpr int EDICT_KEY_SIZE = 256;   // key text of an entity block
constexpr int GLOBAL_KEY_SIZE = 64;   // key text of a globals block
constexpr int ANGLE_VALUE_SIZE = 32;  // value of an "angle" key before it becomes "0 v 0"
constexpr int VECTOR_TEXT_SIZE = 128; // vector value while it is split

// A byte whose value, read as a signed 8-bit number, is at most 32 separates
// tokens: the bytes 1 to 32 and every byte from 0x80 on (0 ends the text).
inline bool IsSeparator(char c) { return static_cast<signed char>(c) <= ' '; }

// Appends [c] to the token of [length] bytes so far; a token that would not
// leave room for its zero byte is refused.
inline void AppendToken(int& length, char c) {
    if (length >= TOKEN_BUFFER_SIZE - 1)
        FatalError("PR_NextToken: token longer than %d characters", TOKEN_BUFFER_SIZE - 1);
    token_buffer[length++] = c;
}

// Field-typed values that name these are refused without a message. The
// names are display settings (the sky, fog and its parts, the far clip
// distance) that editors write into entity texts for the host that
// draws the world; no program defines fields for them, so a miss on one is
// expected and only the value is refused, without a line of noise.
bool IsQuietFieldName(const char* name) {
    return strcmp(name, "sky") == 0 || strcmp(name, "fog") == 0 || strncmp(name, "fog_", 4) == 0 ||
           strcmp(name, "farclip") == 0;
}

// Stores the three blank-separated numbers of [text] at [dest]; a component
// the text does not reach is 0 and text behind a third blank is not read.
void ParseVector(PR_Word* dest, const char* text) {
    char work[VECTOR_TEXT_SIZE];
    size_t length = strlen(text);
    if (length >= sizeof work)
        FatalError("ED_ParseFieldValue: vector text longer than %d characters", VECTOR_TEXT_SIZE - 1);
    memcpy(work, text, length + 1);
    char* piece = work;
    for (int i = 0; i < 3; i++) {
        if (!piece) {
            dest[i].f = 0.0f;
            continue;
        }
        char* blank = strchr(piece, ' ');
        if (blank) *blank = '\0';
        dest[i].f = static_cast<float>(atof(piece));
        piece = blank ? blank + 1 : nullptr;
    }
}

}  // namespace

// Reads the token at [position] into token_buffer and returns the position
// behind it, or null (with an empty token) when only white space and
// comments are left. A token longer than the buffer ends the run.
const char* PR_NextToken(const char* position) {
    int length = 0;
    token_buffer[0] = '\0';
    if (!position) return nullptr;

    for (;;) {
        while (IsSeparator(*position)) {
            if (*position == '\0') return nullptr;
            position++;
        }
        if (position[0] == '/' && position[1] == '/') {
            while (*position != '\0' && *position != '\n') position++;
            continue;
        }
        break;
    }

    if (*position == '"') {
        position++;
        while (*position != '\0' && *position != '"') AppendToken(length, *position++);
        token_buffer[length] = '\0';
        return *position == '"' ? position + 1 : position;
    }

    while (!IsSeparator(*position)) AppendToken(length, *position++);
    token_buffer[length] = '\0';
    return position;
}

// Returns a new heap copy of [text] in which a backslash and 'n' become a
// line end and a backslash and any other byte become a single backslash; a
// backslash at the very end stays. The copy is never freed.
char* ED_CopyEscapedString(const char* text) {
    size_t length = strlen(text);
    char* copy = static_cast<char*>(malloc(length + 1));
    if (!copy) FatalError("ED_CopyEscapedString: cannot allocate %zu bytes", length + 1);
    char* out = copy;
    for (size_t i = 0; i < length; i++) {
        if (text[i] == '\\' && i + 1 < length) {
            *out++ = text[i + 1] == 'n' ? '\n' : '\\';
            i++;
        } else {
            *out++ = text[i];
        }
    }
    *out = '\0';
    return copy;
}

// Stores the value that [text] gives into the words of [base] at the
// offset of [def], by the definition's type. Returns 0 when a field or
// function value names nothing, else 1. The loader has made sure that the
// definition's words lie inside the array.
int ED_ParseFieldValue(PR_Word* base, const Definition* def, const char* text) {
    PR_Word* dest = base + def->offset;
    switch (def->type & DEF_TYPE_MASK) {
    case TYPE_STRING:
        dest->i = PR_NewRuntimeText(ED_CopyEscapedString(text), TEXT_COPIED);
        return 1;
    case TYPE_FLOAT:
        dest->f = static_cast<float>(atof(text));
        return 1;
    case TYPE_VECTOR:
        ParseVector(dest, text);
        return 1;
    case TYPE_ENTITY:
        // Numbers outside the pool are kept as read; every use of an entity
        // reference checks it. The product wraps instead of overflowing.
        dest->u = static_cast<uint32_t>(atoi(text)) * static_cast<uint32_t>(progs.edict_size);
        return 1;
    case TYPE_FIELD: {
        // The field reference of the named field: what the writer names and
        // every user of a field value reads.
        const Definition* field = PR_FieldByName(text);
        if (!field) {
            if (!IsQuietFieldName(text)) printf("Can't find field %s\n", text);
            return 0;
        }
        dest->i = field->offset;
        return 1;
    }
    case TYPE_FUNCTION: {
        const FunctionRecord* function = PR_FunctionByName(text);
        if (!function) {
            printf("Can't find function %s\n", text);
            return 0;
        }
        dest->i = PR_FunctionIndex(function);
        return 1;
    }
    default:
        return 1;
    }
}

// Reads the pairs of one entity block, from just behind its opening brace,
// into [e]; returns the position behind the closing brace. A record other
// than the world starts with every field 0; a block without pairs leaves
// the record free.
const char* ED_ParseEdict(const char* position, Edict* e) {
    if (e != reinterpret_cast<Edict*>(edict_pool))
        memset(ED_Fields(e), 0, static_cast<size_t>(progs.header->entity_field_words) * sizeof(PR_Word));

    bool seen_pair = false;
    char key[EDICT_KEY_SIZE];
    for (;;) {
        position = PR_NextToken(position);
        if (token_buffer[0] == '}') break;
        if (!position) FatalError("ED_ParseEntity: EOF without closing brace");

        // Single angles become the yaw of a vector; light levels have a field of their own.
        bool angle_value = strcmp(token_buffer, "angle") == 0;
        const char* name = token_buffer;
        if (angle_value)
            name = "angles";
        else if (strcmp(token_buffer, "light") == 0)
            name = "light_lev";

        size_t length = strlen(name);
        if (length >= sizeof key) FatalError("ED_ParseEdict: key longer than %d characters", EDICT_KEY_SIZE - 1);
        memcpy(key, name, length + 1);
        while (length > 0 && key[length - 1] == ' ') key[--length] = '\0';

        position = PR_NextToken(position);
        if (!position) FatalError("ED_ParseEntity: EOF without closing brace");
        if (token_buffer[0] == '}') FatalError("ED_ParseEntity: closing brace without data");
        seen_pair = true;

        if (key[0] == '_') continue;
        const Definition* field = PR_FieldByName(key);
        if (!field) {
            printf("'%s' is not a field\n", key);
            continue;
        }

        const char* value = token_buffer;
        char rewritten[ANGLE_VALUE_SIZE + 4];
        if (angle_value) {
            if (strlen(token_buffer) >= ANGLE_VALUE_SIZE)
                FatalError("ED_ParseEdict: angle value longer than %d characters", ANGLE_VALUE_SIZE - 1);
            // The precision restates the test above for g++ without
            // optimization, which cannot see it (-Wformat-truncation).
            snprintf(rewritten, sizeof rewritten, "0 %.*s 0", ANGLE_VALUE_SIZE - 1, token_buffer);
            value = rewritten;
        }
        if (!ED_ParseFieldValue(ED_Fields(e), field, value)) FatalError("ED_ParseEdict: parse error");
    }

    if (!seen_pair) ED_Release(e);
    return position;
}

// Reads the pairs of one globals block, from just behind its opening brace,
// into the global store. Keys are looked up as they stand.
void ED_ParseGlobals(const char* position) {
    char key[GLOBAL_KEY_SIZE];
    for (;;) {
        position = PR_NextToken(position);
        if (token_buffer[0] == '}') return;
        if (!position) FatalError("ED_ParseEntity: EOF without closing brace");
        size_t length = strlen(token_buffer);
        if (length >= sizeof key) FatalError("ED_ParseGlobals: key longer than %d characters", GLOBAL_KEY_SIZE - 1);
        memcpy(key, token_buffer, length + 1);

        position = PR_NextToken(position);
        if (!position) FatalError("ED_ParseEntity: EOF without closing brace");
        if (token_buffer[0] == '}') FatalError("ED_ParseEntity: closing brace without data");

        const Definition* global = PR_GlobalByName(key);
        if (!global) {
            printf("'%s' is not a global\n", key);
            continue;
        }
        if (!ED_ParseFieldValue(progs.globals, global, token_buffer)) FatalError("ED_ParseGlobals: parse error");
    }
}

namespace {

// The class name of [e]: field word 0 as a string reference, 0 for none. A
// program without fields gives its records no class name.
int32_t ClassName(const Edict* e) {
    if (progs.header->entity_field_words < 1) return 0;
    return ED_Fields(e)[0].i;
}

}  // namespace

// Reads the entity text [text] block by block: the first block fills the
// world, every later one a record from ED_Alloc. A record with a class name
// that names a function is spawned by running that function with the record
// as the current entity; any other is dumped and released.
void ED_LoadFromFile(const char* text) {
    Edict* e = nullptr;
    const char* position = text;
    for (;;) {
        position = PR_NextToken(position);
        if (!position) break;
        if (token_buffer[0] != '{') FatalError("ED_LoadFromFile: found %s when expecting {", token_buffer);

        e = e ? ED_Alloc() : EDICT_NUM(0);
        position = ED_ParseEdict(position, e);

        int32_t class_name = ClassName(e);
        if (class_name == 0) {
            printf("No classname for:\n");
            ED_PrintEntity(e);
            ED_Release(e);
            continue;
        }
        // A class name that designates no text names no function either.
        const char* name = PR_StringText(class_name);
        const FunctionRecord* spawn = name ? PR_FunctionByName(name) : nullptr;
        if (!spawn) {
            printf("No spawn function for:\n");
            ED_PrintEntity(e);
            ED_Release(e);
            continue;
        }
        progs.globals[GLOBAL_CURRENT_ENTITY].i = ED_EdictToRef(e);
        PR_ExecuteProgram(PR_FunctionIndex(spawn));
    }
    printf("%i entities inhibited\n", 0);
}
