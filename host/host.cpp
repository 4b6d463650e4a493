// host/host.cpp: the host services every subsystem leans on: the fatal exit,
// whole-file reading, the argument text and the start-up sequence.
#include "host/host.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "entity/edict.h"
#include "progs/pr_strings.h"
#include "progs/progs.h"

char argument_text[ARGUMENT_TEXT_SIZE];
uint32_t loaded_file_size;
void (*host_fatal_hook)();

#ifdef PROGSVM_FUZZ
#include "host/fuzz_unwind.h"
#endif

// Prints "Error:" and the message formatted from [format] by printf rules,
// then ends the process with status 1; exit flushes standard output.
void FatalError(const char* format, ...) {
    fputs("Error:", stdout);
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    fputs("\n", stdout);
    if (host_fatal_hook) host_fatal_hook();
#ifdef PROGSVM_FUZZ
    HOST_FuzzUnwind();
#endif
    exit(1);
}

// Reads the whole file at [path]; null when it cannot be opened, is empty,
// has no size, cannot be buffered or reads short. The LOAD_SLACK_BYTES
// behind the data are zero, the first of them ending the last text.
uint8_t* LoadWholeFile(const char* path) {
    FILE* file = fopen(path, "rb");
    if (!file) return nullptr;
    if (fseek(file, 0, SEEK_END) != 0) {
        fclose(file);
        return nullptr;
    }
    long size = ftell(file);
    if (size <= 0 || static_cast<unsigned long>(size) > 0x7FFFFFFFul - LOAD_SLACK_BYTES) {
        fclose(file);
        return nullptr;
    }
    uint8_t* buffer = static_cast<uint8_t*>(malloc(static_cast<size_t>(size) + LOAD_SLACK_BYTES));
    if (!buffer) {
        fclose(file);
        return nullptr;
    }
    fseek(file, 0, SEEK_SET);
    size_t got = fread(buffer, 1, static_cast<size_t>(size), file);
    fclose(file);
    if (got < static_cast<size_t>(size)) {
        free(buffer);
        return nullptr;
    }
    memset(buffer + size, 0, LOAD_SLACK_BYTES);
    loaded_file_size = static_cast<uint32_t>(size);
    return buffer;
}

void HOST_InitOutput() {
    static char output_buffer[1 << 16];
    setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
}

// Joins the free arguments, each followed by one blank. Arguments that do
// not fit in 1023 characters are refused rather than cut.
void HOST_BuildArgumentText(int count, char** words) {
    size_t used = 0;
    argument_text[0] = '\0';
    for (int i = 0; i < count; i++) {
        size_t len = strlen(words[i]);
        if (used + len + 1 > ARGUMENT_TEXT_SIZE - 1)
            FatalError("main: the arguments do not fit in %d characters", ARGUMENT_TEXT_SIZE - 1);
        memcpy(argument_text + used, words[i], len);
        used += len;
        argument_text[used++] = ' ';
        argument_text[used] = '\0';
    }
}

int32_t HOST_StartProgram(const char* path, int count, char** words) {
    HOST_BuildArgumentText(count, words);
    PR_LoadProgs(path);
    ED_CreatePool();
    progs.globals[GLOBAL_ARGUMENT_TEXT].i = REF_ARGUMENT_TEXT;
    return progs.globals[GLOBAL_MAIN_FUNCTION].i;
}
