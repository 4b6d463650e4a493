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
    static std::vector<RuntimeText>* table = new std::vector<RuntimeText>{
        {argument_text, TEXT_FIXED},
        {nullptr, TEXT_FIXED},  // REF_TEMP_TEXT
        {nullptr, TEXT_FIXED},  // REF_CONCAT_TEXT
        {nullptr, TEXT_FIXED},  // REF_INPUT_WORD
    };
    return *table;
}

std::unordered_map<const char*, int32_t>& EnvironmentRefs() {
    static std::unordered_map<const char*, int32_t> refs;
    return refs;
}

const RuntimeText* Find(int32_t ref) {
    if (ref < PR_RUNTIME_REF_BASE) return nullptr;
    size_t k = static_cast<size_t>(ref - PR_RUNTIME_REF_BASE);
    std::vector<RuntimeText>& table = Table();
    return k < table.size() ? &table[k] : nullptr;
}

size_t heap_text_bytes;  // bytes of the live TEXT_HEAP texts

}  // namespace

void PR_SetFixedText(int32_t ref, const char* buffer) {
    if (ref <= REF_ARGUMENT_TEXT || ref >= REF_FIXED_END) FatalError("PR_SetFixedText: %d is no fixed buffer", ref);
    Table()[static_cast<size_t>(ref - PR_RUNTIME_REF_BASE)].text = buffer;
}

size_t PR_HeapTextBytes() { return heap_text_bytes; }

const char* PR_RuntimeText(int32_t ref) {
    const RuntimeText* t = Find(ref);
    return t ? t->text : nullptr;
}

PR_TextKind PR_StringKind(int32_t ref) {
    if (static_cast<uint32_t>(ref) < progs.string_region_size) return TEXT_FILE;
    const RuntimeText* t = Find(ref);
    return t && t->text ? t->kind : TEXT_NONE;
}

int32_t PR_NewRuntimeText(const char* text, PR_TextKind kind) {
    std::vector<RuntimeText>& table = Table();
    if (table.size() >= static_cast<size_t>(INT32_MAX - PR_RUNTIME_REF_BASE))
        FatalError("PR_NewRuntimeText: too many run-time texts");
    table.push_back({text, kind});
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
    heap_text_bytes -= strlen(block) + 1;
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
    EnvironmentRefs().clear();
}

size_t pr_saved_text_bytes;

namespace {
// A saved copy of [text], counted in pr_saved_text_bytes while it lives.
std::shared_ptr<const std::string> SavedCopy(const char* text) {
    std::string* copy = new std::string(text);
    pr_saved_text_bytes += copy->size() + 1;
    return std::shared_ptr<const std::string>(copy, [](const std::string* c) {
        pr_saved_text_bytes -= c->size() + 1;
        delete c;
    });
}
}  // namespace

void PR_SaveRuntimeTexts(PR_SavedTexts* saved, const PR_SavedTexts* previous) {
    const std::vector<RuntimeText>& table = Table();
    saved->count = table.size();
    saved->live.clear();
    size_t p = 0;  // the next text of [previous] to compare with, both in number order
    for (size_t k = REF_FIXED_END - PR_RUNTIME_REF_BASE; k < table.size(); k++) {
        const RuntimeText& t = table[k];
        if (!t.text) continue;
        PR_SavedText text{static_cast<int32_t>(k), t.kind, nullptr, nullptr};
        if (t.kind == TEXT_ENVIRONMENT) {
            text.environment = t.text;
        } else {
            while (previous && p < previous->live.size() && previous->live[p].number < text.number) p++;
            if (previous && p < previous->live.size() && previous->live[p].number == text.number &&
                previous->live[p].copy) {
                text.copy = previous->live[p].copy;
            } else {
                text.copy = SavedCopy(t.text);
            }
        }
        saved->live.push_back(text);
    }
}

void PR_RestoreRuntimeTexts(const PR_SavedTexts& saved) {
    PR_ResetRuntimeTexts();
    std::vector<RuntimeText>& table = Table();
    table.resize(saved.count, RuntimeText{nullptr, TEXT_NONE});
    for (const PR_SavedText& text : saved.live) {
        RuntimeText& t = table[static_cast<size_t>(text.number)];
        t.kind = text.kind;
        if (text.kind == TEXT_ENVIRONMENT) {
            t.text = text.environment;
            EnvironmentRefs().emplace(text.environment, PR_RUNTIME_REF_BASE + text.number);
            continue;
        }
        char* copy = static_cast<char*>(malloc(text.copy->size() + 1));
        if (!copy) FatalError("PR_RestoreRuntimeTexts: out of memory for a text of %zu bytes", text.copy->size() + 1);
        memcpy(copy, text.copy->c_str(), text.copy->size() + 1);
        t.text = copy;
        if (text.kind == TEXT_HEAP) heap_text_bytes += text.copy->size() + 1;
    }
}
