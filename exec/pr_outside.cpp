// exec/pr_outside.cpp: the log of what came into a recorded run from outside;
// the builtins that reach outside write and read it (pr_outside.h).
#include "exec/pr_outside.h"

#include <cstddef>

#include "host/host.h"

// Appends outside input to a numbered log, or hands it back in order during a replay, ending the
// process when number or kind disagrees. Dropping old entries moves indexes but not numbers.
// PR_RestoreState sets where reading resumes.
PR_OutsideMode pr_outside_mode = OUTSIDE_DIRECT;
PR_OutsideLog& PR_OutsideLogOf() {
    static PR_OutsideLog* log = new PR_OutsideLog;
    return *log;
}

namespace {
// Bytes one entry costs besides its text.
constexpr size_t ENTRY_BYTES = sizeof(PR_OutsideEntry);
}  // namespace

size_t PR_OutsidePosition() {
    const PR_OutsideLog& log = PR_OutsideLogOf();
    // With base 5, first 2 and 6 slots, the next logged number is 9.
    return pr_outside_mode == OUTSIDE_REPLAYED ? log.next : log.base + (log.entries.size() - log.first);
}

void PR_LogOutside(PR_OutsideKind kind, int64_t value, const char* bytes, size_t size) {
    PR_OutsideLog& log = PR_OutsideLogOf();
    log.entries.push_back({value, std::string(bytes, size), kind});
    // Must mirror the subtraction in PR_DropOutsideBefore, or the total drifts.
    log.bytes += ENTRY_BYTES + (size > 15 ? size + 1 : 0);
}

const PR_OutsideEntry& PR_ReplayOutside(PR_OutsideKind kind) {
    PR_OutsideLog& log = PR_OutsideLogOf();
    const size_t at = log.first + (log.next - log.base);
    // The first test catches an already dropped number, for which the subtraction above wraps.
    if (log.next < log.base || at >= log.entries.size() || log.entries[at].kind != kind)
        FatalError("the replay left the recorded run at input %zu", log.next);
    log.next++;
    return log.entries[at];
}

void PR_DropOutsideBefore(size_t position) {
    PR_OutsideLog& log = PR_OutsideLogOf();
    while (log.base < position && log.first < log.entries.size()) {
        PR_OutsideEntry& entry = log.entries[log.first++];
        const size_t size = entry.bytes.size();
        log.bytes -= ENTRY_BYTES + (size > 15 ? size + 1 : 0);
        // Releases the text now; the empty slot waits for the bulk erase.
        entry.bytes = std::string();
        log.base++;
    }
    // Erasing only when dropped slots outnumber kept ones bounds the moving: 1500 of 2800 moves
    // 1300.
    if (log.first > 1024 && log.first * 2 > log.entries.size()) {
        log.entries.erase(log.entries.begin(), log.entries.begin() + static_cast<std::ptrdiff_t>(log.first));
        log.first = 0;
    }
}

void PR_ResetOutside() {
    pr_outside_mode = OUTSIDE_DIRECT;
    PR_OutsideLogOf() = PR_OutsideLog{};
}
