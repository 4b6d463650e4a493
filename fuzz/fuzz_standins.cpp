// fuzz/fuzz_standins.cpp: the fuzz build's file, input and system builtins.
// They read their arguments as the real ones do but touch nothing outside
// the process: no command runs, no file is opened, no input is read.
#include <cstring>

#include "builtins/builtins.h"
#include "progs/pr_strings.h"

// PF_ReadWord (30): behaves as at the end of input: the empty text.
void PF_ReadWord() {
    input_word_buffer[0] = '\0';
    PF_Return()->i = REF_INPUT_WORD;
}

// PF_GetEnv (31): joins the name and finds no variable.
void PF_GetEnv() {
    PF_JoinArgs(0);
    PF_Return()->i = 0;
}

// PF_System (32): joins the command and runs nothing.
void PF_System() { PF_JoinArgs(0); }

// PF_FileOpen (40): reads the name, refusing a reference that designates no
// text as the real builtin does, and fails to open, as for a missing file.
void PF_FileOpen() {
    PF_ParmText(0);
    PF_Return()->f = -1.0f;
}

// PF_FileClose (41): nothing is open, so nothing closes.
void PF_FileClose() {}

// PF_FileReadLine (42): every descriptor is at its end.
void PF_FileReadLine() {
    memset(temp_text_buffer, 0, TEMP_TEXT_SIZE - 1);
    PF_Return()->i = 0;
}

// PF_FileWrite (43): joins the texts and writes them nowhere.
void PF_FileWrite() { PF_JoinArgs(1); }

// No file is read here, so no byte is held back.
void PF_ResetFileReads() {}

// A saved state holds no held-back bytes here.
std::vector<std::pair<int, unsigned char>> PF_HeldBytes() { return {}; }
void PF_SetHeldBytes(const std::vector<std::pair<int, unsigned char>>&) {}
