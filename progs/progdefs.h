// progs/progdefs.h: the system-variable layout of the global store that this
// interpreter was built for, identified by the check value 41330.
#pragma once

#include <cstdint>

constexpr int32_t PROGS_VERSION = 6;        // the only file format version read
constexpr int32_t SYSTEM_VARS_CRC = 41330;  // check value of this layout

// Global words with a fixed meaning to the system.
enum : int32_t {
    GLOBAL_RETURN = 1,           // words 1..3: result of the last call
    GLOBAL_PARM0 = 4,            // parameter i at word 4 + 3i, i = 0..7
    GLOBAL_CURRENT_ENTITY = 28,  // entity the running code acts for
    GLOBAL_ARGUMENT_TEXT = 40,   // string reference of the argument text
    GLOBAL_MAIN_FUNCTION = 41,   // function index of the start function
    GLOBAL_SYSTEM_WORDS = 42,    // a global store holds at least these words
};

// The builtin table has PR_BUILTIN_COUNT entries, 0 .. PR_BUILTIN_COUNT - 1;
// a function record's entry statement -n calls builtin n, so entry 0 (entry
// statement 0 is compiled code) can never be reached through a CALL and
// 1 .. PR_BUILTIN_COUNT - 1 are the builtins.
constexpr int32_t PR_BUILTIN_COUNT = 44;

// Parameter slot i begins at this word.
constexpr int32_t GLOBAL_PARM(int32_t i) { return GLOBAL_PARM0 + 3 * i; }
