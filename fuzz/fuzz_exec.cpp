// fuzz/fuzz_exec.cpp: fuzz target for the statement loop and the builtins.
// Each input is a run of statements that this target turns into a program
// the loader accepts (every operand inside the store, every branch inside
// the table) over a fixed store of interesting values, functions and
// builtins, so that mutations reach the run-time checks instead of the
// loader's refusals; fuzz_progs covers those.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "entity/edict.h"
#include "exec/exec.h"
#include "fuzz/fuzz_common.h"
#include "progs/pr_strings.h"
#include "progs/progs.h"
#include "support/progwriter.h"

namespace {

constexpr int STORE_WORDS = 256;    // operands are taken modulo this
constexpr int VALUE_WORDS = 128;    // words 42..127 hold the fixed values
constexpr int FIELD_WORDS = 12;     // records of 52 bytes
constexpr int EDICT_BYTES = FIELD_WORDS * 4 + 4;
constexpr int HELPERS = 6;          // compiled functions besides main
constexpr int MAX_STATEMENTS = 4096;

const uint8_t* input_data;
size_t input_size;

// The program for the statements of the current input.
std::vector<uint8_t> BuildProgram() {
    ProgramWriter w;
    w.globals.assign(STORE_WORDS, PR_Word{});
    w.entity_field_words = FIELD_WORDS;
    const uint16_t field_types[FIELD_WORDS] = {TYPE_STRING, TYPE_FLOAT,  TYPE_VECTOR,   0, 0, TYPE_ENTITY,
                                               TYPE_FIELD,  TYPE_FUNCTION, TYPE_POINTER, 9, TYPE_VOID, TYPE_STRING};
    const char* const field_names[FIELD_WORDS] = {"classname", "health", "origin", "origin_y", "origin_z", "owner",
                                                  "goal",      "think",  "ptr",    "odd",      "a_b",      "message"};
    for (uint16_t f = 0; f < FIELD_WORDS; f++)
        w.FieldDef(f == 3 || f == 4 ? uint16_t{TYPE_FLOAT} : field_types[f], f, field_names[f]);

    // Statement count: whole 8-byte records of the input, at least one.
    size_t count = input_size / 8;
    if (count > MAX_STATEMENTS) count = MAX_STATEMENTS;
    if (count == 0) count = 1;
    const int32_t first = 1;  // statement 0 is DONE, as compilers write it
    const int32_t total = first + static_cast<int32_t>(count) + 1;  // and a closing RETURN

    // Functions: main over the whole run, helpers entering it at spread
    // points with frames and parameters of several shapes, then builtins.
    std::vector<FunctionRecord> functions(1);
    auto compiled = [&](const char* name, int32_t entry, int32_t frame_start, int32_t frame_words,
                        std::vector<uint8_t> params) {
        FunctionRecord f{};
        f.entry_statement = entry;
        f.frame_start = frame_start;
        f.frame_words = frame_words;
        f.name = w.String(name);
        f.source_file = w.String("fuzz.pr");
        f.param_count = static_cast<int32_t>(params.size());
        for (size_t i = 0; i < params.size(); i++) f.param_words[i] = params[i];
        functions.push_back(f);
    };
    compiled("main", first, 128, 16, {});
    const std::vector<uint8_t> shapes[HELPERS] = {{3, 1}, {1, 1, 1}, {}, {3, 3, 3, 1, 1, 1, 1, 1},
                                                  {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}};
    for (int h = 0; h < HELPERS; h++)
        compiled("helper", first + static_cast<int32_t>(count * (h + 1) / (HELPERS + 1)), 144 + 16 * h, 16, shapes[h]);
    for (int n = 1; n < 44; n++) {
        FunctionRecord f{};
        f.entry_statement = -n;
        f.name = w.String("builtin");
        f.source_file = w.String("builtins.pr");
        f.param_count = -1;
        functions.push_back(f);
    }
    w.functions = functions;
    const int32_t function_count = static_cast<int32_t>(functions.size());

    // Values: floats of every kind, references of every kind, in and out of range.
    const float floats[] = {0.0f, 1.0f, -1.0f, 0.5f, 2.5f, 100.0f, 1e30f, -3e38f, NAN, INFINITY, -0.0f, 16777216.0f};
    const int32_t ints[] = {0,
                            EDICT_BYTES,
                            2 * EDICT_BYTES,
                            255 * EDICT_BYTES,
                            256 * EDICT_BYTES - 4,
                            EDICT_BYTES + 4,
                            -EDICT_BYTES,
                            1,
                            2,
                            FIELD_WORDS - 1,
                            FIELD_WORDS,
                            -1,
                            function_count,
                            REF_TEMP_TEXT,
                            REF_CONCAT_TEXT,
                            REF_INPUT_WORD,
                            REF_ARGUMENT_TEXT,
                            REF_FIXED_END,
                            REF_FIXED_END + 1,
                            0x7FFFFFFF,
                            static_cast<int32_t>(0x80000000u)};
    const char* const texts[] = {"hello", "", "%s%n%d", "1 2 3", "'4 5 6'", "classname", "health",
                                 "a text of some length that is longer than the shared buffer of one hundred and "
                                 "twenty-seven characters, so that every builtin that copies it has to cut or "
                                 "refuse it, and the trace has to cut it too"};
    // Only the first value of each type gets a definition: traces show
    // values of every type, and their lookups stay short.
    int word = GLOBAL_SYSTEM_WORDS;
    uint32_t defined_types = 0;
    auto put = [&](PR_Word v, uint16_t type) {
        if (word >= VALUE_WORDS) return;
        w.globals[word] = v;
        if (!(defined_types & (1u << type))) w.GlobalDef(type, static_cast<uint16_t>(word), "v");
        defined_types |= 1u << type;
        word++;
    };
    for (float f : floats) put(PR_Word{.f = f}, TYPE_FLOAT);
    for (int32_t i : ints) put(PR_Word{.i = i}, TYPE_ENTITY);
    for (int32_t i : ints) put(PR_Word{.i = i}, TYPE_FIELD);
    for (const char* t : texts) put(PR_Word{.i = w.String(t)}, TYPE_STRING);
    for (int32_t f = 1; f < function_count; f++) put(PR_Word{.i = f}, TYPE_FUNCTION);
    put(PR_Word{.i = 7}, TYPE_POINTER);
    put(PR_Word{.i = 3}, 9);
    w.GlobalDef(TYPE_VECTOR, 120, "vec");

    // The statements: opcode modulo the table, operands modulo the store,
    // branch offsets turned into targets inside the table.
    w.statements.clear();
    w.statements.push_back({OP_DONE, 0, 0, 0});
    for (size_t k = 0; k < count; k++) {
        Statement raw{};
        size_t at = k * 8;
        if (at + 8 <= input_size) memcpy(&raw, input_data + at, 8);
        const uint16_t op = static_cast<uint16_t>(raw.op % OP_COUNT);
        const int32_t s = first + static_cast<int32_t>(k);
        uint16_t operand[3] = {raw.a, raw.b, raw.c};
        for (int r = 0; r < 3; r++) {
            switch (pr_opcode_info[op].role[r]) {
            case ROLE_W:
            case ROLE_V:
                operand[r] = static_cast<uint16_t>(operand[r] % STORE_WORDS);
                break;
            case ROLE_J: {
                // Most branches go forward, so that most inputs end before
                // the runaway limit; one in four may go anywhere.
                const bool anywhere = (operand[r] & 0xC000) == 0xC000;
                int32_t target = anywhere ? static_cast<int32_t>(operand[r] % total)
                                          : s + static_cast<int32_t>(operand[r] % (total - s));
                operand[r] = static_cast<uint16_t>(static_cast<int16_t>(target - s));
                break;
            }
            case ROLE_N:
                break;
            }
        }
        w.statements.push_back({op, operand[0], operand[1], operand[2]});
    }
    w.statements.push_back({OP_RETURN, 0, 0, 0});
    w.Main(1);
    return w.Build();
}

void RunInput() {
    std::vector<uint8_t> image = BuildProgram();
    FUZZ_LoadImage(image.data(), image.size());
    ED_CreatePool();
    progs.globals[GLOBAL_ARGUMENT_TEXT].i = REF_ARGUMENT_TEXT;
    PR_ExecuteProgram(progs.globals[GLOBAL_MAIN_FUNCTION].i);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FUZZ_Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    input_data = data;
    input_size = size;
    FUZZ_Run(RunInput);
    FUZZ_Reset();
    return 0;
}
