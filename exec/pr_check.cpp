// exec/pr_check.cpp: PR_StatementFault, the statement re-check of debug
// builds: the loader's operand rules, stated again from the opcode table.
#include "exec/pr_check.h"

#include <cstdio>

#include "progs/progs.h"

// Checks statement [s] against the table sizes of the live program, operand
// by operand in the order a, b, c; formats the first fault into its buffer.
const char* PR_StatementFault(int32_t s) {
    static char fault[160];
    const int32_t statements = progs.header->statement_count;
    const int64_t globals = progs.header->global_count;
    if (s < 0 || s >= statements) {
        snprintf(fault, sizeof fault, "statement %d lies outside the %d statements", s, statements);
        return fault;
    }
    const Statement& st = progs.statements[s];
    if (st.op >= OP_COUNT) return nullptr;
    const PR_OpcodeInfo& info = pr_opcode_info[st.op];
    const uint16_t operand[3] = {st.a, st.b, st.c};
    for (int k = 0; k < 3; k++) {
        const char name = static_cast<char>('a' + k);
        switch (info.role[k]) {
        case ROLE_N:
            break;
        case ROLE_W:
        case ROLE_V:
            // A three-word operand's first word is in the store; its other
            // two may be the spare words behind it.
            if (operand[k] >= globals) {
                snprintf(fault, sizeof fault, "statement %d (%s): operand %c (%u) lies outside the %lld global words",
                         s, info.name, name, operand[k], static_cast<long long>(globals));
                return fault;
            }
            break;
        case ROLE_J: {
            const int64_t target = static_cast<int64_t>(s) + static_cast<int16_t>(operand[k]);
            if (target < 0 || target >= statements) {
                snprintf(fault, sizeof fault, "statement %d (%s): branch %c to %lld lies outside the %d statements",
                         s, info.name, name, static_cast<long long>(target), statements);
                return fault;
            }
            break;
        }
        }
    }
    return nullptr;
}
