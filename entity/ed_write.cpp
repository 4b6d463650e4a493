// entity/ed_write.cpp: the writing side of the entity text format: one
// entity record, or the saved globals, as a block of quoted pairs.
#include <cstdio>

#include "entity/edict.h"
#include "progs/pr_strings.h"

namespace {

// Writes one pair line: the quoted [name], a blank, the quoted plain text
// of the value of [type] at [value]. Nothing inside the quotes is escaped.
void WritePair(FILE* stream, const char* name, unsigned type, const PR_Word* value) {
    fprintf(stream, "\"%s\" ", name);
    fprintf(stream, "\"%s\"\n", PR_PlainValueText(type, value));
}

}  // namespace

// Writes [e] to [stream] as one entity block: a free record as an empty
// block, a record in use with the fields a dump shows (ED_ShownFieldValue).
void ED_WriteEntity(FILE* stream, const Edict* e) {
    fprintf(stream, "{\n");
    if (e->free) {
        fprintf(stream, "}\n");
        return;
    }
    for (int32_t i = 1; i < progs.header->fielddef_count; i++) {
        const Definition& d = progs.pr_fielddefs[i];
        const PR_Word* value = ED_ShownFieldValue(e, d);
        if (value) WritePair(stream, PR_StringText(d.name), d.type, value);
    }
    fprintf(stream, "}\n");
}

// Writes the saved globals of string, float and entity type to [stream] as
// one globals block; a zero value is written too.
void ED_WriteGlobalValues(FILE* stream) {
    fprintf(stream, "{\n");
    for (int32_t i = 0; i < progs.header->globaldef_count; i++) {
        const Definition& d = progs.pr_globaldefs[i];
        if (!(d.type & DEF_SAVEGLOBAL)) continue;
        unsigned type = d.type & DEF_TYPE_MASK;
        if (type != TYPE_STRING && type != TYPE_FLOAT && type != TYPE_ENTITY) continue;
        WritePair(stream, PR_StringText(d.name), d.type, progs.globals + d.offset);
    }
    fprintf(stream, "}\n");
}
