// progs/pr_strings.cpp: the table of run-time texts behind string references
// from PR_RUNTIME_REF_BASE on; the model itself is described in pr_strings.h.
#include "progs/pr_strings.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "host/host.h"

namespace {

struct RuntimeText {
    const char* text;  // null once the text has died
    PR_TextKind kind;
};

// Run-time text number k has reference PR_RUNTIME_REF_BASE + k. The table
// is never destroyed: heap texts stay live, and reachable, until the
// process has ended. The builtins' fixed buffers name no text until they
// are handed over (PR_SetFixedText).
std::vector<RuntimeText>& Table() {
    // The order of these entries must follow the REF_ enum, since an entry's index is its
    // reference minus PR_RUNTIME_REF_BASE.
    static std::vector<RuntimeText>* table = new std::vector<RuntimeText>{
        {argument_text, TEXT_FIXED},
        {nullptr, TEXT_FIXED},  // REF_TEMP_TEXT
        {nullptr, TEXT_FIXED},  // REF_CONCAT_TEXT
        {nullptr, TEXT_FIXED},  // REF_INPUT_WORD
    };
    return *table;
}

// Keyed by the pointer, not the characters: equal texts at two addresses get two references.
std::unordered_map<const char*, int32_t>& EnvironmentRefs() {
    static std::unordered_map<const char*, int32_t> refs;
    return refs;
}

// The result points into the vector, so it holds only until the table next grows or is resized.
// Reference 0x40000002 gives k = 2, the REF_CONCAT_TEXT entry.
const RuntimeText* Find(int32_t ref) {
    if (ref < PR_RUNTIME_REF_BASE) return nullptr;
    size_t k = static_cast<size_t>(ref - PR_RUNTIME_REF_BASE);
    std::vector<RuntimeText>& table = Table();
    return k < table.size() ? &table[k] : nullptr;
}

size_t heap_text_bytes;  // bytes of the live TEXT_HEAP texts

}  // namespace

void PR_SetFixedText(int32_t ref, const char* buffer) {
    // REF_ARGUMENT_TEXT is refused too, because the table names its buffer from the start.
    if (ref <= REF_ARGUMENT_TEXT || ref >= REF_FIXED_END) FatalError("PR_SetFixedText: %d is no fixed buffer", ref);
    Table()[static_cast<size_t>(ref - PR_RUNTIME_REF_BASE)].text = buffer;
}

size_t PR_HeapTextBytes() { return heap_text_bytes; }

const char* PR_RuntimeText(int32_t ref) {
    const RuntimeText* t = Find(ref);
    return t ? t->text : nullptr;
}

PR_TextKind PR_StringKind(int32_t ref) {
    // The cast turns a negative reference into a huge number, so it fails here and then in Find,
    // giving TEXT_NONE.
    if (static_cast<uint32_t>(ref) < progs.string_region_size) return TEXT_FILE;
    const RuntimeText* t = Find(ref);
    // A fixed entry whose buffer has not been handed over also counts as TEXT_NONE, whatever its
    // stored kind.
    return t && t->text ? t->kind : TEXT_NONE;
}

int32_t PR_NewRuntimeText(const char* text, PR_TextKind kind) {
    std::vector<RuntimeText>& table = Table();
    // Keeps the sum returned below within int32_t.
    if (table.size() >= static_cast<size_t>(INT32_MAX - PR_RUNTIME_REF_BASE))
        FatalError("PR_NewRuntimeText: too many run-time texts");
    table.push_back({text, kind});
    // The text "abc" adds 4 bytes, its terminator included.
    if (kind == TEXT_HEAP) heap_text_bytes += strlen(text) + 1;
    return PR_RUNTIME_REF_BASE + static_cast<int32_t>(table.size() - 1);
}

int32_t PR_EnvironmentTextRef(const char* value) {
    auto& refs = EnvironmentRefs();
    auto it = refs.find(value);
    if (it != refs.end()) return it->second;
    int32_t ref = PR_NewRuntimeText(value, TEXT_ENVIRONMENT);
    refs.emplace(value, ref);
    return ref;
}

char* PR_ReleaseHeapText(int32_t ref) {
    const RuntimeText* found = Find(ref);
    if (!found || found->kind != TEXT_HEAP || !found->text) return nullptr;
    RuntimeText& t = Table()[static_cast<size_t>(ref - PR_RUNTIME_REF_BASE)];
    char* block = const_cast<char*>(t.text);
    // Measured again from the text itself, so its length must still be what it was when
    // registered, or the total drifts.
    heap_text_bytes -= strlen(block) + 1;
    // The dead entry stays in the table, which keeps its number from being given to a later text.
    t.text = nullptr;
    t.kind = TEXT_NONE;
    return block;
}

void PR_ResetRuntimeTexts() {
    std::vector<RuntimeText>& table = Table();
    for (size_t k = REF_FIXED_END - PR_RUNTIME_REF_BASE; k < table.size(); k++)
        if ((table[k].kind == TEXT_HEAP || table[k].kind == TEXT_COPIED) && table[k].text)
            free(const_cast<char*>(table[k].text));
    table.resize(REF_FIXED_END - PR_RUNTIME_REF_BASE);
    heap_text_bytes = 0;
    // Old entries would otherwise hand out numbers that the shortened table no longer holds or has
    // given to other texts.
    EnvironmentRefs().clear();
}

size_t PR_RuntimeTextCount() { return Table().size(); }

void PR_SetRuntimeTextCount(size_t count) {
    // A count below the four fixed entries is ignored, so those always remain.
    if (count >= REF_FIXED_END - PR_RUNTIME_REF_BASE) Table().resize(count, RuntimeText{nullptr, TEXT_NONE});
}

void PR_PutRuntimeText(int32_t ref, const char* text, PR_TextKind kind) {
    const size_t k = static_cast<size_t>(ref - PR_RUNTIME_REF_BASE);
    if (ref < REF_FIXED_END || k >= Table().size()) FatalError("PR_PutRuntimeText: %d is no run-time text", ref);
    // The old entry is overwritten without being freed or subtracted from the total, so the number
    // should be a dead one.
    Table()[k] = {text, kind};
    if (kind == TEXT_HEAP) heap_text_bytes += strlen(text) + 1;
    if (kind == TEXT_ENVIRONMENT) EnvironmentRefs().emplace(text, ref);
}
