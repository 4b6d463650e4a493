// builtins/pf_entity.cpp: the entity and error builtins: spawning, removing,
// searching, walking, copying, naming and printing records, and error reports.
#include <cstdio>
#include <cstring>

#include "builtins/builtins.h"
#include "entity/edict.h"
#include "exec/exec.h"
#include "host/host.h"
#include "progs/pr_strings.h"

namespace {

// True when [ref] is the reference of a record of the pool: not negative,
// inside the pool and a whole number of records from its start.
bool IsRecordRef(int32_t ref) {
    return ref >= 0 && ref < progs.edict_area_bytes && ref % progs.edict_size == 0;
}

// The record that [ref] references; [who] refuses a reference that
// addresses no record.
Edict* CheckedEdict(int32_t ref, const char* who) {
    if (!IsRecordRef(ref)) PR_RuntimeError("%s: bad entity reference %d", who, ref);
    return ED_RefToEdict(ref);
}

// Name of the compiled function that made the builtin call.
const char* CallerName() {
    if (!current_function) return "<NO FUNCTION>";
    const char* name = PR_StringText(current_function->name);
    return name ? name : "";
}

// The report of PF_Error and PF_EntityError: the [kind] line with the
// caller's name, the texts of all arguments one after another (in full,
// like print: they are only printed), then the current entity's dump. A
// current entity word that addresses no record is shown instead of a dump;
// [release] then has nothing to release. Ends the process.
[[noreturn]] void ErrorReport(const char* kind, const char* who, bool release) {
    for (int32_t i = 0; i < builtin_argc; i++) PF_ParmText(i);
    if (host_report_hook) host_report_hook();
    printf("======%s ERROR in %s:\n", kind, CallerName());
    for (int32_t i = 0; i < builtin_argc; i++) printf("%s", PF_ParmText(i));
    printf("\n");
    int32_t ref = progs.globals[GLOBAL_CURRENT_ENTITY].i;
    if (IsRecordRef(ref)) {
        Edict* e = ED_RefToEdict(ref);
        ED_PrintEntity(e);
        if (release) ED_Release(e);
    } else {
        printf("%s: bad current entity reference %d\n", who, ref);
    }
    FatalError("Program error");
}

// The reference of the first record in use after record [start] whose
// string field [field] (inside the record) holds exactly [search], or 0.
// Below -1, [start] refuses the first record looked at.
int32_t FindAfter(int32_t start, int32_t field, const char* search) {
    for (int32_t n = start + 1; n < num_edicts; n++) {
        Edict* e = EDICT_NUM(n);
        if (e->free) continue;
        const char* text = PR_StringText(ED_Fields(e)[field].i);
        if (text && strcmp(text, search) == 0) return ED_NumberToRef(n);
    }
    return 0;
}

// The reference of the first record in use after record [n], or 0 after
// the last. Below -1, [n] refuses the first record looked at.
int32_t NextAfter(int32_t n) {
    for (;;) {
        n++;
        if (n >= num_edicts) return 0;
        if (!EDICT_NUM(n)->free) return ED_NumberToRef(n);
    }
}

}  // namespace

// PF_Error (3): reports the joined texts and the current entity, then ends.
void PF_Error() { ErrorReport("SERVER", "PF_Error", false); }

// PF_EntityError (4): as PF_Error, and releases the current entity.
void PF_EntityError() { ErrorReport("OBJECT", "PF_EntityError", true); }

// PF_Spawn (5): a new record, cleared and in use.
int32_t PF_SpawnOf() {
    Edict* e = ED_TryAlloc();
    return e ? ED_EdictToRef(e) : PF_REFUSED;
}
void PF_Spawn() { PF_Return()->i = ED_EdictToRef(ED_Alloc()); }

// PF_Remove (6): releases the record of parameter 0; its fields stay. The
// world may be released, and a free record stays free.
void PF_Remove() { ED_Release(CheckedEdict(PF_ParmInt(0), "PF_Remove")); }

// PF_Find (7): the first record in use after the entity of parameter 0 whose
// string field of parameter 1 holds exactly the text of parameter 2, or the
// world (0). Records whose field designates no text are skipped.
void PF_Find() {
    int32_t start = ED_RefToNumber(PF_ParmInt(0));
    int32_t field = PF_ParmInt(1);
    const char* search = PR_StringText(PF_ParmInt(2));
    if (!search) PR_RuntimeError("PF_Find: bad search string");
    if (field < 0 || field >= progs.header->entity_field_words) PR_RuntimeError("PF_Find: bad field %d", field);
    PF_Return()->i = FindAfter(start, field, search);
}
int32_t PF_FindOf(int32_t entity, int32_t field, const char* search) {
    const int32_t start = ED_RefToNumber(entity);
    if (field < 0 || field >= progs.header->entity_field_words || start < -1) return PF_REFUSED;
    return FindAfter(start, field, search);
}

// PF_PrintAllEntities (11): the count line and every record below num_edicts.
void PF_PrintAllEntities() { ED_PrintAllEntities(); }

// PF_PrintEntity (14): the dump of the record whose number parameter 0 gives.
void PF_PrintEntity() { ED_PrintEntityNumber(ED_RefToNumber(PF_ParmInt(0))); }

// PF_NextEntity (19): the next record in use after the entity of parameter
// 0, or the world (0) after the last.
void PF_NextEntity() { PF_Return()->i = NextAfter(ED_RefToNumber(PF_ParmInt(0))); }
int32_t PF_NextEntityOf(int32_t entity) {
    const int32_t n = ED_RefToNumber(entity);
    return n < -1 ? PF_REFUSED : NextAfter(n);
}

// PF_EntityToText (23): "entity N" for the entity of parameter 0, in
// temp_text_buffer.
int32_t PF_EntityToTextOf(int32_t entity) {
    snprintf(temp_text_buffer, TEMP_TEXT_SIZE, "entity %i", ED_RefToNumber(entity));
    return REF_TEMP_TEXT;
}
void PF_EntityToText() { PF_Return()->i = PF_EntityToTextOf(PF_ParmInt(0)); }

// PF_CopyEntity (29): copies the whole record of parameter 0, free flag
// included, onto the record of parameter 1.
void PF_CopyEntity() {
    Edict* from = CheckedEdict(PF_ParmInt(0), "PF_CopyEntity");
    Edict* to = CheckedEdict(PF_ParmInt(1), "PF_CopyEntity");
    memmove(to, from, static_cast<size_t>(progs.edict_size));
    ED_NoteFlagWrite(ED_RefToNumber(PF_ParmInt(1)));
}
