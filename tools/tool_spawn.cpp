// tools/tool_spawn.cpp: progstool spawn, which loads a program as the
// interpreter does, spawns the entities of an entity text and writes back
// every record and the saved globals as entity text.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "entity/edict.h"
#include "host/host.h"
#include "tools/tool.h"

namespace {

void Usage() {
    printf("usage: progstool spawn PROGRAM ENTITYFILE [--globals GLOBALSFILE]\n\n"
           "Loads PROGRAM as progsvm does (with an empty argument text) and reads the\n"
           "entity text ENTITYFILE: the first block fills the world, every later block\n"
           "a new record, and each record whose classname names a function is spawned\n"
           "by running that function. Then writes every record from 0 up to the highest\n"
           "one ever handed out as an entity block (a free one as an empty block), and\n"
           "the saved globals as a globals block.\n\n"
           "  --globals GLOBALSFILE  first read one globals block from GLOBALSFILE into\n"
           "                         the global store, as written by an earlier run\n\n"
           "A fatal condition prints an Error: line and exits with status 1.\n");
}

// Reads the file at [path] as one zero-terminated text; an empty file is
// the empty text. A file that cannot be read ends the run.
const char* ReadText(const char* path) {
    FILE* file = fopen(path, "rb");
    if (!file) FatalError("progstool spawn: couldn't load %s", path);
    size_t capacity = 4096, used = 0;
    char* text = static_cast<char*>(malloc(capacity));
    for (;;) {
        if (!text) FatalError("progstool spawn: cannot allocate memory for %s", path);
        used += fread(text + used, 1, capacity - used - 1, file);
        if (used < capacity - 1) break;
        capacity *= 2;
        text = static_cast<char*>(realloc(text, capacity));
    }
    bool failed = ferror(file) != 0;
    fclose(file);
    if (failed) FatalError("progstool spawn: couldn't load %s", path);
    text[used] = '\0';
    return text;
}

// Reads the globals block that opens [text] into the global store.
void RestoreGlobals(const char* text, const char* path) {
    const char* position = PR_NextToken(text);
    if (!position) FatalError("progstool spawn: %s holds no globals block", path);
    if (token_buffer[0] != '{') FatalError("progstool spawn: found %s when expecting { in %s", token_buffer, path);
    ED_ParseGlobals(position);
}

}  // namespace

int TOOL_Spawn(int argc, char** argv) {
    if (TOOL_WantsHelp(argc, argv)) {
        Usage();
        return 0;
    }
    const char* globals_path = nullptr;
    const char* paths[2] = {nullptr, nullptr};
    int positional = 0;
    for (int i = 0; i < argc; i++) {
        if (strcmp(argv[i], "--globals") == 0 && i + 1 < argc && !globals_path) {
            globals_path = argv[++i];
        } else if (positional < 2 && strncmp(argv[i], "--", 2) != 0) {
            paths[positional++] = argv[i];
        } else {
            positional = -1;
            break;
        }
    }
    if (positional != 2) {
        Usage();
        return 2;
    }

    HOST_StartProgram(paths[0], 0, nullptr);
    // Both texts are read before anything is parsed, so a missing file
    // stops the run before any output.
    const char* globals_text = globals_path ? ReadText(globals_path) : nullptr;
    const char* entity_text = ReadText(paths[1]);

    if (globals_text) RestoreGlobals(globals_text, globals_path);
    ED_LoadFromFile(entity_text);

    for (int32_t i = 0; i < num_edicts; i++) ED_WriteEntity(stdout, EDICT_NUM(i));
    ED_WriteGlobalValues(stdout);
    return 0;
}
