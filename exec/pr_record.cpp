// exec/pr_record.cpp: saved states of the machine (pr_record.h): the stores in
// shared pages, the call state, the texts and the builtins' own bytes.
#include "exec/pr_record.h"

#include <cstring>

#include "builtins/builtins.h"
#include "entity/edict.h"
#include "exec/pr_outside.h"
#include "exec/pr_state.h"
#include "host/host.h"

size_t pr_saved_page_bytes;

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
    PR_SaveRuntimeTexts(&state->texts, previous ? &previous->texts : nullptr);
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
    PR_RestoreRuntimeTexts(state.texts);
    PF_SetHeldBytes(state.held);
    pr_outside_log.next = state.outside;
}

size_t PR_SavedStateOwnBytes(const PR_SavedState& state) {
    size_t pages = state.globals.pages.size() + state.pool.pages.size() + state.locals.pages.size() +
                   state.buffers.pages.size();
    return sizeof state + pages * sizeof(std::shared_ptr<const PR_Page>) + state.frames.size() * sizeof(CallFrame) +
           state.texts.live.size() * sizeof(PR_SavedText) + state.held.size() * sizeof(state.held[0]);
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
    PR_SaveRuntimeTexts(&texts, &state.texts);
    if (texts.count != state.texts.count || texts.live.size() != state.texts.live.size()) return false;
    for (size_t i = 0; i < texts.live.size(); i++)
        if (texts.live[i].number != state.texts.live[i].number || texts.live[i].kind != state.texts.live[i].kind ||
            (texts.live[i].copy && *texts.live[i].copy != *state.texts.live[i].copy))
            return false;
    return PF_HeldBytes() == state.held;
}
