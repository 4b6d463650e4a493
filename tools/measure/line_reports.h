// tools/measure/line_reports.h: what progstool run and the debuggers take from the
// measuring wing: source lines in reports (run --lines) and statement coverage (run --coverage).
#pragma once

// For run --lines: reads the line table beside [program_path] and makes
// trace lines, stack traces and run-time error reports show FILE:LINE;
// true when the table is in use.
bool TOOL_EnableLineReports(const char* program_path);

// Adds the place of a fatal error while the program runs
// (TOOL_PrintFatalPlace) behind its Error: line, as a hook of the fatal
// event; only with a line table in use, so that a missing or stale one
// leaves the output as progsvm's. The debuggers print the place themselves.
void TOOL_ShowFatalPlaces();

// After the Error: line of a fatal error that the engine or a builtin
// raised while a program runs (no free edicts, the error builtins,
// OP_STATE, ...): the statement that was running as a trace line and the
// call chain as a stack trace, with FILE:LINE where the line table gives
// them. Prints nothing when no function is active, which is also the case
// at the end of a run-time error's report, whose place is shown already.
void TOOL_PrintFatalPlace();

// For run --coverage=FILE (and test's): counts every statement and branch
// of the run; its messages name [command] ("progstool run"). [program_path]
// is the program file, loaded; [source_dir] (may be null) is looked in first for the source files the tracefile names. The
// tracefile [coverage_path] (and the listing, without a line table) is
// checked now: false, with the reason on standard error, when it could not
// be written, and then the run must not start. The counts are written by
// TOOL_FinishCoverage, or by the fatal exit when the run fails.
bool TOOL_EnableCoverage(const char* command, const char* program_path, const char* coverage_path, const char* source_dir);

// At the normal end of a run with coverage: adds the counts to the
// tracefile under an exclusive lock and prints the summary on standard
// error. False when the tracefile or the listing was not written.
bool TOOL_FinishCoverage();
