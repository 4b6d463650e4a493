// tools/tool_spawn.cpp: progstool spawn, which loads a program as the
// interpreter does, spawns the entities of an entity text and writes back
// every record and the saved globals as entity text.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "entity/edict.h"
#include "host/host.h"
#include "host/startup.h"
#include "tools/tool.h"
#include "tools/tool_input.h"
#include "tools/tool_output.h"

namespace {

void Usage() {
    printf("usage: progstool spawn PROGRAM ENTITYFILE [--globals GLOBALSFILE] [-o FILE]\n\n"
           "Loads PROGRAM as progsvm does (with an empty argument text) and reads the\n"
           "entity text ENTITYFILE: the first block fills the world, every later block\n"
           "a new record, and each record whose classname names a function is spawned\n"
           "by running that function. Then writes every record from 0 up to the highest\n"
           "one ever handed out as an entity block (a free one as an empty block), and\n"
           "the saved globals as a globals block. One of the inputs may be - for\n"
           "standard input.\n\n"
           "  --globals GLOBALSFILE  first read one globals block from GLOBALSFILE into\n"
           "                         the global store, as written by an earlier run\n"
           "  -o FILE, --output=FILE write the entity text to FILE, replaced only once\n"
           "                         complete; the program's own output and the loader's\n"
           "                         messages stay on standard output. Without -o all of\n"
           "                         it goes to standard output, in the order it comes.\n\n"
           "A text larger than 256 MiB is refused. A fatal condition of the program or\n"
           "of the entity text prints an Error: line on standard output and exits with\n"
           "status 1; an input that cannot be read is named on standard error, status 1.\n"
           "Options may come before or after the files.\n\n%s",
           TOOL_SPELLINGS_USAGE);
}

// Reads the input [path] as one zero-terminated text; an empty file is the
// empty text. An input that cannot be read ends the run with status 1.
const char* ReadText(const char* path) {
    // When the outer vector grows it moves the inner ones, and their buffers stay where they are.
    // The pointer returned for the globals text therefore stays valid after the entity text is
    // read.
    static std::vector<std::vector<uint8_t>> texts;  // kept: the parser's texts live on
    texts.emplace_back();
    std::vector<uint8_t>& bytes = texts.back();
    std::string error;
    if (!TOOL_ReadInput(path, TOOL_TEXT_LIMIT, true, &bytes, &error, 1)) exit(TOOL_Fail("spawn", "%s", error.c_str()));
    // Must precede taking the pointer, since appending can reallocate the buffer. An empty file
    // becomes a single zero byte.
    bytes.push_back('\0');
    return reinterpret_cast<const char*>(bytes.data());
}

// Reads the globals block that opens [text] into the global store.
void RestoreGlobals(const char* text, const char* path) {
    // Leaves the token in token_buffer and returns the position behind it, or null when the text
    // holds no token.
    const char* position = PR_NextToken(text);
    if (!position) FatalError("progstool spawn: %s holds no globals block", path);
    if (token_buffer[0] != '{') FatalError("progstool spawn: found %s when expecting { in %s", token_buffer, path);
    // The opening brace is already consumed, so parsing starts at the first word inside the block.
    ED_ParseGlobals(position);
}

}  // namespace

int TOOL_Spawn(int argc, char** argv) {
    const char* globals_path = nullptr;
    const char* output_path = nullptr;
    // Each file option once: a second would silently drop the first file.
    auto once = [](const char* word, const char** slot) {
        return [word, slot](const char* file) {
            if (*slot) return TOOL_UsageError("spawn", "'%s' given twice", word);
            *slot = file;
            return 0;
        };
    };
    const std::vector<TOOL_Option> options = {
        {"globals", 0, "GLOBALSFILE", false, once("--globals", &globals_path)},
        {"output", 'o', "FILE", false, once("-o", &output_path)},
    };
    std::vector<char*> paths;
    int status = TOOL_ParseOptions("spawn", argc, argv, options, true, &paths);
    if (status == TOOL_HELP) {
        Usage();
        return 0;
    }
    if (status) return status;
    if (paths.size() < 2) return TOOL_MissingOperand("spawn", paths.empty() ? "PROGRAM" : "ENTITYFILE");
    if (paths.size() > 2) return TOOL_UsageError("spawn", "unexpected argument '%s'", paths[2]);
    int from_stdin = (strcmp(paths[0], "-") == 0) + (strcmp(paths[1], "-") == 0) +
                     (globals_path && strcmp(globals_path, "-") == 0);
    if (from_stdin > 1) return TOOL_UsageError("spawn", "standard input can be read only once");

    std::vector<std::string> inputs = {paths[0], paths[1]};
    if (globals_path) inputs.push_back(globals_path);
    if (output_path && !TOOL_CheckOutput("progstool spawn", output_path, inputs)) return 1;

    HOST_BuildArgumentText(0, nullptr);
    TOOL_LoadProgram("spawn", paths[0]);
    HOST_StartLoadedProgram();
    // Both texts are read before anything is parsed, so a missing file
    // stops the run before any output.
    const char* globals_text = globals_path ? ReadText(globals_path) : nullptr;
    const char* entity_text = ReadText(paths[1]);

    if (globals_text) RestoreGlobals(globals_text, globals_path);
    ED_LoadFromFile(entity_text);

    if (!output_path) {
        for (int32_t i = 0; i < num_edicts; i++) ED_WriteEntity(stdout, EDICT_NUM(i));
        ED_WriteGlobalValues(stdout);
        return 0;
    }
    ToolOutput out;
    if (!TOOL_OpenOutput(&out, "progstool spawn", output_path)) return 1;
    for (int32_t i = 0; i < num_edicts; i++) ED_WriteEntity(out.file, EDICT_NUM(i));
    ED_WriteGlobalValues(out.file);
    return TOOL_CloseOutput(&out, true) ? 0 : 1;
}
