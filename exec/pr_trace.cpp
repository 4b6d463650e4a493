// exec/pr_trace.cpp: statement trace lines with their operand texts, and the
// profile report of the functions charged the most statements.
#include <cstdio>
#include <cstring>

#include "entity/edict.h"
#include "exec/exec.h"

namespace {

constexpr int OPERAND_TEXT_SIZE = 128;
constexpr int OPERAND_COLUMNS = 20;  // operand texts are widened to this, then one blank
constexpr int PROFILE_LINES = 10;    // the report lists at most this many functions

// Widens the text in [buffer] to OPERAND_COLUMNS with blanks and ends it
// with one more blank. A text is cut at OPERAND_TEXT_SIZE - 2 characters when
// it is formatted, so the closing blank always fits.
const char* CloseOperandText(char* buffer) {
    size_t len = strlen(buffer);
    while (len < OPERAND_COLUMNS) buffer[len++] = ' ';
    buffer[len++] = ' ';
    buffer[len] = '\0';
    return buffer;
}

}  // namespace

// The operand text of global word [index] with its definition's name and
// value: "index(name)value", or "index(?]" when no global is defined there.
const char* PR_GlobalText(int32_t index) {
    static char buffer[OPERAND_TEXT_SIZE];
    const Definition* d = PR_GlobalAtOffset(index);
    if (!d)
        snprintf(buffer, sizeof buffer - 1, "%i(?]", index);
    else
        snprintf(buffer, sizeof buffer - 1, "%i(%s)%s", index, progs.strings + d->name,
                 PR_ValueText(d->type, progs.globals + index));
    return CloseOperandText(buffer);
}

// The operand text of global word [index] with its definition's name only.
const char* PR_GlobalNameText(int32_t index) {
    static char buffer[OPERAND_TEXT_SIZE];
    const Definition* d = PR_GlobalAtOffset(index);
    if (!d)
        snprintf(buffer, sizeof buffer - 1, "%i(?]", index);
    else
        snprintf(buffer, sizeof buffer - 1, "%i(%s)", index, progs.strings + d->name);
    return CloseOperandText(buffer);
}

// Prints [st] as one line: the op's name in 11 columns, then the operands,
// read ones with their values and written ones by name.
void PR_TraceStatement(const Statement* st) {
    unsigned op = st->op;
    if (op < OP_COUNT) {
        const char* name = pr_opcode_info[op].printed;
        printf("%s ", name);
        for (size_t i = strlen(name); i < 10; i++) putchar(' ');
    }
    if (op == OP_IF || op == OP_IFNOT) {
        printf("%sbranch %i", PR_GlobalText(st->a), static_cast<int16_t>(st->b));
    } else if (op == OP_GOTO) {
        printf("branch %i", static_cast<int16_t>(st->a));
    } else if (op < OP_COUNT && (pr_opcode_info[op].flags & OPF_WRITES_B)) {
        printf("%s", PR_GlobalText(st->a));
        printf("%s", PR_GlobalNameText(st->b));
    } else {
        if (st->a) printf("%s", PR_GlobalText(st->a));
        if (st->b) printf("%s", PR_GlobalText(st->b));
        if (st->c) printf("%s", PR_GlobalNameText(st->c));
    }
    if (pr_hooks.trace_place) pr_hooks.trace_place(st);
    printf("\n");
}

void PR_ProfileReport() { PR_ProfileReportTo(stdout); }

// Lists on [out] the functions with the highest counts, at most
// PROFILE_LINES of them, highest first and the lowest number first among
// equals; clears every count above 0, listed or not.
void PR_ProfileReportTo(FILE* out) {
    FunctionRecord* functions = progs.functions;
    int32_t count = progs.header->function_count;
    for (int printed = 0; printed < PROFILE_LINES; printed++) {
        FunctionRecord* best = nullptr;
        for (int32_t i = 0; i < count; i++)
            if (functions[i].profile_count > 0 && (!best || functions[i].profile_count > best->profile_count))
                best = &functions[i];
        if (!best) return;
        fprintf(out, "%7i %s\n", best->profile_count, progs.strings + best->name);
        best->profile_count = 0;
    }
    // The functions past the tenth are not listed but cleared all the same:
    // one pass does what searching them out one by one would.
    for (int32_t i = 0; i < count; i++)
        if (functions[i].profile_count > 0) functions[i].profile_count = 0;
}
