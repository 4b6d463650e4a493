// progs/progs.h: the loaded program image, its loader and the lookups of
// definitions by name and by offset.
#pragma once

#include <cstdint>

#include "host/host.h"
#include "progs/pr_format.h"
#include "progs/progdefs.h"

// Words that the global store holds behind its last word. Three-word
// operands may begin at one of the last two words (compilers copy one-word
// values with the vector store), so a value shown from the store may end
// there; they lie in the file or in the load slack (host/host.h).
constexpr int32_t GLOBAL_SPARE_WORDS = 2;

// What a CALL of a function does, by its descriptor's kind: a jump on the
// kind replaces the tests of the function record. One X(name, argument) a
// kind: kind CALL_name, whose CALL the statement loop takes at its label
// call_name (exec/pr_exec.cpp). The enum, the loop's jump table and its
// switch twin expand this one list; the loop writes the first five entries
// and the builtin signatures' kinds as they are and expands the compiled
// kinds' from their argument.
//
// A compiled function whose parameters have one of the shapes below gets
// the kind CALL_<shape>_<class>, argument (shape, class): its entry moves
// each parameter by a fixed run of copies, and saves the frame by one fixed
// copy of the frame class's size (8, 12, 16, 32 or 64 words) or, for a
// longer frame, by a loop of 8-word copies. Shapes: W0 to W8, that many
// one-word parameters; V, VW, WV, ... one to three parameters, V a vector
// (3 words), W one word. Every other compiled function takes CALL_GENERAL.
#define PR_CALL_KINDS(X)                                                                          \
    X(UNDESCRIBED, ()) /* not yet filled from the record: the loader's mark, 0 */                 \
    X(NO_FUNCTION, ()) /* function 0 */                                                           \
    X(BAD_BUILTIN, ()) /* a builtin number past the builtin table */                              \
    X(BUILTIN, ())                                                                                \
    PR_BUILTIN_SIGNATURES(PR_SIGNATURE_KIND, X)                                                   \
    X(GENERAL, ()) /* compiled, parameters of another shape; the compiled kinds follow */         \
    PR_PARAMETER_SHAPES(PR_FRAME_CLASSES, X)
// Each parameter shape, S(X, shape, its words in order).
#define PR_PARAMETER_SHAPES(S, X)                                                                 \
    S(X, W0, ()) S(X, W1, (1)) S(X, W2, (1, 1)) S(X, W3, (1, 1, 1)) S(X, W4, (1, 1, 1, 1))           \
    S(X, W5, (1, 1, 1, 1, 1)) S(X, W6, (1, 1, 1, 1, 1, 1)) S(X, W7, (1, 1, 1, 1, 1, 1, 1))           \
    S(X, W8, (1, 1, 1, 1, 1, 1, 1, 1)) S(X, V, (3)) S(X, VW, (3, 1)) S(X, WV, (1, 3)) S(X, VV, (3, 3)) \
    S(X, VWW, (3, 1, 1)) S(X, WVW, (1, 3, 1)) S(X, WWV, (1, 1, 3)) S(X, VVW, (3, 3, 1))              \
    S(X, VWV, (3, 1, 3)) S(X, WVV, (1, 3, 3)) S(X, VVV, (3, 3, 3))
// The six kinds of one shape, one a frame class: at most 8, 12, 16, 32 or 64 words, or longer.
#define PR_FRAME_CLASSES(X, shape, words)                                                         \
    X(shape##_8, (shape, 8)) X(shape##_12, (shape, 12)) X(shape##_16, (shape, 16))                 \
    X(shape##_32, (shape, 32)) X(shape##_64, (shape, 64)) X(shape##_LONG, (shape, LONG))
// The signatures of the builtins that have a direct entry besides their
// general one (builtins/builtins.h: the argument kinds, then the result; F
// a float, V a vector, T a text, E an entity, N no argument, FLOATS and
// TEXTS as many as the CALL passes). A builtin of signature S gets the kind
// CALL_BUILTIN_S, whose entry reads the arguments from their parameter
// words and calls the direct entry without writing the call state.
#define PR_BUILTIN_SIGNATURES(S, X)                                                               \
    S(X, F_F) S(X, FF_F) S(X, FFF_F) S(X, FLOATS_F) S(X, F_T) S(X, V_T) S(X, T_F) S(X, T_V)          \
    S(X, TFF_T) S(X, TEXTS_T) S(X, E_E) S(X, E_T) S(X, N_E) S(X, EET_E)
#define PR_SIGNATURE_KIND(X, name) X(BUILTIN_##name, ())
#define PR_SIGNATURE_ENUM(X, name) PR_SIGNATURE_##name,
enum PR_BuiltinSignature : uint8_t { PR_SIGNATURE_NONE, PR_BUILTIN_SIGNATURES(PR_SIGNATURE_ENUM, 0) PR_SIGNATURE_COUNT };
#undef PR_SIGNATURE_ENUM
#define PR_CALL_KIND_ENUM(name, argument) CALL_##name,
enum PR_CallKind : uint8_t { PR_CALL_KINDS(PR_CALL_KIND_ENUM) CALL_KIND_COUNT };
#undef PR_CALL_KIND_ENUM
static_assert(CALL_UNDESCRIBED == 0 && CALL_KIND_COUNT <= 256, "PR_CALL_KINDS: the kinds' order and number");
static_assert(static_cast<int>(CALL_BUILTIN) + static_cast<int>(PR_SIGNATURE_COUNT) == static_cast<int>(CALL_GENERAL), "PR_CALL_KINDS: a builtin kind per signature, in order");
constexpr int32_t PR_FRAME_CLASS_COUNT = 6;  // the kinds of each shape: CALL_<shape>_8 + class

// Words that the locals stack holds behind its last word: the largest fixed
// copy of a frame class writes up to this many past a frame's saved words.
constexpr int32_t PR_FRAME_COPY_SPARE_WORDS = 64;

// How a return restores a compiled function's frame of n words, one X(name)
// a class: class RESTORE_name, restored at the loop's restore_name.
#define PR_RESTORE_CLASSES(X)                                      \
    X(NONE)              /* n = 0 */                              \
    X(ONE)               /* n = 1 */                              \
    X(TWO_TO_THREE)      /* two overlapping two-word copies */    \
    X(FOUR_TO_EIGHT)     /* two overlapping four-word copies */   \
    X(9_TO_12)           /* 8 words, then 4 at the end */         \
    X(13_TO_16)          /* two overlapping 8-word copies */      \
    X(17_TO_32)          /* two overlapping 16-word copies */     \
    X(33_TO_64)          /* two overlapping 32-word copies */     \
    X(LONG)              /* n > 64 */
#define PR_RESTORE_CLASS_ENUM(name) RESTORE_##name,
enum PR_RestoreClass : uint8_t { PR_RESTORE_CLASSES(PR_RESTORE_CLASS_ENUM) RESTORE_CLASS_COUNT };
#undef PR_RESTORE_CLASS_ENUM

// The loader's digest of one function record for the engine's CALL.
struct PR_CallDescriptor {
    uint8_t kind;             // PR_CallKind
    uint8_t restore;          // PR_RestoreClass of the frame (compiled kinds)
    uint16_t builtin;         // builtin number (CALL_BUILTIN and its signatures' kinds)
    int32_t frame_bytes;      // 4 * the record's frame_words (compiled kinds)
    PR_Word* frame;           // the frame's first word in the global store (compiled kinds)
    const Statement* entry;   // the first statement (compiled kinds)
    FunctionRecord* record;   // the record itself
    // The statement loop's own, in its instance that jumps by label
    // addresses: the address of the kind's entry and of the restore
    // class's restore (PR_LabelDescriptor), so that a CALL and a RETURN
    // jump through the descriptor they hold already.
    const void* entry_label;
    const void* restore_label;
    union {
        void (*direct)();     // a builtin's direct entry (CALL_BUILTIN_<signature>), of that signature's type
        const void* jit_code;  // a compiled function's machine code once compiled (exec/pr_jit.h), or null
    };
    // The compiler of hot code's own, for compiled functions: the calls
    // left before the function is looked at again, and whether it was refused.
    uint32_t jit_heat;
    uint8_t jit_refused;
    uint8_t padding[3];  // 64 bytes: a function's descriptor is one shift of its number away
};
static_assert(sizeof(PR_CallDescriptor) == 64);

// The live program: the file buffer and views of its sections.
struct ProgramImage {
    uint8_t* buffer;                 // the whole file, then LOAD_SLACK_BYTES zero bytes
    uint32_t file_size;              // bytes of the file itself
    ProgsHeader* header;             // the header, read in place
    Statement* statements;           // statement table
    Definition* pr_globaldefs;       // global definitions
    Definition* pr_fielddefs;        // field definitions
    FunctionRecord* functions;       // function table
    char* strings;                   // string block
    PR_Word* globals;                // the global store, used in place
    int32_t edict_size;              // bytes of one entity record
    int32_t edict_area_bytes;        // bytes of the whole entity pool
    uint32_t string_region_size;     // string references below this name texts of the file
    bool last_statement_falls_through;  // the engine guards the table's end (and tests each op: set for kept unknown ones)
    PR_CallDescriptor* calls;        // per function: its call descriptor, owned by the image, filled at its first use
    void** handlers;                 // per statement: the loop's handler, owned by the image, made at the loop's first run
};
extern ProgramImage progs;

// What the loader lets through for progstool; progsvm keeps every field
// zero and loads as its document says.
struct PR_LoadOptions {
    bool any_check_value;       // a file of another system-variable check value loads (progstool stamp)
    bool keep_unknown_opcodes;  // a statement of an unknown opcode loads, its operands unchecked; the
                                // loop reports it if it is reached ("Bad opcode N")
    // When set, a statement of an unknown opcode is refused only once every
    // other check has passed, through this call with its index and opcode,
    // which ends the process; the tables it may read are checked by then.
    // (Should it return, the loader refuses the file as it does without it.)
    void (*refuse_unknown_opcode)(int32_t s, uint16_t op);
};
extern PR_LoadOptions pr_load_options;

// Loads and checks the program file at [path]; returns only on success.
void PR_LoadProgs(const char* path);

// Checks the file image in [buffer] ([size] bytes of file, then
// LOAD_SLACK_BYTES zero bytes) and makes it the live program; the image
// keeps the buffer. Returns only on success.
void PR_LoadProgsFromBuffer(uint8_t* buffer, uint32_t size);

// Frees the live program's buffer (one from malloc, as LoadWholeFile and
// the test and fuzz loaders make) and call descriptors and empties the
// image: the state of process start (fuzz and test builds, between two programs).
void PR_ResetProgram();

// Lookups over the loaded tables; null when nothing matches.
Definition* PR_GlobalAtOffset(int32_t offset);
Definition* PR_FieldAtOffset(int32_t offset);
Definition* PR_FieldByName(const char* name);
Definition* PR_GlobalByName(const char* name);
FunctionRecord* PR_FunctionByName(const char* name);

// Index of [f] in the function table.
inline int32_t PR_FunctionIndex(const FunctionRecord* f) {
    return static_cast<int32_t>(f - progs.functions);
}
