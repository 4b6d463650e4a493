// exec/pr_exec.cpp: the statement loop (not built yet).
#include <cstdarg>
#include <cstdio>

#include "exec/exec.h"
#include "host/host.h"

FunctionRecord* current_function;
int32_t current_statement;
int32_t call_depth;
CallFrame call_stack[MAX_CALL_DEPTH];
int32_t locals_used;
PR_Word locals_stack[LOCALS_STACK_WORDS];
int trace_enabled;
int32_t builtin_argc;

void PR_ExecuteProgram(int32_t) { FatalError("PR_ExecuteProgram: the statement loop is not built yet"); }
int32_t PR_PushCall(FunctionRecord*) { return 0; }
int32_t PR_PopCall() { return 0; }
void PR_RuntimeError(const char* format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    printf("%s\n", message);
    FatalError("Program error");
}
void PR_PrintCallStack() {}
void PR_ResetExecution() {}
