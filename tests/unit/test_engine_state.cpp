// Engine state that no program file can reach: a statement changed after
// loading, an invocation nested in a running one, the stack trace and the
// underflow at depth 0, and the profile report's order and reset.
#include <malloc.h>

#include "builtins/builtins.h"
#include "exec/pr_state.h"  // the tests set the engine's own call state
#include "test_engine_fixture.h"

namespace {

// main (function 1) calls inner (function 2); inner has a frame of two words
// at 60 and stores 7 in its first word.
ProgramWriter NestedProgram() {
    ProgramWriter w;
    w.Op(OP_DONE);
    w.GlobalDef(TYPE_FLOAT, 50, "seven");
    w.GlobalDef(TYPE_FUNCTION, 51, "inner_ref");
    w.SetFloat(50, 7);
    int32_t main = w.Function("main", 62, 1);
    w.Op(OP_CALL0, 51);
    w.Op(OP_RETURN, 0);
    int32_t inner = w.Function("inner", 60, 2);
    w.Op(OP_STORE_F, 50, 60);
    w.Op(OP_RETURN, 60);
    w.SetInt(51, inner);
    w.Main(main);
    return w;
}

class EngineState : public ::testing::Test {
  protected:
    void SetUp() override { LoadEngineProgram(NestedProgram()); }
};

// A statement changed after loading to an op past the last is reported at
// its first run in every build: the switch build and builds without NDEBUG
// test each op, and the threaded loop finds it when it makes the
// statement's own handler at that first run.
TEST_F(EngineState, BadOpcodeIsReportedWithItsStatement) {
    progs.statements[3] = {70, 50, 0, 60};  // inner's first statement
    ChildResult r = RunInChild([] {
        alarm(10);  // a loop that missed the op would not come back
        PR_ExecuteProgram(1);
    });
    EXPECT_EQ(r, (ChildResult{1,
                              "50(seven)  7.0       60(?]                \n"
                              "     test.pr : inner\n"
                              "     test.pr : main\n"
                              "<NO FUNCTION>\n"
                              "Bad opcode 70\n"
                              "Error:Program error\n"}));
}

TEST(EngineTrace, BadOpcodeIsTracedBeforeItIsRefused) {
    ProgramWriter w;
    w.Op(OP_DONE);
    w.GlobalDef(TYPE_FUNCTION, 50, "traceon");
    w.SetInt(50, w.Builtin("traceon", 12));
    int32_t main = w.Function("main");
    w.Op(OP_CALL0, 50);
    w.Op(OP_ADD_F, 0, 0, 0);
    w.Op(OP_RETURN, 0);
    w.Main(main);
    LoadEngineProgram(w);
    progs.statements[2] = {66, 0, 50, 0};
    EXPECT_EQ(RunInChild([main] {
                  alarm(10);  // a loop that missed the op would not come back
                  PR_ExecuteProgram(main);
              }),
              (ChildResult{1,
                           "50(traceon)traceon() \n"
                           "50(traceon)traceon() \n"
                           "     test.pr : main\n"
                           "<NO FUNCTION>\n"
                           "Bad opcode 66\n"
                           "Error:Program error\n"}));
}

TEST_F(EngineState, NestedInvocationReturnsToItsCaller) {
    // An outer run is active in main at depth 1, with tracing on.
    FunctionRecord* main = &progs.functions[1];
    PR_PushCall(main);
    current_statement = 1;
    trace_enabled = 1;
    progs.globals[60].f = 3;
    progs.globals[61].f = 4;
    int32_t locals_before = PR_LocalsUsed();

    PR_ExecuteProgram(2);

    EXPECT_EQ(PR_CallDepth(), 1);
    EXPECT_EQ(current_function, main);
    EXPECT_EQ(PR_LocalsUsed(), locals_before);
    EXPECT_EQ(trace_enabled, 0);             // every entry clears tracing
    EXPECT_EQ(progs.globals[60].f, 3.0f);    // inner's frame restored
    EXPECT_EQ(progs.globals[61].f, 4.0f);
    EXPECT_EQ(progs.globals[1].f, 7.0f);     // its result handed back
    EXPECT_EQ(PR_CurrentStatement(), 1);         // it made no CALL
}

TEST_F(EngineState, InvocationLeavesItsLastCallAsTheCurrentStatement) {
    current_statement = 4;
    PR_ExecuteProgram(1);  // main's CALL0 of inner is statement 1
    EXPECT_EQ(PR_CurrentStatement(), 1);
    EXPECT_EQ(PR_CallDepth(), 0);
    EXPECT_EQ(PR_LocalsUsed(), 0);
    EXPECT_EQ(current_function, nullptr);
}

// A builtin call leaves the call state to be written when something looks:
// a hook that a builtin reaches (here the fatal exit of the error builtin)
// reads it current through the functions of exec/exec.h.
TEST_F(EngineState, CallStateReadFromAHookABuiltinReachesIsCurrent) {
    ProgramWriter w;
    w.Op(OP_DONE);
    w.GlobalDef(TYPE_FUNCTION, 51, "inner_ref");
    w.GlobalDef(TYPE_FUNCTION, 52, "error_ref");
    int32_t main = w.Function("main", 62, 1);
    w.Op(OP_CALL0, 51);  // statement 1
    w.Op(OP_RETURN, 0);
    int32_t inner = w.Function("inner", 60, 2);
    w.Op(OP_CALL0, 52);  // statement 3
    w.Op(OP_RETURN, 0);
    w.SetInt(51, inner);
    w.SetInt(52, w.Builtin("error", 3));
    w.Main(main);
    LoadEngineProgram(w);
    // Each reader writes the state itself when it is the first to look.
    for (int first = 0; first < 3; first++) {
        ChildResult r = RunInChild([main, first] {
            static int reader;
            reader = first;
            host_fatal_hook = [](const char*) {
                const int32_t value = reader == 0 ? PR_CallDepth() : reader == 1 ? PR_CurrentStatement() : PR_LocalsUsed();
                printf("first %d\n", value);
            };
            PR_ExecuteProgram(main);
        });
        EXPECT_EQ(r.status, 1);
        // Depth 2; statement 3 and 3 locals words (as below).
        EXPECT_NE(r.output.find(first == 0 ? "first 2\n" : "first 3\n"), std::string::npos) << first << ": " << r.output;
    }
    ChildResult r = RunInChild([main] {
        host_fatal_hook = [](const char*) {
            // Frame 0 was pushed by the invocation's entry, frame 1 by main's CALL.
            printf("depth %d, statement %d, locals %d, calls %d %d\n", PR_CallDepth(), PR_CurrentStatement(),
                   PR_LocalsUsed(), PR_CallFrameAt(0).call == nullptr,
                   static_cast<int>(PR_CallFrameAt(1).call - progs.statements));
            // main's word 60 was saved by inner's entry; its 62 and inner's own 60 were not.
            const PR_Word* saved = PR_SavedWord(1, 60);
            printf("saved %g, %d %d, beyond %d\n", saved ? saved->f : -1.0, PR_SavedWord(1, 62) == nullptr,
                   PR_SavedWord(0, 60) == nullptr, PR_CallFrameAt(MAX_CALL_DEPTH).caller == nullptr);
        };
        progs.globals[60].f = 5;
        PR_ExecuteProgram(main);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("depth 2, statement 3, locals 3, calls 1 1\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("saved 5, 1 1, beyond 1\n"), std::string::npos) << r.output;
}

// A fatal error: the report hook before anything is printed, the whole
// message on standard output, then the fatal hook with the message as
// printed, cut at 1023 bytes, and status 1.
TEST(EngineFatal, HooksSeeTheReportBeginAndTheMessageCut) {
    for (size_t length : {size_t{5}, size_t{1023}, size_t{1024}, size_t{1524}}) {
        const std::string body(length - 3, 'x');
        const std::string text = "m=" + body + "%";  // as printed: [length] characters
        ChildResult r = RunInChild([&body] {
            host_report_hook = [] { printf("[report]"); };
            host_fatal_hook = [](const char* m) { printf("[hook %zu %s]", strlen(m), m + strlen(m) - 2); };
            FatalError("m=%s%%", body.c_str());
        });
        const std::string seen = length <= 1023 ? "x%" : "xx";
        EXPECT_EQ(r, (ChildResult{1, "[report]Error:" + text + "\n[hook " + std::to_string(std::min<size_t>(length, 1023)) +
                                         " " + seen + "]"}))
            << length;
    }
}

// Each PR_PushCall saves the caller's values of the entered function's frame
// words; PR_PopCall puts them back, newest first, and returns the statement
// that made the call.
TEST_F(EngineState, PopCallRestoresTheFrameWordsPushCallSaved) {
    FunctionRecord* main = &progs.functions[1];  // frame word 62
    FunctionRecord* inner = &progs.functions[2];  // frame words 60 and 61
    for (int32_t w : {60, 61, 62}) progs.globals[w].f = static_cast<float>(w);
    PR_PushCall(main);
    progs.globals[62].f = -1;
    progs.globals[60].f = 10;
    current_statement = 1;
    PR_PushCall(inner);
    EXPECT_EQ(PR_LocalsUsed(), 3);
    for (int32_t w : {60, 61, 62}) progs.globals[w].f = 99;
    EXPECT_EQ(PR_PopCall(), 1);
    EXPECT_EQ(progs.globals[60].f, 10.0f);
    EXPECT_EQ(progs.globals[61].f, 61.0f);
    EXPECT_EQ(progs.globals[62].f, 99.0f) << "main's own word is not inner's to restore";
    EXPECT_EQ(PR_CallDepth(), 1);
    EXPECT_EQ(PR_LocalsUsed(), 1);
    PR_PopCall();
    EXPECT_EQ(progs.globals[62].f, 62.0f);
    EXPECT_EQ(progs.globals[60].f, 10.0f);
    EXPECT_EQ(PR_CallDepth(), 0);
    EXPECT_EQ(PR_LocalsUsed(), 0);
}

// A load in place of a program that ran frees what the run built for it
// (the loop's table of statement handlers, the compiled loops, the heap
// copies it left): loading and running the same program again and again
// takes no more memory.
TEST(EngineLoads, AFreshLoadFreesWhatTheRunBefore) {
    ProgramWriter w;
    w.Op(OP_DONE);
    w.SetFloat(50, 1);
    w.SetFloat(52, 2000);
    w.SetInt(55, w.String(std::string(20000, 'c')));
    w.SetInt(56, w.Builtin("strzone", 33));
    const int32_t main = w.Function("main");
    w.Op(OP_STORE_S, 55, GLOBAL_PARM0);
    w.Op(OP_CALL1, 56);  // a heap copy never freed
    for (int k = 0; k < 20000; k++) w.Op(OP_ADD_F, 50, 50, 51);
    const int head = static_cast<int>(w.statements.size());
    w.Op(OP_ADD_F, 53, 50, 53);
    w.Op(OP_LT, 53, 52, 54);
    w.Op(OP_IF, 54, static_cast<uint16_t>(head - static_cast<int>(w.statements.size())));
    w.Op(OP_RETURN, 53);
    w.Main(main);
    ChildResult r = RunInChild([&w] {
        long long after_two = 0;
        for (int round = 0; round < 30; round++) {
            LoadEngineProgram(w);
            PR_ExecuteProgram(progs.globals[GLOBAL_MAIN_FUNCTION].i);
            if (round == 2) after_two = static_cast<long long>(mallinfo2().uordblks);
        }
        const long long grown = static_cast<long long>(mallinfo2().uordblks) - after_two;
        printf("%g, %s\n", progs.globals[53].f, grown < 100000 ? "no growth" : std::to_string(grown).c_str());
    });
    EXPECT_EQ(r.output, "2000, no growth\n");
}

// The engine's limits take each range to its ends and refuse one past
// either, naming all three; nor do they change under an active function.
TEST_F(EngineState, LimitsTakeTheirRangesAndRefuseOnePast) {
    const PR_Limits taken[] = {
        {1, 1, 0},
        {2000000000, 65536, 1048576},
        {PR_NO_STATEMENT_LIMIT, 32, 2048},
    };
    for (const PR_Limits& l : taken)
        EXPECT_EQ(RunInChild([l] { PR_SetLimits(l); }), (ChildResult{0, ""})) << l.statements;
    const PR_Limits refused[] = {
        {0, 1, 0}, {-2, 1, 0}, {2000000001, 1, 0}, {1, 0, 0}, {1, 65537, 0}, {1, 1, -1}, {1, 1, 1048577},
    };
    for (const PR_Limits& l : refused) {
        const std::string message = "Error:PR_SetLimits: a limit out of range (" + std::to_string(l.statements) +
                                     " statements, depth " + std::to_string(l.call_depth) + ", " +
                                     std::to_string(l.locals_words) + " locals words)\n";
        EXPECT_EQ(RunInChild([l] { PR_SetLimits(l); }), (ChildResult{1, message}));
    }
    const ChildResult active{1, "Error:PR_SetLimits: the limits change while a function is active\n"};
    EXPECT_EQ(RunInChild([] {
                  PR_PushCall(&progs.functions[1]);
                  PR_SetLimits(PR_DEFAULT_LIMITS);
              }),
              active);
    EXPECT_EQ(RunInChild([] {
                  locals_used = 1;
                  PR_SetLimits(PR_DEFAULT_LIMITS);
              }),
              active);
}

// A fresh run starts the builtins as a fresh load does: the shared buffers
// empty, no cut join remembered, no byte held back for a descriptor and the
// draws from the start of their sequence; the limits come back or stay as
// asked.
TEST(EngineLoads, AFreshRunStartsTheBuiltinsAsAFreshLoad) {
    ChildResult r = RunInChild([] {
        LoadEngineProgram(NestedProgram());
        builtin_argc = 0;
        PF_Random();
        const float first = PF_Return()->f;
        PF_Random();
        const float second = PF_Return()->f;
        for (char* buffer : {join_text_buffer, temp_text_buffer, concat_text_buffer, input_word_buffer})
            memset(buffer, 'x', 64);
        join_text_truncated = true;
        PF_SetHeldBytes({{7, 'h'}});
        PR_SetLimits({5, 3, 7});
        edict_pool_records = 9;
        HOST_FreshRun(KEEP_LIMITS);
        printf("limits kept %d %d %d %d, ", pr_limits.statements, pr_limits.call_depth, pr_limits.locals_words,
               edict_pool_records);
        HOST_FreshRun(KEEP_NOTHING);
        LoadEngineProgram(NestedProgram());
        int dirty = 0;
        for (const char* buffer : {join_text_buffer, temp_text_buffer, concat_text_buffer, input_word_buffer})
            for (int k = 0; k < 64; k++) dirty += buffer[k] != 0;
        PF_Random();
        const bool same_first = PF_Return()->f == first;
        PF_Random();
        printf("limits %d %d %d %d, dirty %d, cut %d, held %zu, draws again %d\n", pr_limits.statements,
               pr_limits.call_depth, pr_limits.locals_words, edict_pool_records, dirty, join_text_truncated,
               PF_HeldBytes().size(), same_first && PF_Return()->f == second);
    });
    EXPECT_EQ(r, (ChildResult{0, "limits kept 5 3 7 9, limits 1000000 32 2048 256, dirty 0, cut 0, held 0, draws again 1\n"}));
}

// A fresh run starts the engine as a fresh load does, however the run
// before it ended: no frame, no saved word and no statement left behind.
TEST(EngineLoads, AFreshRunLeavesNoFrameOfTheRunBefore) {
    ChildResult r = RunInChild([] {
        LoadEngineProgram(NestedProgram());
        progs.globals[60].f = 5;
        progs.globals[62].f = 6;
        PR_PushCall(&progs.functions[1]);
        current_statement = 1;
        PR_PushCall(&progs.functions[2]);
        trace_enabled = 1;
        HOST_FreshRun(KEEP_NOTHING);
        LoadEngineProgram(NestedProgram());
        int left = 0;
        for (int32_t i = 0; i < MAX_CALL_DEPTH; i++) left += PR_CallFrameAt(i).call || PR_CallFrameAt(i).caller;
        for (int32_t k = 0; k < LOCALS_STACK_WORDS; k++) left += locals_stack[k].u != 0;
        printf("depth %d, locals %d, statement %d, trace %d, left %d\n", PR_CallDepth(), PR_LocalsUsed(),
               PR_CurrentStatement(), trace_enabled, left);
    });
    EXPECT_EQ(r, (ChildResult{0, "depth 0, locals 0, statement 0, trace 0, left 0\n"}));
}

// A run resumes only under a statement hook, inside a call, at a statement
// of the table that the invocation has started; at such a point it goes on
// from there to the end of the outermost function.
void NoHook(const PR_HookInfo&) {}

TEST_F(EngineState, ResumeTakesOnlyAPointOfARun) {
    const struct {
        const char* name;
        bool hook, call;
        PR_RunPoint point;
    } refused[] = {
        {"no statement hook", false, true, {1, 1, -1, 0}},
        {"no call", true, false, {1, 1, -1, 0}},
        {"statement -1", true, true, {-1, 1, -1, 0}},
        {"statement past the table", true, true, {5, 1, -1, 0}},
        {"nothing started", true, true, {1, 0, -1, 0}},
    };
    for (const auto& c : refused) {
        ChildResult r = RunInChild([&c] {
            if (c.hook) PR_AddHook(NoHook, PR_HOOK_STATEMENT);
            if (c.call) PR_PushCall(&progs.functions[1]);
            PR_ResumeExecution(c.point);
        });
        EXPECT_EQ(r, (ChildResult{1, "Error:PR_ResumeExecution: no run to resume at statement " +
                                         std::to_string(c.point.statement) + "\n"}))
            << c.name;
    }
    ChildResult r = RunInChild([] {
        PR_AddHook(NoHook, PR_HOOK_STATEMENT);
        PR_PushCall(&progs.functions[1]);
        PR_ResumeExecution({4, 3, -1, 0});  // inner's RETURN: back into main, then its end
        printf("word 60 %g, depth %d, locals %d\n", progs.globals[60].f, PR_CallDepth(), PR_LocalsUsed());
    });
    EXPECT_EQ(r, (ChildResult{0, "word 60 0, depth 0, locals 0\n"}));
}

TEST_F(EngineState, CallStackAndUnderflows) {
    EXPECT_EQ(RunInChild([] { PR_PrintCallStack(); }), (ChildResult{0, "<NO STACK>\n"}));
    EXPECT_EQ(RunInChild([] { PR_PopCall(); }), (ChildResult{1, "Error:prog stack underflow\n"}));
    // A return whose frame words were never saved: inner (two words) on an empty locals stack.
    ChildResult r = RunInChild([] {
        PR_PushCall(&progs.functions[2]);
        locals_used = 1;
        PR_PopCall();
    });
    EXPECT_EQ(r, (ChildResult{1,
                              "DONE       \n"
                              "     test.pr : inner\n"
                              "<NO FUNCTION>\n"
                              "PR_ExecuteProgram: locals stack underflow\n"
                              "\n"
                              "Error:Program error\n"}));
}

TEST_F(EngineState, UnimplementedBuiltinIsARunTimeError) {
    ChildResult r = RunInChild([] { PF_Unimplemented(); });
    EXPECT_EQ(r, (ChildResult{1, "DONE       \n<NO STACK>\nunimplemented builtin\nError:Program error\n"}));
}

// The run-time error's message is cut at 1023 characters (a long name).
TEST_F(EngineState, StartFunctionThatIsABuiltinIsRefused) {
    for (const std::string& name : {std::string("print"), std::string(2000, 'p')}) {
        ProgramWriter w = NestedProgram();
        int32_t print = w.Builtin(name, 8);
        w.Main(print);
        LoadEngineProgram(w);
        ChildResult r = RunInChild([print] { PR_ExecuteProgram(print); });
        const std::string message = "PR_ExecuteProgram: function 3 (" + name + ") is a builtin, not compiled code";
        EXPECT_EQ(r, (ChildResult{1, "DONE       \n<NO STACK>\n" + message.substr(0, 1023) + "\nError:Program error\n"}));
    }
}

TEST(EngineProfile, ReportOrderLimitAndReset) {
    ProgramWriter w;
    w.Op(OP_DONE);
    for (int i = 1; i <= 12; i++) {
        w.Function("f" + std::to_string(i));
        w.Op(OP_RETURN, 0);
    }
    LoadEngineProgram(w);
    const int32_t counts[13] = {0, 5, 9, 9, 1, 2, 3, 4, 6, 7, 8, 10, -4};
    for (int i = 0; i <= 12; i++) progs.functions[i].profile_count = counts[i];
    EXPECT_EQ(RunInChild([] { PR_ProfileReport(); }), (ChildResult{0,
                                                                     "     10 f11\n"
                                                                     "      9 f2\n"
                                                                     "      9 f3\n"
                                                                     "      8 f10\n"
                                                                     "      7 f9\n"
                                                                     "      6 f8\n"
                                                                     "      5 f1\n"
                                                                     "      4 f7\n"
                                                                     "      3 f6\n"
                                                                     "      2 f5\n"}));
    CAPTURE_OUTPUT(PR_ProfileReport());  // in this process too, to see the counts afterwards
    for (int i = 0; i <= 11; i++) EXPECT_EQ(progs.functions[i].profile_count, 0) << i;
    EXPECT_EQ(progs.functions[12].profile_count, -4);  // never charged, never changed
    EXPECT_EQ(RunInChild([] { PR_ProfileReport(); }), (ChildResult{0, ""}));
}

}  // namespace
