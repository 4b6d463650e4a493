// builtins/pf_file.cpp: the file, input and system builtins (not built yet).
#include "builtins/builtins.h"

void PF_ReadWord() { PF_Unimplemented(); }
void PF_GetEnv() { PF_Unimplemented(); }
void PF_System() { PF_Unimplemented(); }
void PF_FileOpen() { PF_Unimplemented(); }
void PF_FileClose() { PF_Unimplemented(); }
void PF_FileReadLine() { PF_Unimplemented(); }
void PF_FileWrite() { PF_Unimplemented(); }
