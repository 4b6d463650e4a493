// exec/pr_hooks.cpp: the hook table of the tools that watch a run: adding and
// removing hooks, and the calls of every hook that wants an event, fatal errors included.
#include <cstdio>

#include "exec/pr_state.h"
#include "host/host.h"

PR_Hooks pr_hooks;
const char* pending_run_error;

namespace {

// The fatal exit's hook: the FATAL event with [message], and the program's
// own message when a run-time error ends the run.
void FatalEvent(const char* message) {
    const char* run_error = pending_run_error;
    pending_run_error = nullptr;  // a hook may start a fresh run that fails otherwise
    PR_CallHooks({PR_HOOK_FATAL, PR_CurrentStatement(), -1, message, run_error});
}

// Puts the union of the watches' masks in pr_hooks.mask, the statement
// event's call in pr_hooks.statement_hook, and the fatal exit's hook in
// place while a watch wants fatal errors.
// With one hook for statements, the loop calls it without the table.
void UpdateMask() {
    unsigned mask = 0;
    int statement_hooks = 0;
    for (const PR_Hooks::Watch& w : pr_hooks.watches) {
        if (!w.function) continue;
        mask |= w.mask;
        if (w.mask & PR_HOOK_STATEMENT) {
            statement_hooks++;
            pr_hooks.statement_hook = w.function;
        }
    }
    if (statement_hooks != 1) pr_hooks.statement_hook = statement_hooks ? PR_CallHooks : nullptr;
    pr_hooks.mask = mask;
    host_fatal_hook = mask & PR_HOOK_FATAL ? FatalEvent : nullptr;
}

}  // namespace

void PR_AddHook(PR_HookFunction hook, unsigned mask) {
    int n = 0;
    for (; n < PR_HOOK_SLOTS && pr_hooks.watches[n].function; n++)
        if (pr_hooks.watches[n].function == hook) {
            pr_hooks.watches[n].mask = mask;
            return UpdateMask();
        }
    if (n == PR_HOOK_SLOTS) FatalError("PR_AddHook: more than %d hooks", PR_HOOK_SLOTS);
    pr_hooks.watches[n] = {hook, mask};
    UpdateMask();
}

// The watches in use stay together at the table's start, in their order.
void PR_RemoveHook(PR_HookFunction hook) {
    int kept = 0;
    for (const PR_Hooks::Watch& w : pr_hooks.watches)
        if (w.function && w.function != hook) pr_hooks.watches[kept++] = w;
    for (; kept < PR_HOOK_SLOTS; kept++) pr_hooks.watches[kept] = {nullptr, 0};
    UpdateMask();
}

// Each hook is called once, in the table's order; the table is read in
// place, no copy per event. A hook may add or remove hooks: one removed
// before its turn is not called, one added is called from this event on.
// After each call, a slot that no longer holds the hook just called has
// had the hooks behind it moved down into it, so it is read again.
void PR_CallHooks(const PR_HookInfo& info) {
    for (int i = 0; i < PR_HOOK_SLOTS && pr_hooks.watches[i].function;) {
        const PR_HookFunction hook = pr_hooks.watches[i].function;
        if (pr_hooks.watches[i].mask & info.event) hook(info);
        if (pr_hooks.watches[i].function == hook) i++;
    }
}
