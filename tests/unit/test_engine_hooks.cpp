// The engine's hooks: the events of a run in their order, several hooks by
// their masks, a hook that removes itself, and the fatal event's messages.
#include "test_engine_fixture.h"

namespace {

// main (function 1) calls inner (function 2), which calls the builtin
// random (function 3): statements 1 and 2 are main's, 3 and 4 inner's.
ProgramWriter CallingProgram() {
    ProgramWriter w;
    w.Op(OP_DONE);
    w.GlobalDef(TYPE_FUNCTION, 51, "inner_ref");
    w.GlobalDef(TYPE_FUNCTION, 52, "random_ref");
    int32_t main = w.Function("main", 62, 1);
    w.Op(OP_CALL0, 51);
    w.Op(OP_RETURN, 0);
    int32_t inner = w.Function("inner", 60, 2);
    w.Op(OP_CALL0, 52);
    w.Op(OP_RETURN, 0);
    w.SetInt(51, inner);
    w.SetInt(52, w.Builtin("random", 2));
    w.Main(main);
    return w;
}

// One line per event: the hook's letter, the event, the function, the
// statement, and the call state as a hook reads it.
void Log(char hook, const PR_HookInfo& e) {
    const char* names[] = {"?", "call", "return", "?", "statement", "?", "?", "?", "fatal"};
    printf("%c %s f%d s%d depth %d in %s\n", hook, names[e.event], e.function, e.statement, PR_CallDepth(),
           current_function ? progs.strings + current_function->name : "-");
}

void HookA(const PR_HookInfo& e) { Log('A', e); }
void HookB(const PR_HookInfo& e) { Log('B', e); }
void FatalLog(const PR_HookInfo& e);

TEST(EngineHooks, EachHookSeesTheEventsOfItsMaskInTheOrderOfTheRun) {
    LoadEngineProgram(CallingProgram());
    ChildResult r = RunInChild([] {
        PR_AddHook(HookA, PR_HOOK_CALL | PR_HOOK_RETURN);
        PR_AddHook(HookB, PR_HOOK_STATEMENT | PR_HOOK_CALL);
        PR_ExecuteProgram(1);
    });
    EXPECT_EQ(r, (ChildResult{0,
                              "A call f1 s-1 depth 1 in main\n"
                              "B call f1 s-1 depth 1 in main\n"
                              "B statement f-1 s1 depth 1 in main\n"
                              "A call f2 s1 depth 2 in inner\n"
                              "B call f2 s1 depth 2 in inner\n"
                              "B statement f-1 s3 depth 2 in inner\n"
                              "A call f3 s3 depth 2 in inner\n"
                              "B call f3 s3 depth 2 in inner\n"
                              "A return f3 s3 depth 2 in inner\n"
                              "B statement f-1 s4 depth 2 in inner\n"
                              "A return f2 s4 depth 2 in inner\n"
                              "B statement f-1 s2 depth 1 in main\n"
                              "A return f1 s2 depth 1 in main\n"}));
}

// Functions first called while a hook watches the run are entered and
// left the same way by the next run, which nothing watches (the loop's
// instance that takes each entry and restore from the descriptor).
TEST(EngineHooks, FunctionsFirstCalledWhileWatchedRunTheSameUnwatched) {
    LoadEngineProgram(CallingProgram());
    ChildResult r = RunInChild([] {
        PR_AddHook(HookA, PR_HOOK_CALL);
        PR_ExecuteProgram(1);
        PR_RemoveHook(HookA);
        for (int run = 0; run < 2; run++) {
            PR_ExecuteProgram(1);
            printf("depth %d locals %d in %s\n", PR_CallDepth(), PR_LocalsUsed(),
                   current_function ? progs.strings + current_function->name : "-");
        }
    });
    EXPECT_EQ(r, (ChildResult{0,
                              "A call f1 s-1 depth 1 in main\n"
                              "A call f2 s1 depth 2 in inner\n"
                              "A call f3 s3 depth 2 in inner\n"
                              "depth 0 locals 0 in -\n"
                              "depth 0 locals 0 in -\n"}));
}

// A hook that removes itself sees no event after; the others keep theirs,
// and with none left the fatal exit has no hook.
void RemovesItself(const PR_HookInfo& e) {
    Log('R', e);
    PR_RemoveHook(RemovesItself);
}

TEST(EngineHooks, AHookRemovedInsideAnEventSeesNoMore) {
    LoadEngineProgram(CallingProgram());
    ChildResult r = RunInChild([] {
        PR_AddHook(RemovesItself, PR_HOOK_STATEMENT | PR_HOOK_FATAL);
        PR_AddHook(HookA, PR_HOOK_RETURN);
        PR_AddHook(HookA, PR_HOOK_CALL);  // added again: its place kept, its mask replaced
        PR_ExecuteProgram(1);
        PR_RemoveHook(HookA);
        printf("mask %u, fatal hook %d\n", pr_hooks.mask, host_fatal_hook != nullptr);
    });
    EXPECT_EQ(r, (ChildResult{0,
                              "A call f1 s-1 depth 1 in main\n"
                              "R statement f-1 s1 depth 1 in main\n"
                              "A call f2 s1 depth 2 in inner\n"
                              "A call f3 s3 depth 2 in inner\n"
                              "mask 0, fatal hook 0\n"}));
}

void HookC(const PR_HookInfo& e) { Log('C', e); }
void HookD(const PR_HookInfo& e) { Log('D', e); }

// Every slot of the table serves, in the order the hooks were added, also
// after one in the middle is removed; a hook past the last slot is refused.
TEST(EngineHooks, FourHooksWatchAtOnceAndAFifthIsRefused) {
    ProgramWriter w;
    w.Op(OP_DONE);
    w.Main(w.Function("main"));
    w.Op(OP_RETURN, 0);
    LoadEngineProgram(w);
    ChildResult r = RunInChild([] {
        for (PR_HookFunction hook : {HookA, HookB, HookC, HookD}) PR_AddHook(hook, PR_HOOK_STATEMENT);
        PR_ExecuteProgram(1);
        PR_RemoveHook(HookB);
        PR_ExecuteProgram(1);
        PR_RemoveHook(HookA);
        PR_RemoveHook(HookD);
        PR_ExecuteProgram(1);  // one hook left: the loop calls it alone
        for (PR_HookFunction hook : {HookA, HookB, HookD}) PR_AddHook(hook, PR_HOOK_CALL);
        PR_AddHook(FatalLog, PR_HOOK_CALL);
    });
    EXPECT_EQ(r, (ChildResult{1,
                              "A statement f-1 s1 depth 1 in main\n"
                              "B statement f-1 s1 depth 1 in main\n"
                              "C statement f-1 s1 depth 1 in main\n"
                              "D statement f-1 s1 depth 1 in main\n"
                              "A statement f-1 s1 depth 1 in main\n"
                              "C statement f-1 s1 depth 1 in main\n"
                              "D statement f-1 s1 depth 1 in main\n"
                              "C statement f-1 s1 depth 1 in main\n"
                              "Error:PR_AddHook: more than 4 hooks\n"}));
}

void FatalLog(const PR_HookInfo& e) {
    printf("fatal: message '%s', run error '%s'\n", e.message, e.run_error ? e.run_error : "(none)");
}

// The fatal event has the Error: line's message and, after a run-time
// error, the program's own.
TEST(EngineHooks, TheFatalEventHasTheMessages) {
    struct Case {
        uint16_t op;     // inner's first statement in place of its CALL
        uint16_t a;
        const char* ending;  // the output's last lines
    } cases[] = {
        {OP_STATE, 0,
         "Error:OP_STATE not supported by this interpretter\n"
         "fatal: message 'OP_STATE not supported by this interpretter', run error '(none)'\n"},
        {OP_CALL0, 50,  // word 50 holds 0: no function
         "NULL function\nError:Program error\n"
         "fatal: message 'Program error', run error 'NULL function'\n"},
    };
    for (const Case& c : cases) {
        LoadEngineProgram(CallingProgram());
        progs.statements[3] = {c.op, c.a, 0, 0};
        ChildResult r = RunInChild([] {
            PR_AddHook(FatalLog, PR_HOOK_FATAL);
            PR_ExecuteProgram(1);
        });
        EXPECT_EQ(r.status, 1);
        const std::string ending = c.ending;
        EXPECT_TRUE(r.output.size() >= ending.size() && r.output.compare(r.output.size() - ending.size(), ending.size(),
                                                                          ending) == 0)
            << r.output;
    }
}

}  // namespace
