// fuzz/fuzz_lines.cpp: fuzz target for line tables. The first byte picks how
// the rest is read: as a table checked against the counts in its own header
// (so the counts agree and the reader goes on to the lines), as a table
// checked against the fixed program, or as the line words of a table that
// matches the fixed program; a table that is used then names the place of
// every statement.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_common.h"
#include "fuzz/fuzz_program.h"
#include "progs/pr_lines.h"
#include "progs/progs.h"

namespace {

std::vector<uint8_t> program;
const uint8_t* input_data;
size_t input_size;

int32_t WordAt(const uint8_t* bytes, size_t size, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4 && at + i < size; i++) v |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    return static_cast<int32_t>(v);
}

void ReadTable() {
    FUZZ_LoadImage(program.data(), program.size());
    const LineCounts fixed = PR_LineCountsOf(progs.header);
    const uint8_t mode = input_data[0] % 3;
    // A copy of exactly the table's size, so that any read past it is caught.
    std::vector<uint8_t> table(input_data + 1, input_data + input_size);
    std::vector<int32_t> lines;
    std::string why;
    if (mode == 0) {
        LineCounts own = {WordAt(table.data(), table.size(), 8), WordAt(table.data(), table.size(), 12),
                          WordAt(table.data(), table.size(), 16), WordAt(table.data(), table.size(), 20)};
        PR_ParseLines(table.data(), table.size(), own, &lines, &why);
        return;
    }
    if (mode == 2) {
        std::vector<int32_t> words(static_cast<size_t>(fixed.statement_count), 0);
        for (size_t s = 0; s < words.size() && 4 * s < table.size(); s++)
            words[s] = WordAt(table.data(), table.size(), 4 * s);
        table = PR_BuildLines(fixed, words);
    }
    if (!PR_ParseLines(table.data(), table.size(), fixed, &lines, &why)) return;
    PR_UseLines(lines);
    for (int32_t s = -1; s <= fixed.statement_count; s++) {
        const char* place = PR_StatementPlace(s);
        if (strlen(place) > 511) abort();
        PR_StatementFile(s);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FUZZ_Init();
    program = FUZZ_EntityTextProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    input_data = data;
    input_size = size;
    FUZZ_Run(ReadTable);
    PR_ResetLines();
    FUZZ_Reset();
    return 0;
}
