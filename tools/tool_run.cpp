// tools/tool_run.cpp: progstool run, which runs a program file exactly as the
// interpreter does and, with --profile, prints the profile report at the end.
#include <cstdio>
#include <cstring>
#include <vector>

#include "exec/exec.h"
#include "host/host.h"
#include "host/startup.h"
#include "tools/tool.h"
#include "tools/measure/line_reports.h"
#include "tools/tool_input.h"
#include "tools/tool_output.h"

namespace {

// The line above the report: what its counts are.
const char* const profile_header =
    "profile: statements charged to each function; each CALL charges the function that makes it with every "
    "statement run since the previous CALL, the CALL included\n";

// The text is a printf format whose two %s take TOOL_LIMITS_USAGE and TOOL_SPELLINGS_USAGE in that
// order, so a literal percent sign added here must be doubled.
void Usage() {
    printf("usage: progstool run [--profile[=FILE]] PROGRAM [ARGS...]\n"
           "       progstool run [--profile[=FILE]] [--lines] [--coverage=FILE [--source-dir DIR]]\n"
           "                     [LIMITS] PROGRAM [ARGS...]\n\n"
           "Runs PROGRAM as progsvm does: the ARGS, each followed by one blank, form\n"
           "the argument text, and the start function runs to its end. Options come\n"
           "before PROGRAM; every word after it belongs to the program.\n\n"
           "  --profile       after the start function returns, print a header line and\n"
           "                  the functions charged the most statements, at most ten,\n"
           "                  highest count first\n"
           "  --profile=FILE  write that report to FILE instead\n"
           "  --lines         add FILE:LINE from the line table beside PROGRAM (its\n"
           "                  extension replaced by .lno) to every trace line, stack\n"
           "                  trace line and failing statement; behind a fatal error,\n"
           "                  the statement that was running and the call chain\n"
           "  --coverage=FILE add the statements and branches run to the lcov tracefile\n"
           "                  FILE when the run ends, with a summary per function on\n"
           "                  standard error; status 1 when FILE is not written\n"
           "                  (docs/debugging.md)\n"
           "  --source-dir DIR look for the source files the tracefile names under DIR\n"
           "                  first, then beside PROGRAM\n\n"
           "%s\n"
           "The counts: each CALL charges the function that makes it with every statement\n"
           "run since the previous CALL, the CALL included, so a caller also pays for what\n"
           "a called function ran after its own last CALL; what runs after the last CALL\n"
           "is charged to nobody. Counts start at the values the file holds.\n\n%s",
           TOOL_LIMITS_USAGE, TOOL_SPELLINGS_USAGE);
}

}  // namespace

// Returns the command's exit status: 0 after help or a run whose requested outputs were written, 1
// when one was not, otherwise the nonzero status of option parsing or of applying the limits.
int TOOL_Run(int argc, char** argv) {
    bool profile = false;
    // Stays null for a plain --profile, which sends the report to standard output; the profile
    // flag alone tells that case from no --profile.
    const char* profile_path = nullptr;
    bool lines = false;
    const char* coverage = nullptr;
    const char* source_dir = nullptr;
    TOOL_Limits limits = TOOL_DefaultLimits();
    // The handlers write to the locals above by reference, so those must outlive the parse.
    std::vector<TOOL_Option> options = {
        {"profile", 0, "FILE", true,
         [&](const char* file) {
             profile = true;
             profile_path = file;
             return 0;
         }},
        {"lines", 0, nullptr, false, TOOL_SetFlag(&lines)},
        {"coverage", 0, "FILE", false, TOOL_SetText(&coverage)},
        {"source-dir", 0, "DIR", false, TOOL_SetText(&source_dir)},
    };
    for (TOOL_Option& o : TOOL_LimitOptions("run", &limits)) options.push_back(o);
    std::vector<char*> words;  // PROGRAM and its ARGS
    int status = TOOL_ParseOptions("run", argc, argv, options, false, &words);
    if (status == TOOL_HELP) {
        Usage();
        return 0;
    }
    if (status) return status;
    if (words.empty()) return TOOL_MissingOperand("run", "PROGRAM");
    const char* path = words[0];
    // Both output names are checked before the load, so a bad one costs no run, and naming PROGRAM
    // itself is refused rather than overwritten.
    if (profile_path && !TOOL_CheckOutput("progstool run", profile_path, {path})) return 1;
    if (coverage && !TOOL_CheckOutput("progstool run", coverage, {path})) return 1;
    // Leaves out PROGRAM: for the words P a b the count is 2 and the pointer starts at a; for P
    // alone the count is 0.
    HOST_BuildArgumentText(static_cast<int>(words.size()) - 1, words.data() + 1);
    // Needs no status check: a file that cannot be read ends the process inside the call.
    TOOL_LoadProgram("run", path);
    if ((status = TOOL_ApplyLimits("run", limits))) return status;
    int32_t start = HOST_StartLoadedProgram();
    // Reports are set up before the first statement runs. Without line reports the run still goes
    // ahead, whereas failing to enable coverage ends the command.
    if (lines && TOOL_EnableLineReports(path)) TOOL_ShowFatalPlaces();
    if (coverage && !TOOL_EnableCoverage("progstool run", path, coverage, source_dir)) return 1;
    PR_ExecuteProgram(start);
    // Collects the failures of both outputs, so a profile that cannot be written does not keep the
    // coverage from being finished.
    bool written = true;
    if (profile && !profile_path) {
        fputs(profile_header, stdout);
        PR_ProfileReport();
    } else if (profile) {
        // Opened only after the run; a regular FILE keeps its old content until the close renames
        // the complete report over it.
        ToolOutput out;
        written = TOOL_OpenOutput(&out, "progstool run", profile_path);
        if (written) {
            fputs(profile_header, out.file);
            PR_ProfileReportTo(out.file);
            // The writes above go unchecked because the close tests the stream's error flag and
            // returns false for a failed write.
            written = TOOL_CloseOutput(&out, true);
        }
    }
    if (coverage && !TOOL_FinishCoverage()) written = false;
    return written ? 0 : 1;
}
