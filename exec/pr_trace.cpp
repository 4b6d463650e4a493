// exec/pr_trace.cpp: statement trace lines and the profile report (not built yet).
#include "exec/exec.h"

void PR_TraceStatement(const Statement*) {}
const char* PR_GlobalText(int32_t) { return ""; }
const char* PR_GlobalNameText(int32_t) { return ""; }
void PR_ProfileReport() {}
