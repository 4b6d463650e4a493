// exec/pr_outside.cpp: the log of what came into a recorded run from outside;
// the builtins that reach outside write and read it (pr_outside.h).
#include "exec/pr_outside.h"

#include "host/host.h"

PR_OutsideMode pr_outside_mode = OUTSIDE_DIRECT;
PR_OutsideLog pr_outside_log;

namespace {
// Bytes one entry costs besides its text.
constexpr size_t ENTRY_BYTES = sizeof(PR_OutsideEntry);
}  // namespace

size_t PR_OutsidePosition() {
    const PR_OutsideLog& log = pr_outside_log;
    return pr_outside_mode == OUTSIDE_REPLAYED ? log.next : log.base + log.entries.size();
}

void PR_LogOutside(PR_OutsideKind kind, int64_t value, const char* bytes, size_t size) {
    pr_outside_log.entries.push_back({value, std::string(bytes, size), kind});
    pr_outside_log.bytes += ENTRY_BYTES + (size > 15 ? size + 1 : 0);
}

const PR_OutsideEntry& PR_ReplayOutside(PR_OutsideKind kind) {
    PR_OutsideLog& log = pr_outside_log;
    if (log.next < log.base || log.next - log.base >= log.entries.size() || log.entries[log.next - log.base].kind != kind)
        FatalError("the replay left the recorded run at input %zu", log.next);
    return log.entries[log.next++ - log.base];
}

void PR_DropOutsideBefore(size_t position) {
    PR_OutsideLog& log = pr_outside_log;
    while (log.base < position && !log.entries.empty()) {
        size_t size = log.entries.front().bytes.size();
        log.bytes -= ENTRY_BYTES + (size > 15 ? size + 1 : 0);
        log.entries.pop_front();
        log.base++;
    }
}

void PR_ResetOutside() {
    pr_outside_mode = OUTSIDE_DIRECT;
    pr_outside_log = PR_OutsideLog{};
}
