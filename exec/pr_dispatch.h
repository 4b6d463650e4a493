// exec/pr_dispatch.h: the statement loop's dispatch, included inside RunStatements: the jump
// table and its fill (computed goto) or the switch twins, from the opcode list and PR_CALL_KINDS.
//
// Defines CASE(name) (the label or case of an op), DECODE() (the jump to the
// handler of st), DECODE_BY_OP() (the jump on the op of st, also for the
// marker that ends an invocation), CALL_KIND_JUMP(kind) (to the entry
// call_<kind name>) and RESTORE_JUMP(restore) (to restore_<class name>); the
// loop #undefs them. Not a header of its own: it needs the loop's labels and
// locals in scope.
//
// The instance of the loop that runs most programs (no end guard, no hook;
// kHandlers) jumps through a handler table beside the statements, one
// address per statement, made at its first run for the loaded program with
// the resolve step in every entry, which puts in a statement's entry at its
// first run the case of the statement's op, or the handler of a fused pair
// when the statement and the next one make one (PR_FUSED_PAIRS in the
// loop), or a GOTO and the compare it branches to (PR_GOTO_PAIRS). The
// statements themselves stay as loaded, so traces, reports, the profile and
// the debugger see them; a branch into a pair's second statement finds that
// statement's own handler.

#if PR_COMPUTED_GOTO
    // One table for the ops and, behind them, the kinds of call descriptor
    // and the restore classes: every jump goes through the one register
    // that holds its address. The first invocation of this loop fills it:
    // filled at run time, its label addresses need no relocation when the
    // process starts, and a loop that never runs never fills its table.
    static void* dispatch_table[OP_END_OF_INVOCATION + 1];
    // The fused pairs' handlers, then that of an unknown op, then the step
    // that resolves a statement's handler at its first run.
    static void* fused_table[FUSED_PAIR_COUNT + 2];
    if (!dispatch_table[0]) [[unlikely]] {
        void** t = dispatch_table;
#define OPCODE(num, name, ...) t[num] = &&op_##name;
#include "progs/pr_opcodes.def"
#undef OPCODE
        t += OP_COUNT;
#define FILL_CALL_KIND(name, entry, argument) t[CALL_##name] = &&call_##name;
        PR_CALL_KINDS(FILL_CALL_KIND)
#undef FILL_CALL_KIND
        t += CALL_KIND_COUNT;
#define FILL_RESTORE_CLASS(name) t[RESTORE_##name] = &&restore_##name;
        PR_RESTORE_CLASSES(FILL_RESTORE_CLASS)
#undef FILL_RESTORE_CLASS
        dispatch_table[OP_END_OF_INVOCATION] = &&end_of_invocation;
#define FILL_FUSED_PAIR(name, first, second, operands) fused_table[FUSED_##name] = &&fused_##name;
        PR_FUSED_PAIRS(FILL_FUSED_PAIR)
#undef FILL_FUSED_PAIR
#define FILL_GOTO_PAIR(name, kind, target) fused_table[FUSED_##name] = &&fused_##name;
        PR_GOTO_PAIRS(FILL_GOTO_PAIR)
#undef FILL_GOTO_PAIR
        fused_table[FUSED_PAIR_COUNT] = &&unknown_op;
        fused_table[FUSED_PAIR_COUNT + 1] = &&resolve_handler;
    }
    [[maybe_unused]] uintptr_t handler_delta = 0;  // the handler table's address less the statement table's
    if constexpr (kHandlers) {
        if (!progs.handlers) [[unlikely]] {
            MakeHandlerTable(fused_table[FUSED_PAIR_COUNT + 1]);
        }
        handler_delta = reinterpret_cast<uintptr_t>(progs.handlers) - reinterpret_cast<uintptr_t>(statements);
    }
#define CASE(name) op_##name:
#define CALL_KIND_JUMP(kind) goto* dispatch_table[OP_COUNT + (kind)]
#define RESTORE_JUMP(restore) \
    goto* dispatch_table[static_cast<int>(OP_COUNT) + static_cast<int>(CALL_KIND_COUNT) + (restore)]
#if PR_LOOP_CHECKS_OPCODES
#define DECODE_BY_OP()                                          \
    do {                                                        \
        if (st->op >= OP_COUNT) [[unlikely]] goto bad_opcode;   \
        goto* dispatch_table[st->op];                           \
    } while (0)
#else
// The guarded instances test the op all the same: a file that a tool loads
// with its unknown statements kept (pr_load_options) runs in one of them.
#define DECODE_BY_OP()                                                                           \
    do {                                                                                         \
        if constexpr (kGuardEnd)                                                                 \
            if (st->op >= OP_COUNT && st != END_OF_INVOCATION + 1) [[unlikely]] goto unknown_op; \
        goto* dispatch_table[st->op];                                                            \
    } while (0)
#endif
#define DECODE()                                                                                          \
    do {                                                                                                  \
        if constexpr (kHandlers)                                                                          \
            goto* *reinterpret_cast<void* const*>(reinterpret_cast<uintptr_t>(st) + handler_delta);        \
        else                                                                                              \
            DECODE_BY_OP();                                                                               \
    } while (0)

#else
#define CASE(name) case OP_##name:
#define DECODE() goto decode
#define DECODE_BY_OP() goto decode
// Only the engine writes a descriptor's kind and restore class, each one of
// the list; the default cases take the entry and the restore that serve
// every compiled function.
#define CASE_CALL_KIND(name, entry, argument) \
    case CALL_##name: goto call_##name;
#define CALL_KIND_JUMP(kind)                            \
    do {                                                \
        switch (kind) {                                 \
            PR_CALL_KINDS(CASE_CALL_KIND)               \
        default: goto call_GENERAL;                     \
        }                                               \
    } while (0)
#define CASE_RESTORE_CLASS(name) \
    case RESTORE_##name: goto restore_##name;
#define RESTORE_JUMP(restore)                           \
    do {                                                \
        switch (restore) {                              \
            PR_RESTORE_CLASSES(CASE_RESTORE_CLASS)      \
        default: goto restore_LONG;                     \
        }                                               \
    } while (0)
#endif
