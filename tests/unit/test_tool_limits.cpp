// The limits of a run that progstool run, run --coverage, debug and profile take:
// each option at its edges (1, the maximum, one past it, none), the usage
// errors that name it, and progsvm's output byte for byte with the defaults.
#include <gtest/gtest.h>

#include "support/case_names.h"

#include "test_asm_fixture.h"

namespace {

// Starts exactly 3,000,000 statements: STORE_F, 1,499,999 rounds of SUB_F and
// IF, RETURN.
const char* const kLongLoop =
    ".function main\n"
    "    .local float n\n"
    "    STORE_F 1499999, n\n"
    "loop:\n"
    "    SUB_F   n, 1, n\n"
    "    IF      n, loop\n"
    "    RETURN\n"
    ".end\n";

// Spawns as many records as its argument says (stof), then prints "spawned".
// Every record above the world is one spawn.
const char* const kSpawner =
    ".builtin print 8\n"
    ".builtin spawn 5\n"
    ".builtin stof 38\n"
    ".function main\n"
    "    .local float n\n"
    "    STORE_S argument_text, PARM0\n"
    "    CALL1   stof\n"
    "    STORE_F RETURN, n\n"
    "    IFNOT   n, end\n"
    "loop:\n"
    "    CALL0   spawn\n"
    "    SUB_F   n, 1, n\n"
    "    IF      n, loop\n"
    "end:\n"
    "    STORE_S \"spawned\\n\", PARM0\n"
    "    CALL1   print\n"
    "    RETURN\n"
    ".end\n";

// main, with no frame words, calls down(n) for the argument's n; down(k)
// has two frame words and calls down(k - 1) down to 0: n + 1 frames of the
// call stack in all, 2n words of the locals stack.
const char* const kRecursion =
    ".builtin print 8\n"
    ".builtin stof 38\n"
    ".function down(float k)\n"
    "    .local float less\n"
    "    IFNOT   k, bottom\n"
    "    SUB_F   k, 1, less\n"
    "    STORE_F less, PARM0\n"
    "    CALL1   down\n"
    "bottom:\n"
    "    RETURN\n"
    ".end\n"
    ".function main\n"
    "    STORE_S argument_text, PARM0\n"
    "    CALL1   stof\n"
    "    STORE_F RETURN, PARM0\n"
    "    CALL1   down\n"
    "    STORE_S \"returned\\n\", PARM0\n"
    "    CALL1   print\n"
    "    RETURN\n"
    ".end\n";

// Starts 2^30 statements untraced, switching the trace on with the last of
// them, so that the CALL of f is statement 2^30 + 1: with no limit, where
// the loop starts its count again. 5461 outer rounds of 3 * 65536 + 4
// statements, then 1 + 3 * 14563 and the CALL of traceon.
const char* const kPastASpan =
    ".builtin traceon 12\n"
    ".builtin traceoff 13\n"
    ".function f\n"
    "    STORE_F 7, PARM0\n"
    "    RETURN\n"
    ".end\n"
    ".function main\n"
    "    .local float i\n"
    "    .local float j\n"
    "    .local float c\n"
    "    STORE_F 0, j\n"
    "outer:\n"
    "    STORE_F 0, i\n"
    "inner:\n"
    "    ADD_F   i, 1, i\n"
    "    LT      i, 65536, c\n"
    "    IF      c, inner\n"
    "    ADD_F   j, 1, j\n"
    "    LT      j, 5461, c\n"
    "    IF      c, outer\n"
    "    STORE_F 0, i\n"
    "tail:\n"
    "    ADD_F   i, 1, i\n"
    "    LT      i, 14563, c\n"
    "    IF      c, tail\n"
    "    CALL0   traceon\n"
    "    CALL0   f\n"
    "    CALL0   traceoff\n"
    "    DONE\n"
    ".end\n";

// The program file assembled from [source], once per name.
std::string Program(const std::string& name, const char* source) {
    AsmResult r = Assemble(source, name + ".pasm");
    EXPECT_EQ(r.status, 0) << r.errors;
    return TempPath(name + ".pasm.dat");
}

const std::string kTool = PROGSTOOL_BIN;

struct LimitCase {
    const char* name;
    const char* program;  // kLongLoop, kSpawner, kRecursion or kPastASpan
    const char* options;  // before the program
    const char* args;     // the program's argument
    int status;
    const char* ends_with;  // the end of standard output
    const char* errors;     // standard error: the hint of a limit that ended the run
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class ToolLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ToolLimits, Edges) {
    const LimitCase& c = GetParam();
    std::string path = Program(std::string("limits-") + c.name, c.program);
    ProcessResult r = RunKeepingErrors(kTool + " run " + c.options + " " + path + " " + c.args);
    EXPECT_EQ(r.status, c.status) << r.output << r.errors;
    std::string end = c.ends_with;
    ASSERT_GE(r.output.size(), end.size()) << r.output;
    EXPECT_EQ(r.output.substr(r.output.size() - end.size()), end) << r.output;
    EXPECT_EQ(r.errors, c.errors);
}

const char* const kRunaway = "runaway loop error\nError:Program error\n";
const char* const kOverflow = "stack overflow\nError:Program error\n";
const char* const kLocals = "PR_ExecuteProgram: locals stack overflow\n\nError:Program error\n";
const char* const kNoFree = "Error:ED_Alloc: no free edicts\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolLimits,
    ::testing::Values(
        // --max-statements: the loop's 3,000,000 statements against the limit.
        LimitCase{"statements_default", kLongLoop, "", "", 1, kRunaway,
                  "progstool: an invocation may start 1000000 statements; --max-statements=N|none raises it\n"},
        LimitCase{"statements_1", kLongLoop, "--max-statements=1", "", 1, kRunaway,
                  "progstool: an invocation may start 1 statements; --max-statements=N|none raises it\n"},
        LimitCase{"statements_one_short", kLongLoop, "--max-statements=2999999", "", 1, kRunaway,
                  "progstool: an invocation may start 2999999 statements; --max-statements=N|none raises it\n"},
        LimitCase{"statements_exact", kLongLoop, "--max-statements=3000000", "", 0, "", ""},
        LimitCase{"statements_max", kLongLoop, "--max-statements=2000000000", "", 0, "", ""},
        LimitCase{"statements_none", kLongLoop, "--max-statements=none", "", 0, "", ""},
        // The CALL past a span of 2^30 statements: the limit stops at it, and
        // with none it is traced, and so is every statement after it.
        LimitCase{"statements_span_stops_at_the_call", kPastASpan, "--max-statements=1073741824", "", 1,
                  "CALL0      44(f)f()             \nlimits-statements_span_stops_at_the_call.pasm : main\n"
                  "<NO FUNCTION>\nrunaway loop error\nError:Program error\n",
                  "progstool: an invocation may start 1073741824 statements; --max-statements=N|none raises it\n"},
        LimitCase{"statements_none_traces_past_a_span", kPastASpan, "--max-statements=none", "", 0,
                  "CALL0      44(f)f()             \n"
                  "STORE_F    49(IMMEDIATE)  7.0   4(?]                 \n"
                  "RETURN     \n"
                  "CALL0      43(traceoff)traceoff() \n", ""},
        // The span ran without a CALL is charged whole: main's count is the
        // 2^30 statements to traceon's CALL and the four behind it.
        LimitCase{"statements_none_profiles_past_a_span", kPastASpan, "--profile --max-statements=none", "", 0,
                  "the CALL included\n1073741828 main\n", ""},
        // --entities: the world and N - 1 records to spawn.
        LimitCase{"entities_default_full", kSpawner, "", "255", 0, "spawned\n", ""},
        LimitCase{"entities_default_one_more", kSpawner, "", "256", 1, kNoFree, "progstool: the pool holds 256 records; --entities=N raises it\n"},
        LimitCase{"entities_1", kSpawner, "--entities=1", "1", 1, kNoFree, "progstool: the pool holds 1 records; --entities=N raises it\n"},
        LimitCase{"entities_1_none_spawned", kSpawner, "--entities=1", "0", 0, "spawned\n", ""},
        LimitCase{"entities_1000", kSpawner, "--entities=1000", "999", 0, "spawned\n", ""},
        LimitCase{"entities_1000_one_more", kSpawner, "--entities=1000", "1000", 1, kNoFree, "progstool: the pool holds 1000 records; --entities=N raises it\n"},
        LimitCase{"entities_max", kSpawner, "--entities=16777216", "2000", 0, "spawned\n", ""},
        // --max-depth: main and down(0) .. down(n), n + 2 frames.
        LimitCase{"depth_default_full", kRecursion, "", "29", 0, "returned\n", ""},
        LimitCase{"depth_default_one_more", kRecursion, "", "30", 1, kOverflow, "progstool: the call stack holds 32 frames; --max-depth=N raises it\n"},
        LimitCase{"depth_1", kRecursion, "--max-depth=1", "0", 1, kOverflow, "progstool: the call stack holds 1 frames; --max-depth=N raises it\n"},
        LimitCase{"depth_2", kRecursion, "--max-depth=2", "0", 1, kOverflow, "progstool: the call stack holds 2 frames; --max-depth=N raises it\n"},
        LimitCase{"depth_3", kRecursion, "--max-depth=3", "0", 0, "returned\n", ""},
        LimitCase{"depth_max_full", kRecursion, "--max-depth=65536 --max-locals=1048576", "65533", 0, "returned\n", ""},
        LimitCase{"depth_max_one_more", kRecursion, "--max-depth=65536 --max-locals=1048576", "65534", 1, kOverflow, "progstool: the call stack holds 65536 frames, the most --max-depth allows\n"},
        // --max-locals: down(k) saves 2 words per level.
        LimitCase{"locals_default_full", kRecursion, "--max-depth=2000", "1023", 0, "returned\n", ""},
        LimitCase{"locals_default_one_more", kRecursion, "--max-depth=2000", "1024", 1, kLocals, "progstool: the locals stack holds 2048 words; --max-locals=N raises it\n"},
        LimitCase{"locals_0", kRecursion, "--max-locals=0", "0", 1, kLocals, "progstool: the locals stack holds 0 words; --max-locals=N raises it\n"},
        LimitCase{"locals_1", kRecursion, "--max-locals=1", "0", 1, kLocals, "progstool: the locals stack holds 1 words; --max-locals=N raises it\n"},
        LimitCase{"locals_2", kRecursion, "--max-locals=2", "0", 0, "returned\n", ""},
        LimitCase{"locals_max_full", kRecursion, "--max-depth=65536 --max-locals=1048576", "65533", 0,
                  "returned\n", ""}),
    CaseName());

// Each option refuses a value out of range, or none where it does not take
// it, with a usage error that names it; nothing runs.
// --no-jit: each command takes it, and the compiled loops (the default
// where the build has them) leave every byte of the output as the
// interpreter alone does, the runaway report of a limit inside the loop too.
TEST(ToolLimits, NoJitGivesTheSameRunEveryWay) {
    const std::string path = Program("limits-no-jit", kLongLoop);
    for (const char* options : {"--max-statements=2999999", "--max-statements=1234567", "--max-statements=17",
                                "--max-statements=none"}) {
        ProcessResult compiled = RunKeepingErrors(kTool + " run " + options + " " + path);
        ProcessResult interpreted = RunKeepingErrors(kTool + " run --no-jit " + options + " " + path);
        EXPECT_EQ(compiled.status, interpreted.status) << options;
        EXPECT_EQ(compiled.output, interpreted.output) << options;
        EXPECT_EQ(compiled.errors, interpreted.errors) << options;
    }
    for (const char* command : {"run --profile", "debug --commands /dev/null", "profile -o /dev/null"}) {
        ProcessResult r = RunKeepingErrors(kTool + " " + command + " --no-jit --max-statements=2999999 " + path);
        EXPECT_EQ(r.status, 1) << command << r.errors;  // the runaway report, not a usage error (2)
        EXPECT_EQ(r.errors.find("option"), std::string::npos) << command << r.errors;
    }
}

TEST(ToolLimits, OutOfRangeIsAUsageErrorNamingTheOption) {
    std::string path = Program("limits-refused", kLongLoop);
    const struct {
        const char* option;
        const char* named;
    } cases[] = {
        {"--max-statements=0", "--max-statements"},       {"--max-statements=2000000001", "--max-statements"},
        {"--max-statements=-5", "--max-statements"},      {"--max-statements=1e6", "--max-statements"},
        {"--max-statements=", "--max-statements"},        {"--max-statements", "--max-statements"},
        {"--entities=0", "--entities"},                   {"--entities=16777217", "--entities"},
        {"--entities=none", "--entities"},                {"--max-depth=0", "--max-depth"},
        {"--max-depth=65537", "--max-depth"},             {"--max-depth=99999999999999999999", "--max-depth"},
        {"--max-locals=1048577", "--max-locals"},         {"--max-locals=none", "--max-locals"},
    };
    for (const char* command : {"run", "run --coverage=cov.info", "debug --commands /dev/null", "profile -o /dev/null"}) {
        for (const auto& c : cases) {
            ProcessResult r = RunKeepingErrors(kTool + " " + command + " " + c.option + " " + path);
            EXPECT_EQ(r.status, 2) << command << " " << c.option;
            EXPECT_EQ(r.output, "") << command << " " << c.option;
            EXPECT_NE(r.errors.find(c.named), std::string::npos) << command << " " << c.option << ": " << r.errors;
        }
    }
}

// A pool that would pass 2147483647 bytes for the program's record size is
// refused, naming --entities and the most records, though the count alone
// is in range; a count past the range is refused with the range.
TEST(ToolLimits, PoolBytesAreBoundedByTheRecordSize) {
    ProgramWriter w;
    w.Op(OP_DONE);
    w.entity_field_words = 200;  // 804-byte records: at most 2670999 of them
    int32_t main = w.Function("main");
    w.Op(OP_RETURN, 0);
    w.Main(main);
    std::string path = TempPath("limits-wide.dat");
    w.Write(path);
    ProcessResult r = RunKeepingErrors(kTool + " run --entities=2671000 " + path);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errors,
              "progstool run: --entities: 2671000 records of 804 bytes pass 2147483647 bytes; this program's records "
              "allow at most 2670999\nTry 'progstool run --help' for more information.\n");
    r = RunKeepingErrors(kTool + " run --entities=2670999 " + path);
    EXPECT_EQ(r.status, 0) << r.errors;
    r = RunKeepingErrors(kTool + " run --entities=16777217 " + path);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errors,
              "progstool run: --entities: expected a whole number from 1 to 16777216, found '16777217'\n"
              "Try 'progstool run --help' for more information.\n");
}

// With no limit option, and with every default given, each program's output
// and status are progsvm's, byte for byte, failures included.
TEST(ToolLimits, DefaultsAreProgsvms) {
    const std::string defaults = "--max-statements=1000000 --entities=256 --max-depth=32 --max-locals=2048";
    const struct {
        const char* name;
        const char* program;
        const char* args;
        const char* hint;  // on standard error alone
    } runs[] = {
        {"long", kLongLoop, "", "an invocation may start 1000000 statements; --max-statements=N|none raises it"},
        {"spawn-ok", kSpawner, "255", nullptr},
        {"spawn-full", kSpawner, "256", "the pool holds 256 records; --entities=N raises it"},
        {"deep-ok", kRecursion, "29", nullptr},
        {"deep-over", kRecursion, "30", "the call stack holds 32 frames; --max-depth=N raises it"},
        {"deep-locals", kRecursion, "1500", "the call stack holds 32 frames; --max-depth=N raises it"},
    };
    for (const auto& run : runs) {
        std::string path = Program(std::string("limits-same-") + run.name, run.program);
        ProcessResult direct = RunProgsvm(path + " " + run.args);
        for (const std::string& options : {std::string(), defaults}) {
            ProcessResult tool = RunKeepingErrors(kTool + " run " + options + " " + path + " " + run.args);
            EXPECT_EQ(tool.output, direct.output) << run.name << " " << options;
            EXPECT_EQ(tool.status, direct.status) << run.name << " " << options;
            EXPECT_EQ(tool.errors, run.hint ? "progstool: " + std::string(run.hint) + "\n" : "")
                << run.name << " " << options;
        }
    }
}

// debug, run --coverage and profile take the limits as run does: the long loop runs
// to its end with a raised limit, and stops at the default one.
TEST(ToolLimits, DebugCoverageAndProfileTakeTheLimits) {
    std::string path = Program("limits-tools", kLongLoop);
    std::string commands = TempPath("limits.commands");
    WriteText(commands, "run\n");
    std::string coverage = TempPath("limits.info");
    for (const std::string& command :
         {"debug --commands " + commands, "run --coverage=" + coverage, std::string("run --lines"),
          std::string("profile -o /dev/null")}) {
        ProcessResult raised = RunKeepingErrors(kTool + " " + command + " --max-statements=3000000 " + path);
        EXPECT_EQ(raised.status, 0) << command << ": " << raised.output;
        EXPECT_EQ(raised.output.find("runaway loop error"), std::string::npos) << command << ": " << raised.output;
        ProcessResult plain = RunKeepingErrors(kTool + " " + command + " " + path);
        EXPECT_EQ(plain.status, 1) << command;
        EXPECT_NE(plain.output.find("runaway loop error"), std::string::npos) << command << ": " << plain.output;
    }
}

}  // namespace

namespace {

// run --lines shows a run of identical stack trace lines once when it is
// three or more long, then a count of the rest; progsvm's trace lists each.
TEST(ToolLimits, DeepRecursionUnderLinesShowsARunOnce) {
    std::string path = Program("limits-deep-lines", kRecursion);
    const struct {
        const char* depth;
        const char* frames;  // the stack trace between the failing statement's line and main's
    } cases[] = {
        {"3", "limits-deep-lines.pasm : down [limits-deep-lines.pasm:8]\n"},  // a run of two: both shown
        {"4", "             ... 2 more frames of down [limits-deep-lines.pasm:8]\n"},
        {"6", "             ... 4 more frames of down [limits-deep-lines.pasm:8]\n"},
    };
    for (const auto& c : cases) {
        ProcessResult r = RunCommand(kTool + " run --lines --max-depth=" + c.depth + " " + path + " 9");
        const std::string top = "limits-deep-lines.pasm : down [limits-deep-lines.pasm:8]\n";
        const std::string trace = top + c.frames + "limits-deep-lines.pasm : main [limits-deep-lines.pasm:16]\n"
                                                   "<NO FUNCTION>\nstack overflow\n";
        EXPECT_NE(r.output.find("]\n" + trace), std::string::npos) << c.depth << ":\n" << r.output;
    }
    // A run behind a frame of another place (here the failing statement's
    // own line in the same function) is counted from its own first frame.
    std::string failing = Program("limits-deep-fails",
                                  ".builtin stof 38\n.global entity world\n.field float health\n"
                                  ".function down(float k)\n    .local float less\n    .local pointer p\n"
                                  "    IFNOT   k, bottom\n    SUB_F   k, 1, less\n    STORE_F less, PARM0\n"
                                  "    CALL1   down\n    RETURN\nbottom:\n    ADDRESS world, health, p\n"
                                  "    RETURN\n.end\n"
                                  ".function main\n    STORE_S argument_text, PARM0\n    CALL1   stof\n"
                                  "    STORE_F RETURN, PARM0\n    CALL1   down\n    RETURN\n.end\n");
    const std::string call = "limits-deep-fails.pasm : down [limits-deep-fails.pasm:10]\n";
    const std::string more = "             ... 4 more frames of down [limits-deep-fails.pasm:10]\n";
    for (const auto& [depth, frames] : {std::pair<const char*, std::string>{"2", call + call}, {"5", call + more}}) {
        ProcessResult r = RunCommand(kTool + " run --lines " + failing + " " + depth);
        EXPECT_NE(r.output.find("]\nlimits-deep-fails.pasm : down [limits-deep-fails.pasm:13]\n" + frames +
                                "limits-deep-fails.pasm : main [limits-deep-fails.pasm:20]\n<NO FUNCTION>\n"),
                  std::string::npos)
            << depth << ":\n" << r.output;
    }
    // progsvm's own trace lists every frame.
    ProcessResult plain = RunProgsvm(path + " 40");
    size_t frames = 0;
    for (size_t at = 0; (at = plain.output.find(": down\n", at)) != std::string::npos; at++) frames++;
    EXPECT_EQ(frames, 31u) << plain.output;
}

}  // namespace

namespace {

// The usage of the options, made from the option rows, reads the same in
// every command that takes them, each text wrapped behind column 18.
TEST(ToolLimits, UsageComesFromTheOptionRows) {
    const std::string block =
        "Options of the run (defaults are progsvm's; docs/limits.md):\n"
        "  --max-statements=N|none\n"
        "                  statements one invocation may start before \"runaway loop\n"
        "                  error\", 1 to 2000000000 (default 1000000); none for no limit\n"
        "  --entities=N    records of the entity pool, the world included, at most\n"
        "                  2147483647 bytes, 1 to 16777216 (default 256)\n"
        "  --max-depth=N   frames of the call stack, the start function's included, 1\n"
        "                  to 65536 (default 32)\n"
        "  --max-locals=N  words of the locals stack, 0 to 1048576 (default 2048)\n"
        "  --unknown-opcodes=at-run\n"
        "                  load statements of an unknown opcode (a compiler's guarded\n"
        "                  fast paths); one that is reached is a run-time error\n";
    for (const char* command : {"run", "debug", "profile", "debug --dap"}) {
        ProcessResult r = RunCommand(kTool + " " + command + " --help");
        EXPECT_NE(r.output.find(block), std::string::npos) << command << ":\n" << r.output;
    }
}

}  // namespace
