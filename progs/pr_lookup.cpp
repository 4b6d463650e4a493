// progs/pr_lookup.cpp: the five definition lookups, plain linear scans over
// the loaded tables; the first match wins and a miss is null.
#include <cstring>

#include "progs/progs.h"

namespace {

Definition* DefinitionAtOffset(Definition* defs, int32_t count, int32_t offset) {
    for (int32_t i = 0; i < count; i++)
        if (static_cast<int32_t>(defs[i].offset) == offset) return &defs[i];
    return nullptr;
}

Definition* DefinitionByName(Definition* defs, int32_t count, const char* name) {
    for (int32_t i = 0; i < count; i++)
        if (strcmp(progs.strings + defs[i].name, name) == 0) return &defs[i];
    return nullptr;
}

}  // namespace

// The first global definition whose offset is [offset], or null.
Definition* PR_GlobalAtOffset(int32_t offset) {
    return DefinitionAtOffset(progs.pr_globaldefs, progs.header->globaldef_count, offset);
}

// The first field definition whose offset is [offset], or null.
Definition* PR_FieldAtOffset(int32_t offset) {
    return DefinitionAtOffset(progs.pr_fielddefs, progs.header->fielddef_count, offset);
}

// The first field definition named [name] exactly, or null.
Definition* PR_FieldByName(const char* name) {
    return DefinitionByName(progs.pr_fielddefs, progs.header->fielddef_count, name);
}

// The first global definition named [name] exactly, or null.
Definition* PR_GlobalByName(const char* name) {
    return DefinitionByName(progs.pr_globaldefs, progs.header->globaldef_count, name);
}

// The first function named [name] exactly, from function 0 on, or null.
FunctionRecord* PR_FunctionByName(const char* name) {
    for (int32_t i = 0; i < progs.header->function_count; i++)
        if (strcmp(progs.strings + progs.functions[i].name, name) == 0) return &progs.functions[i];
    return nullptr;
}
