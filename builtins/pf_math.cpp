// builtins/pf_math.cpp: the math and vector builtins (not built yet).
#include "builtins/builtins.h"

void PF_Random() { PF_Unimplemented(); }
void PF_Round() { PF_Unimplemented(); }
void PF_Floor() { PF_Unimplemented(); }
void PF_Ceil() { PF_Unimplemented(); }
void PF_Fabs() { PF_Unimplemented(); }
void PF_Sin() { PF_Unimplemented(); }
void PF_Cos() { PF_Unimplemented(); }
void PF_Sqrt() { PF_Unimplemented(); }
void PF_RandomVector() { PF_Unimplemented(); }
void PF_Min() { PF_Unimplemented(); }
void PF_Max() { PF_Unimplemented(); }
void PF_Bound() { PF_Unimplemented(); }
void PF_Pow() { PF_Unimplemented(); }
