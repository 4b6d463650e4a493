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

// Puts the union of the watches' masks in pr_hooks.mask, and the fatal
// exit's hook in place while a watch wants fatal errors.
void UpdateMask() {
    unsigned mask = 0;
    for (const PR_Hooks::Watch& w : pr_hooks.watches)
        if (w.function) mask |= w.mask;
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

// The hooks in place when the event comes are called, each once, also
// when one of them adds or removes hooks.
void PR_CallHooks(const PR_HookInfo& info) {
    const PR_Hooks hooks = pr_hooks;
    for (const PR_Hooks::Watch& w : hooks.watches) {
        if (!w.function) break;
        if (w.mask & info.event) w.function(info);
    }
}
