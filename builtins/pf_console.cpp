// builtins/pf_console.cpp: output, conversion and control builtins (not built yet).
#include "builtins/builtins.h"
#include "exec/exec.h"

void PF_Unimplemented() { PR_RuntimeError("unimplemented builtin"); }
void PF_Break() { PF_Unimplemented(); }
void PF_Print() { PF_Unimplemented(); }
void PF_FloatToText() { PF_Unimplemented(); }
void PF_VectorToText() { PF_Unimplemented(); }
void PF_TraceOn() { PF_Unimplemented(); }
void PF_TraceOff() { PF_Unimplemented(); }
const char* PF_JoinArgs(int32_t) { return join_text_buffer; }
