// exec/pr_dispatch.h: the statement loop's dispatch, included inside RunStatements: the jump
// table and handler table of the handler instance, the switch of the other instances.
//
// Defines CASE(name) (the label and case of an op), PAIR_CASE(name) (the
// label of a fused pair's handler), DECODE() (the jump to the handler of
// st), DECODE_BY_OP() (the jump on the op of st, also for the marker that
// ends an invocation), CALL_KIND_JUMP(d) (to the entry call_<kind name> of
// descriptor d's kind) and RESTORE_JUMP(d) (to restore_<class name> of its
// restore class); the loop #undefs
// them. Not a header of its own: it needs the loop's labels and locals in
// scope.
//
// Only the handler instance (kHandlers: computed goto, no end guard, no
// hook) takes label addresses. It jumps through a handler table beside the
// statements, one address per statement, made at its first run for the
// loaded program with the resolve step in every entry, which puts in a
// statement's entry at its first run the case of the statement's op, or
// the handler of the fused pair the statement makes (exec/pr_pairs.h). The
// statements themselves stay as loaded, so traces, reports, the profile
// and the debugger see them; a branch into a pair's second statement finds
// that statement's own handler. The other instances (the end guard, the
// watched one, and every instance of the switch build) go through one
// switch on the op, and jump on a call kind or restore class by a switch of
// their own; they never reach a pair's handler.

#if PR_COMPUTED_GOTO
    // One table for the ops and, behind them, the kinds of call descriptor
    // and the restore classes: every jump goes through the one register
    // that holds its address. The first run of the handler instance fills
    // it: filled at run time, its label addresses need no relocation when
    // the process starts.
    static void* dispatch_table[OP_END_OF_INVOCATION + 1];
    // The fused pairs' handlers, then that of an unknown op, then the step
    // that resolves a statement's handler at its first run.
    static void* fused_table[FUSED_PAIR_COUNT + 2];
    [[maybe_unused]] uintptr_t handler_delta = 0;  // the handler table's address less the statement table's
    if constexpr (kThreaded) {
        if (!dispatch_table[0]) [[unlikely]] {
            void** t = dispatch_table;
#define OPCODE(num, name, ...) t[num] = &&op_##name;
#include "progs/pr_opcodes.def"
#undef OPCODE
            t += OP_COUNT;
#define FILL_CALL_KIND(name, argument) t[CALL_##name] = &&call_##name;
            PR_CALL_KINDS(FILL_CALL_KIND)
#undef FILL_CALL_KIND
            t += CALL_KIND_COUNT;
#define FILL_RESTORE_CLASS(name) t[RESTORE_##name] = &&restore_##name;
            PR_RESTORE_CLASSES(FILL_RESTORE_CLASS)
#undef FILL_RESTORE_CLASS
            dispatch_table[OP_END_OF_INVOCATION] = &&end_of_invocation;
        }
    }
    if constexpr (kHandlers) {
        if (!fused_table[0]) [[unlikely]] {
#define FILL_FUSED_PAIR(name, first, second, test) fused_table[FUSED_##name] = &&fused_##name;
            PR_FUSED_PAIRS(FILL_FUSED_PAIR)
#undef FILL_FUSED_PAIR
            fused_table[FUSED_PAIR_COUNT] = &&unknown_op;
            fused_table[FUSED_PAIR_COUNT + 1] = &&resolve_handler;
#if PR_JIT_FUNCTIONS
            pr_call_heat_label = &&call_JIT_HEAT;
#endif
        }
        if (!progs.handlers) [[unlikely]] {
            MakeHandlerTable(fused_table[FUSED_PAIR_COUNT + 1], dispatch_table + OP_COUNT,
                             dispatch_table[OP_END_OF_INVOCATION]);
        }
        handler_delta = reinterpret_cast<uintptr_t>(progs.handlers) - reinterpret_cast<uintptr_t>(statements);
    }
#define HANDLER_GOTO(target) goto* (target)
#else
#define HANDLER_GOTO(target) goto decode
#endif

// The labels that only the handler instance jumps to are unused in the
// other instances.
#define CASE(name)  \
    case OP_##name: \
    op_##name : __attribute__((unused));
#define PAIR_CASE(name) fused_##name : __attribute__((unused));
// Only the engine writes a descriptor's kind and restore class, each one of
// the list; the switch's default cases take the entry and the restore that
// serve every compiled function. Only the instance that runs most programs
// (kShapedEntries) has an entry per parameter shape and frame class; the
// end guard and the watched instance enter every compiled function by the
// general entry, which takes the same steps and refusals.
// The other instances run every builtin at call_BUILTIN.
#define CASE_BUILTIN_SIGNATURE(unused, name) case CALL_BUILTIN_##name:
#define CASE_CALL_KIND(name, argument) \
    case CALL_##name: goto call_##name;
#define CALL_KIND_JUMP(d)                                                             \
    do {                                                                              \
        if constexpr (kThreaded) {                                                    \
            HANDLER_GOTO(const_cast<void*>((d)->entry_label));                        \
        } else if constexpr (kShapedEntries) {                                        \
            switch ((d)->kind) {                                                      \
                PR_CALL_KINDS(CASE_CALL_KIND)                                         \
            default: goto call_GENERAL;                                               \
            }                                                                         \
        } else {                                                                      \
            switch ((d)->kind) {                                                      \
            case CALL_UNDESCRIBED: goto call_UNDESCRIBED;                             \
            case CALL_NO_FUNCTION: goto call_NO_FUNCTION;                             \
            case CALL_BAD_BUILTIN: goto call_BAD_BUILTIN;                             \
            PR_BUILTIN_SIGNATURES(CASE_BUILTIN_SIGNATURE, 0)                          \
            case CALL_BUILTIN: goto call_BUILTIN;                                     \
            default: goto call_GENERAL;                                               \
            }                                                                         \
        }                                                                             \
    } while (0)
#define CASE_RESTORE_CLASS(name) \
    case RESTORE_##name: goto restore_##name;
#define RESTORE_JUMP(d)                                                               \
    do {                                                                              \
        if constexpr (kThreaded)                                                      \
            HANDLER_GOTO(const_cast<void*>((d)->restore_label));                      \
        else switch ((d)->restore) {                                                  \
            PR_RESTORE_CLASSES(CASE_RESTORE_CLASS)                                    \
        default: goto restore_LONG;                                                   \
        }                                                                             \
    } while (0)
#if PR_LOOP_CHECKS_OPCODES
#define DECODE_BY_OP()                                                        \
    do {                                                                      \
        if constexpr (kThreaded) {                                            \
            if (st->op >= OP_COUNT) [[unlikely]] goto bad_opcode;             \
            HANDLER_GOTO(dispatch_table[st->op]);                             \
        } else {                                                              \
            goto decode;                                                      \
        }                                                                     \
    } while (0)
#else
// The end guard goes through the switch, whose default reports an op
// past the last: a file that a tool loads with its unknown statements kept
// (pr_load_options) runs there.
#define DECODE_BY_OP()                                                        \
    do {                                                                      \
        if constexpr (kThreaded) HANDLER_GOTO(dispatch_table[st->op]);        \
        else goto decode;                                                     \
    } while (0)
#endif
#define DECODE()                                                                                          \
    do {                                                                                                  \
        if constexpr (kHandlers)                                                                          \
            HANDLER_GOTO(*reinterpret_cast<void* const*>(reinterpret_cast<uintptr_t>(st) + handler_delta)); \
        else                                                                                              \
            DECODE_BY_OP();                                                                               \
    } while (0)
