// builtins/pf_string.cpp: the string builtins (not built yet).
#include "builtins/builtins.h"

void PF_HeapString() { PF_Unimplemented(); }
void PF_FreeString() { PF_Unimplemented(); }
void PF_StrLen() { PF_Unimplemented(); }
void PF_StrCat() { PF_Unimplemented(); }
void PF_Substring() { PF_Unimplemented(); }
void PF_TextToFloat() { PF_Unimplemented(); }
void PF_TextToVector() { PF_Unimplemented(); }
