// builtins/pf_table.cpp: the numbered builtin table and the shared text
// buffers (PF_JoinArgs, which fills one of them, is in pf_console.cpp).
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "builtins/builtins.h"
#include "exec/exec.h"
#include "progs/pr_strings.h"

// Keeps the two tables that map a builtin's number to its code, the static buffers that text
// builtins write into, and the argument helpers they share. PF_InitBuiltins ties three buffers to
// fixed string references, so a builtin such as PF_StrCat returns REF_CONCAT_TEXT instead of
// allocating, and its next call changes what the earlier result reads as. The join buffer gets no
// reference here; it holds the joined arguments between steps. PF_ResetBuiltins puts this state
// back to its starting point.
char join_text_buffer[JOIN_TEXT_SIZE];
char temp_text_buffer[TEMP_TEXT_SIZE];
char concat_text_buffer[CONCAT_TEXT_SIZE];
char input_word_buffer[INPUT_WORD_SIZE];

// The position in the list is the builtin's number, so an entry put in the middle would renumber
// all that follow. A list shorter than builtin_count still compiles and leaves null pointers at
// its end.
const PF_Builtin builtin_table[builtin_count] = {
    PF_Unimplemented,     // 0
    PF_Break,             // 1
    PF_Random,            // 2
    PF_Error,             // 3
    PF_EntityError,       // 4
    PF_Spawn,             // 5
    PF_Remove,            // 6
    PF_Find,              // 7
    PF_Print,             // 8
    PF_FloatToText,       // 9
    PF_VectorToText,      // 10
    PF_PrintAllEntities,  // 11
    PF_TraceOn,           // 12
    PF_TraceOff,          // 13
    PF_PrintEntity,       // 14
    PF_Round,             // 15
    PF_Floor,             // 16
    PF_Ceil,              // 17
    PF_Fabs,              // 18
    PF_NextEntity,        // 19
    PF_Sin,               // 20
    PF_Cos,               // 21
    PF_Sqrt,              // 22
    PF_EntityToText,      // 23
    PF_RandomVector,      // 24
    PF_Min,               // 25
    PF_Max,               // 26
    PF_Bound,             // 27
    PF_Pow,               // 28
    PF_CopyEntity,        // 29
    PF_ReadWord,          // 30
    PF_GetEnv,            // 31
    PF_System,            // 32
    PF_HeapString,        // 33
    PF_FreeString,        // 34
    PF_StrLen,            // 35
    PF_StrCat,            // 36
    PF_Substring,         // 37
    PF_TextToFloat,       // 38
    PF_TextToVector,      // 39
    PF_FileOpen,          // 40
    PF_FileClose,         // 41
    PF_FileReadLine,      // 42
    PF_FileWrite,         // 43
};

// The direct entries by builtin number. NONE keeps a builtin to its general
// entry: one that reads the argument count for more than the texts or
// floats it passes, writes the output, reaches a file, the environment, a
// command, the hooks or the random sequence (which a replay reads from its
// log), switches tracing, releases or copies a record, or ends the run.
#define NONE \
    { PR_SIGNATURE_NONE, nullptr }
// The static_cast compiles only if the function fits the named signature, and the tag is made from
// the same word, so the two cannot disagree. The reinterpret_cast then erases the type; a caller
// has to cast back to the type the tag names before calling.
#define DIRECT(signature, function) \
    { PR_SIGNATURE_##signature, reinterpret_cast<void (*)()>(static_cast<PF_Direct_##signature>(function)) }
// Runs in the same order as builtin_table. PF_Round and PF_Min call the function listed here, but
// PF_StrCat has a body of its own beside PF_StrCatOf, so a change to one belongs in both.
const PF_DirectEntry builtin_direct[builtin_count] = {
    NONE,                                   // 0
    NONE,                                   // 1
    NONE,                                   // 2
    NONE,                                   // 3
    NONE,                                   // 4
    DIRECT(N_E, PF_SpawnOf),                // 5
    NONE,                                   // 6
    DIRECT(EET_E, PF_FindOf),               // 7
    NONE,                                   // 8
    DIRECT(F_T, PF_FloatToTextOf),          // 9
    DIRECT(V_T, PF_VectorToTextOf),         // 10
    NONE,                                   // 11
    NONE,                                   // 12
    NONE,                                   // 13
    NONE,                                   // 14
    DIRECT(F_F, PF_RoundOf),                // 15
    DIRECT(F_F, PF_FloorOf),                // 16
    DIRECT(F_F, PF_CeilOf),                 // 17
    DIRECT(F_F, PF_FabsOf),                 // 18
    DIRECT(E_E, PF_NextEntityOf),           // 19
    DIRECT(F_F, PF_SinOf),                  // 20
    DIRECT(F_F, PF_CosOf),                  // 21
    DIRECT(F_F, PF_SqrtOf),                 // 22
    DIRECT(E_T, PF_EntityToTextOf),         // 23
    NONE,                                   // 24
    DIRECT(FLOATS_F, PF_MinOf),             // 25
    DIRECT(FLOATS_F, PF_MaxOf),             // 26
    DIRECT(FFF_F, PF_BoundOf),              // 27
    DIRECT(FF_F, PF_PowOf),                 // 28
    NONE,                                   // 29
    NONE,                                   // 30
    NONE,                                   // 31
    NONE,                                   // 32
    NONE,                                   // 33
    NONE,                                   // 34
    DIRECT(T_F, PF_StrLenOf),               // 35
    DIRECT(TEXTS_T, PF_StrCatOf),           // 36
    DIRECT(TFF_T, PF_SubstringOf),          // 37
    DIRECT(T_F, PF_TextToFloatOf),          // 38
    DIRECT(T_V, PF_TextToVectorOf),         // 39
    NONE,                                   // 40
    NONE,                                   // 41
    NONE,                                   // 42
    NONE,                                   // 43
};
#undef NONE
#undef DIRECT

// The pointer leads to the text's own storage, which may be one of the shared buffers.
// PF_SubstringOf therefore copies with memmove, and the caller must not free the result.
const char* PF_ParmText(int i) {
    int32_t ref = PF_ParmInt(i);
    const char* text = PR_StringText(ref);
    // Null means that the reference designates no text, which differs from an empty text.
    if (!text) PR_RuntimeError("bad string reference %d", ref);
    return text;
}

// Drops the fraction and clamps to the int32 range, since casting a double outside it is
// undefined: 2.9 gives 2, -2.9 gives -2, 3e9 gives INT32_MAX.
int32_t PF_Truncated(float f) {
    double v = std::trunc(static_cast<double>(f));
    // Only a NaN differs from itself. Both range tests below are false for it, so without this
    // line it would reach the cast.
    if (v != v) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

void PF_InitBuiltins() {
    PR_SetFixedText(REF_TEMP_TEXT, temp_text_buffer);
    PR_SetFixedText(REF_CONCAT_TEXT, concat_text_buffer);
    PR_SetFixedText(REF_INPUT_WORD, input_word_buffer);
}

// Clears what one run could leave for the next in the same process, and binds the references
// again, so no separate PF_InitBuiltins call is needed afterwards.
void PF_ResetBuiltins() {
    memset(join_text_buffer, 0, sizeof join_text_buffer);
    memset(temp_text_buffer, 0, sizeof temp_text_buffer);
    memset(concat_text_buffer, 0, sizeof concat_text_buffer);
    memset(input_word_buffer, 0, sizeof input_word_buffer);
    join_text_truncated = false;
    PF_ResetFileReads();
    // Draw in pf_math.cpp takes its numbers from rand(), which would otherwise continue where the
    // previous run stopped.
    srand(1);  // the sequence rand() draws before any seed
    PF_InitBuiltins();
}
