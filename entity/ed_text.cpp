// entity/ed_text.cpp: value text forms and entity dumps (not built yet).
#include "entity/edict.h"

const char* PR_ValueText(unsigned, const PR_Word*) { return ""; }
const char* PR_PlainValueText(unsigned, const PR_Word*) { return ""; }
void ED_PrintEntity(const Edict*) {}
void ED_PrintEntityNumber(int32_t) {}
void ED_PrintAllEntities() {}
