// progs/pr_calls.cpp: the table of call descriptors, one per function, that
// the loader fills and the engine's CALL reads.
#include <cstdlib>

#include "host/host.h"
#include "progs/pr_calls.h"

PR_CallDescriptor* PR_CallDescriptorTable(uint32_t count) {
    static PR_CallDescriptor* table;
    static uint32_t capacity;
    if (count > capacity) {
        void* grown = realloc(table, static_cast<size_t>(count) * sizeof(PR_CallDescriptor));
        if (!grown) FatalError("PR_LoadProgs: out of memory for %u functions", count);
        table = static_cast<PR_CallDescriptor*>(grown);
        capacity = count;
    }
    return table;
}
