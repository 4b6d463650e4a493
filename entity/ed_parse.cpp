// entity/ed_parse.cpp: the entity text format, reader and writer (not built yet).
#include "entity/edict.h"

char token_buffer[TOKEN_BUFFER_SIZE];
const char* PR_NextToken(const char*) { return nullptr; }
char* ED_CopyEscapedString(const char*) { return nullptr; }
int ED_ParseFieldValue(PR_Word*, const Definition*, const char*) { return 0; }
const char* ED_ParseEdict(const char* position, Edict*) { return position; }
void ED_ParseGlobals(const char*) {}
void ED_LoadFromFile(const char*) {}
void ED_WriteEntity(FILE*, const Edict*) {}
void ED_WriteGlobalValues(FILE*) {}
