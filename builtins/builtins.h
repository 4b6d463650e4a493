// builtins/builtins.h: the builtin calling convention, the numbered table,
// the shared text buffers and every builtin.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "progs/progs.h"

typedef void (*PF_Builtin)();
constexpr int32_t builtin_count = PR_BUILTIN_COUNT;
extern const PF_Builtin builtin_table[builtin_count];

constexpr int JOIN_TEXT_SIZE = 256;
constexpr int TEMP_TEXT_SIZE = 128;
constexpr int CONCAT_TEXT_SIZE = 4096;
constexpr int INPUT_WORD_SIZE = 1024;
extern char join_text_buffer[JOIN_TEXT_SIZE];
extern char temp_text_buffer[TEMP_TEXT_SIZE];
extern char concat_text_buffer[CONCAT_TEXT_SIZE];
extern char input_word_buffer[INPUT_WORD_SIZE];

// Joins the texts of parameters [start]..builtin_argc-1 into join_text_buffer.
const char* PF_JoinArgs(int32_t start);

// PF_JoinArgs for a builtin that acts on the text: a joined text that does
// not fit is refused with the run-time error [refusal] (a format taking the
// capacity) rather than cut.
const char* PF_JoinArgsWhole(int32_t start, const char* refusal);
extern bool join_text_truncated;  // the last PF_JoinArgs cut its text at 255 characters

// Parameter and return slots.
inline PR_Word* PF_Parm(int i) { return progs.globals + GLOBAL_PARM(i); }
inline float PF_ParmFloat(int i) { return PF_Parm(i)->f; }
inline int32_t PF_ParmInt(int i) { return PF_Parm(i)->i; }
inline PR_Word* PF_Return() { return progs.globals + GLOBAL_RETURN; }

// The text of string parameter [i]; a reference that designates no text is
// an error of the compiled program and is never read.
const char* PF_ParmText(int i);

// [v] as an integer, truncated toward zero; values beyond the 32-bit range
// saturate and a NaN counts as 0.
int32_t PF_Truncated(float v);
// Parameter [i] so truncated.
inline int32_t PF_ParmTruncated(int i) { return PF_Truncated(PF_ParmFloat(i)); }

// Direct entries. The builtins whose argument kinds and result the table
// fixes, and that can neither nest, reach a hook, switch tracing nor run the
// program again, are also plain functions of their decoded arguments: the
// loop calls them without writing the call state, and compiled code may
// call them the same way. Each returns what its builtin writes to RETURN
// (or writes the vector there). Those whose builtin can fail return
// PF_REFUSED where it would fail, having done only what the
// builtin does again the same way before it fails: the caller then runs the
// builtin itself through builtin_table, which reports the failure with the
// whole call state written. A text argument is passed as its text, so a
// reference that designates none is the caller's to refuse the same way.
// The signatures (progs/progs.h, PR_BUILTIN_SIGNATURES) name the argument
// kinds, then the result: F a float, V a vector, T a text, E an entity, N
// no argument; FLOATS and TEXTS as many as the CALL passes.
constexpr int32_t PF_REFUSED = -1;  // no text nor entity reference: the builtin itself must run
using PF_Direct_F_F = float (*)(float);
using PF_Direct_FF_F = float (*)(float, float);
using PF_Direct_FFF_F = float (*)(float, float, float);
using PF_Direct_FLOATS_F = float (*)(const float* values, int32_t count);  // count 2 to 8: fewer is refused
using PF_Direct_F_T = int32_t (*)(float);
using PF_Direct_V_T = int32_t (*)(float, float, float);
using PF_Direct_T_F = float (*)(const char*);
using PF_Direct_T_V = void (*)(const char*, PR_Word* result);
using PF_Direct_TFF_T = int32_t (*)(const char*, float, float);
// count 1 to 8: texts[0] is the text of parameter 0, which a CALL0 reads too.
using PF_Direct_TEXTS_T = int32_t (*)(const char* const* texts, int32_t count);
using PF_Direct_E_E = int32_t (*)(int32_t);
using PF_Direct_E_T = int32_t (*)(int32_t);
using PF_Direct_N_E = int32_t (*)();
using PF_Direct_EET_E = int32_t (*)(int32_t, int32_t, const char*);

// A builtin's direct entry: its signature (PR_BuiltinSignature) and the
// function, to be cast back to that signature's PF_Direct_ type; signature
// 0 (PR_SIGNATURE_NONE) and a null function for the builtins that keep
// only their general entry.
struct PF_DirectEntry {
    uint8_t signature;
    void (*function)();
};
extern const PF_DirectEntry builtin_direct[builtin_count];

float PF_RoundOf(float x);
float PF_FloorOf(float x);
float PF_CeilOf(float x);
float PF_FabsOf(float x);
float PF_SinOf(float x);
float PF_CosOf(float x);
float PF_SqrtOf(float x);
float PF_PowOf(float x, float y);
float PF_BoundOf(float low, float value, float high);
float PF_MinOf(const float* values, int32_t count);
float PF_MaxOf(const float* values, int32_t count);
int32_t PF_FloatToTextOf(float v);
int32_t PF_VectorToTextOf(float x, float y, float z);
float PF_StrLenOf(const char* text);
float PF_TextToFloatOf(const char* text);
void PF_TextToVectorOf(const char* text, PR_Word* result);
int32_t PF_SubstringOf(const char* text, float start, float length);
int32_t PF_StrCatOf(const char* const* texts, int32_t count);    // PF_REFUSED: a text too long
int32_t PF_NextEntityOf(int32_t entity);                          // PF_REFUSED: a number below -1
int32_t PF_EntityToTextOf(int32_t entity);
int32_t PF_SpawnOf();                                             // PF_REFUSED: the pool full
int32_t PF_FindOf(int32_t entity, int32_t field, const char* text);  // PF_REFUSED: a bad field, a number below -1

// output, conversion and control
void PF_Unimplemented();
void PF_Break();
void PF_Print();
void PF_FloatToText();
void PF_VectorToText();
void PF_TraceOn();
void PF_TraceOff();
// math
void PF_Random();
void PF_Round();
void PF_Floor();
void PF_Ceil();
void PF_Fabs();
void PF_Sin();
void PF_Cos();
void PF_Sqrt();
void PF_RandomVector();
void PF_Min();
void PF_Max();
void PF_Bound();
void PF_Pow();
// strings
void PF_HeapString();
void PF_FreeString();
void PF_StrLen();
void PF_StrCat();
void PF_Substring();
void PF_TextToFloat();
void PF_TextToVector();
// files, input, system
void PF_ReadWord();
void PF_GetEnv();
void PF_System();
void PF_FileOpen();
void PF_FileClose();
void PF_FileReadLine();
void PF_FileWrite();
// entities and errors
void PF_Error();
void PF_EntityError();
void PF_Spawn();
void PF_Remove();
void PF_Find();
void PF_PrintAllEntities();
void PF_PrintEntity();
void PF_NextEntity();
void PF_EntityToText();
void PF_CopyEntity();

// Hands the shared result buffers to the string table, which names them
// by their fixed references; once at start-up, before any builtin runs.
void PF_InitBuiltins();
// Returns the builtins to their state at process start: empty shared
// buffers, no cut join, no byte held back by a file read, the random
// sequence from its start (fuzz and test builds, between two programs).
void PF_ResetBuiltins();
// Forgets the bytes that file reads hold back for their next call and closes
// the files the program opened (those above the standard three).
void PF_ResetFileReads();
// The bytes held back, by descriptor (a saved state of the run), and
// their return.
std::vector<std::pair<int, unsigned char>> PF_HeldBytes();
void PF_SetHeldBytes(const std::vector<std::pair<int, unsigned char>>& held);
