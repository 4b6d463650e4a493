// fuzz/fuzz_jit.cpp: differential fuzz target for the compiled loops and functions. Each input
// becomes a program of loops (mostly instructions the compiler takes, some
// calls of builtins and returns, branches back and forth) in main and in a
// function that main and itself call, run by the interpreter alone, with
// every loop and function compiled at once, and watched by a hook, where
// the loop calls every builtin itself instead of by its direct entry; the
// global store, the pool, the output, the status and the profile must agree.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "entity/edict.h"
#include "exec/exec.h"
#include "exec/pr_jit.h"
#include "fuzz/fuzz_common.h"
#include "progs/progs.h"
#include "support/progwriter.h"

namespace {

constexpr int STORE_WORDS = 128;    // operands are taken modulo this
constexpr int VALUE_WORDS = 64;     // words 42..63 hold the fixed values
constexpr int FIELD_WORDS = 6;      // records of 28 bytes
constexpr int EDICT_BYTES = FIELD_WORDS * 4 + 4;
constexpr int MAX_STATEMENTS = 512;

// The ops an input's byte picks: those the compiler takes, many times over,
// then a call of a builtin (a loop's code calls most of those below by their
// direct entries itself, the rest leave it) and a return, which leaves it.
constexpr uint16_t ops[] = {
    OP_MUL_F,   OP_MUL_V,     OP_MUL_FV,    OP_MUL_VF,    OP_DIV,        OP_ADD_F,     OP_ADD_V,     OP_SUB_F,
    OP_SUB_V,   OP_EQ_F,      OP_EQ_V,      OP_EQ_E,      OP_EQ_FNC,     OP_NE_F,      OP_NE_V,      OP_NE_E,
    OP_NE_FNC,  OP_LE,        OP_GE,        OP_LT,        OP_GT,         OP_INDIRECT_F, OP_INDIRECT_V, OP_INDIRECT_ENT,
    OP_ADDRESS, OP_STORE_F,   OP_STORE_V,   OP_STORE_ENT, OP_STOREP_F,   OP_STOREP_V,  OP_STOREP_ENT, OP_NOT_F,
    OP_NOT_V,   OP_NOT_ENT,   OP_NOT_FNC,   OP_IF,        OP_IFNOT,      OP_GOTO,      OP_AND,       OP_OR,
    OP_BITAND,  OP_BITOR,     OP_IF,        OP_IFNOT,     OP_ADD_F,      OP_LT,        OP_CALL1,     OP_RETURN,
    OP_CALL2,   OP_CALL3,
};
constexpr int OP_CHOICES = sizeof ops / sizeof ops[0];

const uint8_t* input_data;
size_t input_size;

// The program for the current input: main over the first half of the
// statements, a function of two parameters (a float and a vector) over the
// second, each closed by a RETURN, and sixteen builtins (most with a direct
// entry) and that function to call.
std::vector<uint8_t> BuildProgram() {
    ProgramWriter w;
    w.globals.assign(STORE_WORDS, PR_Word{});
    w.entity_field_words = FIELD_WORDS;
    size_t count = input_size / 8;
    if (count > MAX_STATEMENTS) count = MAX_STATEMENTS;
    if (count == 0) count = 1;
    const int32_t first = 1;
    const size_t main_count = count / 2;
    const int32_t total = first + static_cast<int32_t>(count) + 2;
    w.statements.clear();
    w.statements.push_back({OP_DONE, 0, 0, 0});
    const int32_t main = w.Function("main", 100, 8);
    const int32_t builtins[] = {w.Builtin("ftos", 9),       w.Builtin("random", 2),     w.Builtin("spawn", 5),
                                w.Builtin("print", 8),      w.Builtin("floor", 16),     w.Builtin("min", 25),
                                w.Builtin("bound", 27),     w.Builtin("pow", 28),       w.Builtin("vtos", 10),
                                w.Builtin("strlen", 35),    w.Builtin("strcat", 36),    w.Builtin("substring", 37),
                                w.Builtin("stof", 38),      w.Builtin("stov", 39),      w.Builtin("nextent", 19),
                                w.Builtin("find", 7)};
    constexpr int BUILTINS = sizeof builtins / sizeof builtins[0];

    const float floats[] = {0.0f, 1.0f, -1.0f, 0.5f, 3.0f, 100.0f, 1e30f, -3e38f, NAN, INFINITY, -0.0f, 16777216.0f, 1e-40f};
    const int32_t ints[] = {0, EDICT_BYTES, 2 * EDICT_BYTES, 255 * EDICT_BYTES, 256 * EDICT_BYTES - 4, EDICT_BYTES + 4,
                            -EDICT_BYTES, 1, 2, FIELD_WORDS - 1, FIELD_WORDS, -1, 0x7FFFFFFF};
    int word = GLOBAL_SYSTEM_WORDS;
    for (float f : floats) w.globals[word++] = PR_Word{.f = f};
    for (int32_t i : ints) w.globals[word++] = PR_Word{.i = i};
    const int builtin_words = word;
    for (int32_t b : builtins) w.globals[word++] = PR_Word{.i = b};
    const int helper_word = word++;
    while (word < VALUE_WORDS) w.globals[word++] = PR_Word{.f = static_cast<float>(word)};

    for (size_t k = 0; k < count; k++) {
        if (k == main_count) {
            w.statements.push_back({OP_RETURN, 0, 0, 0});
            w.globals[helper_word] = PR_Word{.i = w.Function("helper", 90, 10, {1, 3})};
        }
        Statement raw{};
        if (k * 8 + 8 <= input_size) memcpy(&raw, input_data + k * 8, 8);
        const uint16_t op = ops[raw.op % OP_CHOICES];
        const int32_t s = static_cast<int32_t>(w.statements.size());
        uint16_t operand[3] = {raw.a, raw.b, raw.c};
        for (int r = 0; r < 3; r++) {
            switch (pr_opcode_info[op].role[r]) {
            case ROLE_W:
                operand[r] = static_cast<uint16_t>(operand[r] % STORE_WORDS);
                break;
            case ROLE_V:
                operand[r] = static_cast<uint16_t>(operand[r] % (STORE_WORDS - 2));
                break;
            case ROLE_J: {
                // Anywhere in the table, so that loops form.
                const int32_t target = static_cast<int32_t>(operand[r] % total);
                operand[r] = static_cast<uint16_t>(static_cast<int16_t>(target - s));
                break;
            }
            case ROLE_N:
                break;
            }
        }
        // The calls go to the builtins above and the helper.
        if (op >= OP_CALL1 && op <= OP_CALL3)
            operand[0] = static_cast<uint16_t>(builtin_words + raw.a % (BUILTINS + 1));
        // Half the IFs and IFNOTs right behind a compare test its truth, as
        // a compiler writes them.
        const Statement& before = w.statements.back();
        if ((op == OP_IF || op == OP_IFNOT) && (raw.c & 1) && k > 0 && pr_opcode_info[before.op].role[2] == ROLE_W &&
            (before.op == OP_EQ_F || before.op == OP_NE_F || before.op == OP_LE || before.op == OP_GE ||
             before.op == OP_LT || before.op == OP_GT))
            operand[0] = before.c;
        w.statements.push_back({op, operand[0], operand[1], operand[2]});
    }
    w.statements.push_back({OP_RETURN, 0, 0, 0});
    w.Main(main);
    return w.Build();
}

// Everything a run leaves that the comparison reads.
struct Outcome {
    bool finished;                 // returned, not through the fatal path
    std::vector<uint32_t> store;   // every word of the global store
    std::vector<uint8_t> pool;     // the entity pool
    std::vector<int32_t> profile;  // each function's count
    int32_t statement;             // the statement a report shows
    std::string output;            // all it printed
    int32_t runs;                  // entries into compiled code (not compared)
};

// How the run at hand goes.
enum RunKind { INTERPRETED, COMPILED, WATCHED };
RunKind run_kind;

void WatchNothing(const PR_HookInfo&) {}

void RunInput() {
    std::vector<uint8_t> image = BuildProgram();
    FUZZ_LoadImage(image.data(), image.size());
    ED_CreatePool();
    pr_jit.enabled = run_kind == COMPILED;
    pr_jit.threshold = 1;
    pr_jit.three_operand = (input_size & 2) != 0;  // both forms of the float instructions, input by input
    // The runaway limit falls at another statement for each input's length.
    PR_SetLimits({RUNAWAY_LIMIT - static_cast<int32_t>(input_size % 509), MAX_CALL_DEPTH, LOCALS_STACK_WORDS});
    if (run_kind == WATCHED) PR_AddHook(WatchNothing, PR_HOOK_CALL);
    PR_ExecuteProgram(progs.globals[GLOBAL_MAIN_FUNCTION].i);
}

// Runs the current input the way [kind] says, its output into the memory
// file behind standard output.
Outcome RunOnce(RunKind kind) {
    run_kind = kind;
    fflush(stdout);
    if (ftruncate(1, 0) != 0 || lseek(1, 0, SEEK_SET) != 0) abort();
    Outcome o;
    o.finished = FUZZ_Run(RunInput);
    PR_RemoveHook(WatchNothing);
    fflush(stdout);
    if (progs.header) {
        // Copied out by value: the records are packed, so no reference binds to their fields.
        o.store.resize(static_cast<size_t>(progs.header->global_count));
        memcpy(o.store.data(), progs.globals, o.store.size() * sizeof(uint32_t));
        for (int32_t f = 0; f < progs.header->function_count; f++) {
            const int32_t count = progs.functions[f].profile_count;
            o.profile.push_back(count);
        }
    }
    if (edict_pool) o.pool.assign(edict_pool, edict_pool + progs.edict_area_bytes);
    o.statement = PR_CurrentStatement();
    o.runs = pr_jit.runs;
    const off_t size = lseek(1, 0, SEEK_END);
    o.output.resize(static_cast<size_t>(size));
    if (size > 0 && pread(1, o.output.data(), static_cast<size_t>(size), 0) != size) abort();
    FUZZ_Reset();
    return o;
}

// True when the stores [a] and [b] hold the same words; with [nan_payloads],
// two NaNs count as the same. The payload of an operation on two NaNs is
// that of the operand the compiler put first, and the watched instance of
// the loop is compiled apart from the one that runs unwatched.
bool SameStore(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, bool nan_payloads) {
    if (a.size() != b.size()) return false;
    auto nan = [](uint32_t w) { return (w & 0x7F800000u) == 0x7F800000u && (w & 0x007FFFFFu) != 0; };
    for (size_t i = 0; i < a.size(); i++)
        if (a[i] != b[i] && !(nan_payloads && nan(a[i]) && nan(b[i]))) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FUZZ_Init();
    // Standard output into a memory file, read back after each run.
    const int fd = memfd_create("fuzz_jit output", 0);
    if (fd < 0 || dup2(fd, 1) < 0) abort();
    close(fd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    input_data = data;
    input_size = size;
    const Outcome interpreted = RunOnce(INTERPRETED);
    auto compare = [&](const Outcome& other, const char* who, bool nan_payloads) {
        auto differs = [who](const char* what) {
            fprintf(stderr, "fuzz_jit: %s and the interpreter differ in %s\n", who, what);
            abort();
        };
        if (other.finished != interpreted.finished) differs("the status");
        if (!SameStore(other.store, interpreted.store, nan_payloads)) differs("the global store");
        if (other.pool != interpreted.pool) differs("the pool");
        if (other.profile != interpreted.profile) differs("the profile");
        if (other.statement != interpreted.statement) differs("the statement shown");
        if (other.output != interpreted.output) differs("the output");
    };
    compare(RunOnce(COMPILED), "compiled code", false);
    compare(RunOnce(WATCHED), "the watched run (every builtin called itself)", true);
    return 0;
}
