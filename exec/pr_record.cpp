// exec/pr_record.cpp: saved states of the machine (pr_record.h): the stores in
// shared pages, the call state, the texts and the builtins' own bytes.
#include "exec/pr_record.h"

#include <cstdlib>
#include <cstring>

#include "builtins/builtins.h"
#include "entity/edict.h"
#include "exec/pr_outside.h"
#include "exec/pr_state.h"
#include "host/host.h"

size_t pr_saved_page_bytes;
size_t pr_saved_text_bytes;

struct PR_Page {
    uint8_t bytes[PR_PAGE_BYTES];
    size_t size;
    PR_Page() { pr_saved_page_bytes += sizeof(PR_Page); }
    ~PR_Page() { pr_saved_page_bytes -= sizeof(PR_Page); }
};

namespace {

// Copies the [size] bytes at [from] into [copy], page by page; a page of
// [previous] at the same place with the same bytes is shared.
void SavePaged(PR_PagedCopy* copy, const void* from, size_t size, const PR_PagedCopy* previous) {
    const uint8_t* bytes = static_cast<const uint8_t*>(from);
    copy->size = size;
    copy->pages.clear();
    for (size_t at = 0, k = 0; at < size; at += PR_PAGE_BYTES, k++) {
        const size_t n = size - at < PR_PAGE_BYTES ? size - at : PR_PAGE_BYTES;
        if (previous && k < previous->pages.size()) {
            const std::shared_ptr<const PR_Page>& old = previous->pages[k];
            if (old->size == n && memcmp(old->bytes, bytes + at, n) == 0) {
                copy->pages.push_back(old);
                continue;
            }
        }
        auto page = std::make_shared<PR_Page>();
        page->size = n;
        memcpy(page->bytes, bytes + at, n);
        copy->pages.push_back(std::move(page));
    }
}

// Writes [copy] back to [to], which holds copy.size bytes.
void RestorePaged(const PR_PagedCopy& copy, void* to) {
    uint8_t* bytes = static_cast<uint8_t*>(to);
    size_t at = 0;
    for (const std::shared_ptr<const PR_Page>& page : copy.pages) {
        memcpy(bytes + at, page->bytes, page->size);
        at += page->size;
    }
}

// True when the [size] bytes at [at] are those of [copy].
bool SamePaged(const PR_PagedCopy& copy, const void* at, size_t size) {
    if (copy.size != size) return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(at);
    size_t offset = 0;
    for (const std::shared_ptr<const PR_Page>& page : copy.pages) {
        if (memcmp(bytes + offset, page->bytes, page->size) != 0) return false;
        offset += page->size;
    }
    return true;
}

// The shared text buffers and the argument text, one after another.
constexpr size_t BUFFER_BYTES = JOIN_TEXT_SIZE + TEMP_TEXT_SIZE + CONCAT_TEXT_SIZE + INPUT_WORD_SIZE + ARGUMENT_TEXT_SIZE;
struct Buffer {
    char* at;
    size_t size;
};
constexpr int BUFFER_COUNT = 5;
const Buffer* Buffers() {
    static const Buffer buffers[BUFFER_COUNT] = {
        {join_text_buffer, JOIN_TEXT_SIZE},       {temp_text_buffer, TEMP_TEXT_SIZE},
        {concat_text_buffer, CONCAT_TEXT_SIZE},   {input_word_buffer, INPUT_WORD_SIZE},
        {argument_text, ARGUMENT_TEXT_SIZE},
    };
    return buffers;
}
void GatherBuffers(uint8_t* to) {
    for (int i = 0; i < BUFFER_COUNT; i++) {
        memcpy(to, Buffers()[i].at, Buffers()[i].size);
        to += Buffers()[i].size;
    }
}

// A saved copy of [text], counted in pr_saved_text_bytes while it lives.
std::shared_ptr<const std::string> SavedCopy(const char* text) {
    std::string* copy = new std::string(text);
    pr_saved_text_bytes += copy->size() + 1;
    return std::shared_ptr<const std::string>(copy, [](const std::string* c) {
        pr_saved_text_bytes -= c->size() + 1;
        delete c;
    });
}

// Fills [saved] with the run-time texts now; a copy that [previous] holds
// for the same number is shared.
void SaveTexts(PR_SavedTexts* saved, const PR_SavedTexts* previous) {
    const size_t count = PR_RuntimeTextCount();
    saved->count = count;
    saved->live.clear();
    size_t p = 0;  // the next text of [previous] to compare with, both in number order
    for (size_t k = REF_FIXED_END - PR_RUNTIME_REF_BASE; k < count; k++) {
        const int32_t ref = PR_RUNTIME_REF_BASE + static_cast<int32_t>(k);
        const PR_TextKind kind = PR_StringKind(ref);
        if (kind == TEXT_NONE) continue;
        const char* text = PR_RuntimeText(ref);
        PR_SavedText saved_text{ref, kind, nullptr, nullptr};
        if (kind == TEXT_ENVIRONMENT) {
            saved_text.environment = text;
        } else {
            while (previous && p < previous->live.size() && previous->live[p].number < ref) p++;
            if (previous && p < previous->live.size() && previous->live[p].number == ref && previous->live[p].copy)
                saved_text.copy = previous->live[p].copy;
            else
                saved_text.copy = SavedCopy(text);
        }
        saved->live.push_back(saved_text);
    }
}

// Puts the texts of [saved] back: the copies live now are freed, those of
// the state made afresh under their own numbers.
void RestoreTexts(const PR_SavedTexts& saved) {
    PR_ResetRuntimeTexts();
    PR_SetRuntimeTextCount(saved.count);
    for (const PR_SavedText& text : saved.live) {
        if (text.kind == TEXT_ENVIRONMENT) {
            PR_PutRuntimeText(text.number, text.environment, text.kind);
            continue;
        }
        char* copy = static_cast<char*>(malloc(text.copy->size() + 1));
        if (!copy) FatalError("PR_RestoreState: out of memory for a text of %zu bytes", text.copy->size() + 1);
        memcpy(copy, text.copy->c_str(), text.copy->size() + 1);
        PR_PutRuntimeText(text.number, copy, text.kind);
    }
}

// The frames a state keeps: those in use and the latest one removed.
int32_t KeptFrames() { return call_depth < pr_limits.call_depth ? call_depth + 1 : call_depth; }

size_t GlobalBytes() { return static_cast<size_t>(progs.header->global_count) * sizeof(PR_Word); }

}  // namespace

void PR_SaveState(PR_SavedState* state, const PR_RunPoint& point, const PR_SavedState* previous) {
    const int32_t depth = PR_CallDepth();  // writes what the latest builtin call left
    state->point = point;
    SavePaged(&state->globals, progs.globals, GlobalBytes(), previous ? &previous->globals : nullptr);
    SavePaged(&state->pool, edict_pool, static_cast<size_t>(progs.edict_area_bytes), previous ? &previous->pool : nullptr);
    SavePaged(&state->locals, locals_stack, static_cast<size_t>(locals_used) * sizeof(PR_Word),
              previous ? &previous->locals : nullptr);
    state->frames.assign(call_stack, call_stack + KeptFrames());
    state->function = current_function;
    state->depth = depth;
    state->locals_used = locals_used;
    state->statement = current_statement;
    state->argc = builtin_argc;
    state->entities = num_edicts;
    uint8_t buffers[BUFFER_BYTES];
    GatherBuffers(buffers);
    SavePaged(&state->buffers, buffers, BUFFER_BYTES, previous ? &previous->buffers : nullptr);
    state->join_truncated = join_text_truncated;
    SaveTexts(&state->texts, previous ? &previous->texts : nullptr);
    state->held = PF_HeldBytes();
    state->outside = PR_OutsidePosition();
}

void PR_RestoreState(const PR_SavedState& state) {
    PR_CallDepth();  // nothing of the latest builtin call is left to be written over the state
    RestorePaged(state.globals, progs.globals);
    RestorePaged(state.pool, edict_pool);
    RestorePaged(state.locals, locals_stack);
    memcpy(call_stack, state.frames.data(), state.frames.size() * sizeof(CallFrame));
    current_function = state.function;
    call_depth = state.depth;
    locals_used = state.locals_used;
    current_statement = state.statement;
    builtin_argc = state.argc;
    num_edicts = state.entities;
    uint8_t buffers[BUFFER_BYTES];
    RestorePaged(state.buffers, buffers);
    const uint8_t* from = buffers;
    for (int i = 0; i < BUFFER_COUNT; i++) {
        memcpy(Buffers()[i].at, from, Buffers()[i].size);
        from += Buffers()[i].size;
    }
    join_text_truncated = state.join_truncated;
    RestoreTexts(state.texts);
    PF_SetHeldBytes(state.held);
    PR_OutsideLogOf().next = state.outside;
}

size_t PR_SavedStateOwnBytes(const PR_SavedState& state) {
    size_t pages = state.globals.pages.size() + state.pool.pages.size() + state.locals.pages.size() +
                   state.buffers.pages.size();
    // A round figure for the record itself, so that the figure does not move
    // with the layout of its fields.
    constexpr size_t STATE_BYTES = 512;
    return STATE_BYTES + pages * 16 + state.frames.size() * sizeof(CallFrame) + state.texts.live.size() * 32 +
           state.held.size() * 8;
}

bool PR_StateMatches(const PR_SavedState& state) {
    const int32_t depth = PR_CallDepth();
    if (depth != state.depth || current_function != state.function || locals_used != state.locals_used ||
        num_edicts != state.entities || join_text_truncated != state.join_truncated)
        return false;
    if (!SamePaged(state.globals, progs.globals, GlobalBytes()) ||
        !SamePaged(state.pool, edict_pool, static_cast<size_t>(progs.edict_area_bytes)) ||
        !SamePaged(state.locals, locals_stack, static_cast<size_t>(locals_used) * sizeof(PR_Word)))
        return false;
    if (memcmp(call_stack, state.frames.data(), static_cast<size_t>(depth) * sizeof(CallFrame)) != 0) return false;
    uint8_t buffers[BUFFER_BYTES];
    GatherBuffers(buffers);
    if (!SamePaged(state.buffers, buffers, BUFFER_BYTES)) return false;
    PR_SavedTexts texts;
    SaveTexts(&texts, &state.texts);
    if (texts.count != state.texts.count || texts.live.size() != state.texts.live.size()) return false;
    for (size_t i = 0; i < texts.live.size(); i++)
        if (texts.live[i].number != state.texts.live[i].number || texts.live[i].kind != state.texts.live[i].kind ||
            (texts.live[i].copy && *texts.live[i].copy != *state.texts.live[i].copy))
            return false;
    return PF_HeldBytes() == state.held;
}
