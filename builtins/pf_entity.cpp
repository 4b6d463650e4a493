// builtins/pf_entity.cpp: the entity and error builtins (not built yet).
#include "builtins/builtins.h"

void PF_Error() { PF_Unimplemented(); }
void PF_EntityError() { PF_Unimplemented(); }
void PF_Spawn() { PF_Unimplemented(); }
void PF_Remove() { PF_Unimplemented(); }
void PF_Find() { PF_Unimplemented(); }
void PF_PrintAllEntities() { PF_Unimplemented(); }
void PF_PrintEntity() { PF_Unimplemented(); }
void PF_NextEntity() { PF_Unimplemented(); }
void PF_EntityToText() { PF_Unimplemented(); }
void PF_CopyEntity() { PF_Unimplemented(); }
