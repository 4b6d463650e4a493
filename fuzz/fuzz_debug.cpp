// fuzz/fuzz_debug.cpp: fuzz target for the debugger's command language: each
// input is a session (the first byte picks one of a few programs, the rest
// is the commands, as --commands reads them) run to its end.
//
// The programs come with their line tables and cover what the commands look
// at: recursion with parameters and locals, entities with fields of every
// kind, vectors and texts, a loop with the break builtin, and run-time and
// fatal errors. A session ends at quit, at the end of its commands or at
// the program's fatal exit, each of which unwinds back here in this build.
// Sessions that record (the seeds and fuzz/debug.dict mix forward and
// reverse commands) check themselves: every replayed statement must be the
// recorded one at the same depth, and where a state was saved the machine
// must be in it again (tools/debug/record.cpp), or the target aborts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_common.h"
#include "progs/pr_lines.h"
#include "progs/progs.h"
#include "tools/debug/debug_state.h"
#include "tools/text/asm.h"

namespace {

// The programs, as text programs; each statement on a line of its own.
const char* const sources[] = {
    // 0: recursion, a float result, a run-time error past a depth
    R"(.builtin print 8
.builtin ftos 9
.global float depth
.function sum(float n)
    .local float rest
    .local float done
    ADD_F    depth, 1, depth
    NOT_F    n, done
    IFNOT    done, recurse
    RETURN   0
recurse:
    SUB_F    n, 1, PARM0
    CALL1    sum
    ADD_F    n, RETURN, rest
    RETURN   rest
.end
.function main
    STORE_F  5, PARM0
    CALL1    sum
    STORE_F  RETURN, PARM0
    CALL1    ftos
    STORE_S  RETURN, PARM0
    STORE_S  "\n", PARM1
    CALL2    print
    STORE_F  40, PARM0
    CALL1    sum
    DONE
.end
)",
    // 1: entities with fields of every kind, a vector, texts, pointers,
    // and a store into the world that is refused
    R"(.builtin spawn 5
.builtin find 7
.builtin print 8
.field string classname
.field string name
.field float health
.field vector origin
.field entity owner
.field function think
.global entity world
.global entity found
.global vector home = '1 2 64'
.global string greeting = "hello\tworld"
.global float ratio = 0.5
.function nothing
    RETURN
.end
.function new_monster(string who, float hp)
    .local entity m
    .local pointer p
    CALL0    spawn
    STORE_ENT RETURN, m
    ADDRESS  m, name, p
    STOREP_S who, p
    ADDRESS  m, health, p
    STOREP_F hp, p
    ADDRESS  m, origin, p
    STOREP_V home, p
    ADDRESS  m, owner, p
    STOREP_ENT found, p
    ADDRESS  m, think, p
    STOREP_FNC nothing, p
    STORE_ENT m, found
    RETURN   m
.end
.function main
    STORE_S  "Grunt", PARM0
    STORE_F  30, PARM1
    CALL2    new_monster
    STORE_S  "Ogre", PARM0
    STORE_F  200, PARM1
    CALL2    new_monster
    MUL_VF   home, ratio, home
    STORE_ENT world, PARM0
    STORE_FLD name, PARM1
    STORE_S  "nobody", PARM2
    CALL3    find
    STORE_ENT RETURN, found
    ADDRESS  found, health, RETURN
    DONE
.end
)",
    // 2: a loop, the break builtin, a read of input, then a fatal error
    R"(.builtin break 1
.builtin readword 30
.global float i
.global float total
.global string word
.function main
    STORE_F  0, i
head:
    LT       i, 6, RETURN
    IFNOT    RETURN, done
    ADD_F    total, i, total
    ADD_F    i, 1, i
    GOTO     head
done:
    CALL0    break
    CALL0    readword
    STORE_S  RETURN, word
    STATE    word, word
    DONE
.end
)",
};
constexpr size_t PROGRAM_COUNT = sizeof sources / sizeof sources[0];

struct Program {
    std::vector<uint8_t> bytes;
    std::vector<int32_t> lines;
};
std::vector<Program> programs;

const Program* current;
std::string commands;

// Loads the current program with its line table and runs the session.
void RunSession() {
    FUZZ_LoadImage(current->bytes.data(), current->bytes.size());
    PR_UseLines(current->lines);
    DBG_RunCommands(commands, "/nonexistent-fuzz-folder");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FUZZ_Init();
    for (const char* text : sources) {
        Program p;
        std::string error;
        if (!ASM_Assemble("fuzz.pasm", text, 1 << 20, &p.bytes, &error)) abort();
        for (const PendingStatement& s : as.pending) p.lines.push_back(s.line);
        programs.push_back(p);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 4096) return 0;  // sessions far longer than a page add nothing but time
    current = &programs[data[0] % PROGRAM_COUNT];
    commands.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    FUZZ_Run(RunSession);
    DBG_ResetSession();
    PR_ResetLines();
    FUZZ_Reset();
    return 0;
}
