// builtins/pf_console.cpp: the output, conversion and control builtins (0, 1,
// 8, 9, 10, 12, 13) and PF_JoinArgs, which joins text arguments.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "builtins/builtins.h"
#include "exec/exec.h"
#include "progs/pr_strings.h"

bool join_text_truncated;

// Joins the texts of parameters [start] to builtin_argc - 1 into
// join_text_buffer. The joined text is cut at 255 characters; then
// join_text_truncated is set, so that builtins acting on the text can refuse
// it. Every argument is checked, also those that no longer fit.
const char* PF_JoinArgs(int32_t start) {
    size_t used = 0;
    join_text_buffer[0] = '\0';
    join_text_truncated = false;
    for (int32_t i = start < 0 ? 0 : start; i < builtin_argc; i++) {
        const char* text = PF_ParmText(i);
        size_t len = strlen(text);
        size_t room = JOIN_TEXT_SIZE - 1 - used;
        if (len > room) {
            len = room;
            join_text_truncated = true;
        }
        memcpy(join_text_buffer + used, text, len);
        used += len;
        join_text_buffer[used] = '\0';
    }
    return join_text_buffer;
}

// The joined texts from parameter [start] on, for a builtin that acts on
// them: a text cut at the join buffer would name something else, so one
// that does not fit is refused with [refusal], a format taking the capacity.
const char* PF_JoinArgsWhole(int32_t start, const char* refusal) {
    const char* text = PF_JoinArgs(start);
    if (join_text_truncated) PR_RuntimeError(refusal, JOIN_TEXT_SIZE - 1);
    return text;
}

// Builtin 0: fills slot 0 of the table; no call can reach it.
void PF_Unimplemented() { PR_RuntimeError("unimplemented builtin"); }

// Builtin 1: prints a fixed line and goes on; under a debugger, stops there.
void PF_Break() {
    if (pr_hooks.break_builtin) {  // a debugger stops the program here
        pr_hooks.break_builtin();
        return;
    }
    printf("break statement\n");
}

// Builtin 8: prints its text arguments one after another, no newline added.
// The output is that of the joined text, but never cut: every argument is
// checked first, then each is printed in full.
void PF_Print() {
    for (int32_t i = 0; i < builtin_argc; i++) PF_ParmText(i);
    for (int32_t i = 0; i < builtin_argc; i++) printf("%s", PF_ParmText(i));
}

// Builtin 9: the float argument in the form "%g", in temp_text_buffer.
// Whole numbers below 10^6 in magnitude, the common case, are written digit
// by digit: "%g" gives them as plain digits, negative zero as "-0".
int32_t PF_FloatToTextOf(float v) {
    if (v > -1000000.0f && v < 1000000.0f) {
        const int32_t whole = static_cast<int32_t>(v);
        if (static_cast<float>(whole) == v) {
            char digits[8];
            int count = 0;
            uint32_t rest = whole < 0 ? 0u - static_cast<uint32_t>(whole) : static_cast<uint32_t>(whole);
            do {
                digits[count++] = static_cast<char>('0' + rest % 10);
                rest /= 10;
            } while (rest);
            char* out = temp_text_buffer;
            if (std::signbit(v)) *out++ = '-';
            while (count) *out++ = digits[--count];
            *out = '\0';
            return REF_TEMP_TEXT;
        }
    }
    snprintf(temp_text_buffer, TEMP_TEXT_SIZE, "%g", static_cast<double>(v));
    return REF_TEMP_TEXT;
}
void PF_FloatToText() { PF_Return()->i = PF_FloatToTextOf(PF_ParmFloat(0)); }

// Builtin 10: the vector argument in the form "'%5.1f %5.1f %5.1f'", in
// temp_text_buffer. Only components near the largest float make the text
// longer than the buffer's 127 characters; it is then cut there.
int32_t PF_VectorToTextOf(float x, float y, float z) {
    snprintf(temp_text_buffer, TEMP_TEXT_SIZE, "'%5.1f %5.1f %5.1f'", static_cast<double>(x), static_cast<double>(y),
             static_cast<double>(z));
    return REF_TEMP_TEXT;
}
void PF_VectorToText() {
    const PR_Word* v = PF_Parm(0);
    PF_Return()->i = PF_VectorToTextOf(v[0].f, v[1].f, v[2].f);
}

// Builtin 12: prints every statement from the next one on.
void PF_TraceOn() { trace_enabled = 1; }

// Builtin 13: stops printing statements.
void PF_TraceOff() { trace_enabled = 0; }
