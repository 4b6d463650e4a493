// tools/tool_stamp.cpp: progstool stamp, which adopts a compiler's program
// file: every load check but the check value, the fixed words' layout, then 41330.
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "progs/progs.h"
#include "tools/value_texts.h"
#include "tools/tool.h"
#include "tools/tool_input.h"
#include "tools/tool_output.h"

namespace {

// The three %d in the text take SYSTEM_VARS_CRC in turn and the closing %s takes
// TOOL_SPELLINGS_USAGE, so a value added to the text needs its argument at the same place in the
// list.
void Usage() {
    printf("usage: progstool stamp PROGRAM [-o OUT | --in-place]\n\n"
           "Adopts a program file that a compiler wrote from its own system\n"
           "declarations: the file is loaded and checked as progsvm loads it, every\n"
           "check but the system-variable check value, and then the words the system\n"
           "relies on are checked: a global definition at word 28 must be an entity,\n"
           "at 40 a string and at 41 a function, and word 41 must hold a function of\n"
           "the table (the start function). When they check out, the file is written\n"
           "with the check value %d and the change is printed (vars_check OLD -> %d).\n\n"
           "  -o OUT, --output=OUT\n"
           "              write the stamped file to OUT (- for standard output)\n"
           "  --in-place  replace PROGRAM, through a temporary file beside it\n\n"
           "Without either, the checks run and nothing is written. A file that holds\n"
           "%d already is left as it is (with -o, OUT receives a copy). A refused\n"
           "layout is named on standard error, status 1, and nothing is written; a\n"
           "field definition at word 0 that is not a string gets a warning (entity\n"
           "texts read the class name there). Statements of an unknown opcode are\n"
           "kept, with a warning: progsvm refuses the file, progstool runs it with\n"
           "--unknown-opcodes=at-run. The line table beside the file needs no change.\n"
           "Options may come before or after PROGRAM.\n\n%s",
           SYSTEM_VARS_CRC, SYSTEM_VARS_CRC, SYSTEM_VARS_CRC, TOOL_SPELLINGS_USAGE);
}

// The name of the definition type [type], flags aside.
const char* TypeName(uint16_t type) {
    // The type comes from the program file, so the index is bounded before the table is read; a
    // type at or past PR_TYPE_COUNT still gets a printable name.
    const unsigned t = type & DEF_TYPE_MASK;
    return t < PR_TYPE_COUNT ? tool_type_names[t] : "unknown";
}

// Checks the fixed words of the loaded program: each global definition that
// covers word 28, 40 or 41 is the one word of the type the system gives it,
// and word 41 holds a function of the table. Returns false after one line
// on standard error per fault; a field definition at word 0 that is not a
// string gets a warning.
bool CheckLayout() {
    // Only definitions that exist are held against these words: a program that defines nothing
    // over one of them passes this loop.
    static const int32_t fixed[] = {GLOBAL_CURRENT_ENTITY, GLOBAL_ARGUMENT_TEXT, GLOBAL_MAIN_FUNCTION};
    bool sound = true;
    for (int32_t i = 0; i < progs.header->globaldef_count; i++) {
        const Definition& d = progs.pr_globaldefs[i];
        // Held in 64 bits, so that offset plus size below cannot wrap at the 32-bit limit.
        const int64_t words = PR_TypeWords(d.type);
        for (int32_t word : fixed) {
            const unsigned expected = TOOL_SystemWordType(word);
            // A definition covers the words from offset up to, but not including, offset + words.
            // A three-word one at 39 covers 39 to 41, so it is skipped for 28 and reported for
            // both 40 and 41.
            if (d.offset > word || d.offset + words <= word) continue;
            // Starting on the word is not enough, the type must match too; flags are masked off
            // first, so a flagged definition of the right type passes.
            if (d.offset == word && (d.type & DEF_TYPE_MASK) == expected) continue;
            const std::string name = TOOL_EscapeControls(progs.strings + d.name);
            const char* article = expected == TYPE_ENTITY ? "an" : "a";
            if (d.offset == word)
                TOOL_Fail("stamp", "global '%s' at word %d has type %s; the system reads word %d as %s %s",
                          name.c_str(), word, TypeName(d.type), word, article, tool_type_names[expected]);
            else
                TOOL_Fail("stamp", "global '%s' at word %d, of type %s, covers word %d, which the system reads as %s %s",
                          name.c_str(), d.offset, TypeName(d.type), word, article, tool_type_names[expected]);
            // The loop goes on after a fault, so one run names every clash before the file is
            // refused.
            sound = false;
        }
    }
    // This tests the value stored in the word, whatever definition covers it. With a
    // function_count of 5, the values 1 to 4 pass; 0, negative values and 5 are refused.
    const int32_t start = progs.globals[GLOBAL_MAIN_FUNCTION].i;
    if (start <= 0 || start >= progs.header->function_count) {
        TOOL_Fail("stamp", "word %d holds %d, not a function of the table (1 to %d): no start function",
                  GLOBAL_MAIN_FUNCTION, start, progs.header->function_count - 1);
        sound = false;
    }
    // A mismatch here leaves the result alone, so the file can still be stamped.
    for (int32_t i = 0; i < progs.header->fielddef_count; i++) {
        const Definition& d = progs.pr_fielddefs[i];
        if (d.offset != 0 || (d.type & DEF_TYPE_MASK) == TYPE_STRING) continue;
        // Standard output is flushed first so that the warning keeps its place when both streams
        // go to the same terminal or file.
        fflush(stdout);
        fprintf(stderr,
                "progstool stamp: warning: field '%s' at word 0 has type %s; entity texts read the class name there\n",
                TOOL_EscapeControls(progs.strings + d.name).c_str(), TypeName(d.type));
    }
    return sound;
}

// One warning per statement of an unknown opcode, with its function and
// place, and what runs such a file.
void WarnUnknownOpcodes(const char* path) {
    // The count only decides whether the closing explanation is printed; unknown opcodes do not
    // change the exit status.
    int32_t count = 0;
    for (int32_t s = 0; s < progs.header->statement_count; s++) {
        if (progs.statements[s].op < OP_COUNT) continue;
        fflush(stdout);
        fprintf(stderr, "progstool stamp: warning: unknown opcode %d at statement %d%s\n", progs.statements[s].op, s,
                TOOL_StatementWhere(path, s).c_str());
        count++;
    }
    if (count)
        fprintf(stderr,
                "progstool stamp: progsvm refuses a file with unknown opcodes; progstool runs it with "
                "--unknown-opcodes=at-run\n");
}

}  // namespace

// Every file written here is a copy of the input bytes with one header word replaced; the loaded
// program serves only for the checks. A refused layout returns before any output is opened.
int TOOL_Stamp(int argc, char** argv) {
    const char* out = nullptr;
    bool in_place = false;
    const std::vector<TOOL_Option> options = {
        {"output", 'o', "OUT", false,
         [&](const char* file) {
             if (out) return TOOL_UsageError("stamp", "option '-o' given twice");
             out = file;
             return 0;
         }},
        {"in-place", 0, nullptr, false, TOOL_SetFlag(&in_place)},
    };
    std::vector<char*> words;
    int status = TOOL_ParseOptions("stamp", argc, argv, options, true, &words);
    if (status == TOOL_HELP) {
        Usage();
        return 0;
    }
    if (status) return status;
    if (words.empty()) return TOOL_MissingOperand("stamp", "PROGRAM");
    if (words.size() > 1) return TOOL_UsageError("stamp", "unexpected argument '%s'", words[1]);
    const char* path = words[0];
    if (out && in_place) return TOOL_UsageError("stamp", "-o and --in-place exclude each other");
    if (in_place && strcmp(path, "-") == 0)
        return TOOL_UsageError("stamp", "--in-place needs a named PROGRAM, not standard input");
    // Tested before the program is read, so an unusable OUT ends the run early. --in-place skips
    // this test, since there the output is meant to be the input.
    if (out && !TOOL_CheckOutput("progstool stamp", out, {path})) return 1;

    const std::vector<uint8_t>& image = TOOL_ReadProgram("stamp", path);
    // The image carries LOAD_SLACK_BYTES beyond the file's own bytes; they must be left out of
    // both the size given to the loader and the file written.
    const size_t size = image.size() - LOAD_SLACK_BYTES;
    // Copied before the load, because the loader receives the image through a const_cast and may
    // change it. Writing the image afterwards could put altered bytes in the file.
    const std::vector<uint8_t> original(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(size));
    TOOL_PrepareLoad("stamp", path);
    // Both options must be set before the load: the first admits a file with another check value,
    // the second keeps the statements that WarnUnknownOpcodes looks for.
    pr_load_options.any_check_value = true;
    pr_load_options.keep_unknown_opcodes = true;
    PR_LoadProgsFromBuffer(const_cast<uint8_t*>(image.data()), static_cast<uint32_t>(size));
    if (!CheckLayout()) return 1;
    WarnUnknownOpcodes(path);

    const int32_t before = progs.header->vars_check;
    std::vector<uint8_t> stamped = original;
    const int32_t check = SYSTEM_VARS_CRC;
    // Overwrites only the bytes of vars_check; the size and all other bytes stay those of the
    // input.
    memcpy(stamped.data() + offsetof(ProgsHeader, vars_check), &check, sizeof check);
    const std::string name = TOOL_InputName(path);
    // Nothing needs to change, so --in-place does not touch the file, while -o still gets its
    // copy.
    if (before == SYSTEM_VARS_CRC) {
        if (out && !TOOL_WriteOutput("progstool stamp", out, {path}, stamped.data(), stamped.size())) return 1;
        fprintf(out && strcmp(out, "-") == 0 ? stderr : stdout, "vars_check %d already: %s is left as it is\n",
                before, name.c_str());
        return 0;
    }
    // With -o - the file goes to standard output, and the line to standard error.
    FILE* said = out && strcmp(out, "-") == 0 ? stderr : stdout;
    if (in_place) {
        ToolOutput file;
        if (!TOOL_OpenOutput(&file, "progstool stamp", path)) return 1;
        // A short count is a failure even when some bytes were written; closing with false then
        // gives up the output instead of completing it.
        if (fwrite(stamped.data(), 1, stamped.size(), file.file) != stamped.size()) {
            const int error = errno;  // the write's reason, before the close sets errno again
            TOOL_CloseOutput(&file, false);
            // A short write may leave errno at 0, which would read as success, so EIO stands in.
            return TOOL_Fail("stamp", "cannot write %s: %s", path, strerror(error ? error : EIO));
        }
        // Buffered bytes may first fail to be written at the close, so its result decides the
        // status too.
        if (!TOOL_CloseOutput(&file, true)) return 1;
    } else if (out) {
        if (!TOOL_WriteOutput("progstool stamp", out, {path}, stamped.data(), stamped.size())) return 1;
    }
    // Reached only once any requested write has succeeded, so the line never announces a change
    // that failed.
    fprintf(said, "vars_check %d -> %d%s\n", before, SYSTEM_VARS_CRC,
            out || in_place ? "" : " (checked only: give -o OUT or --in-place to write it)");
    return 0;
}
