// tools/debug/line_reports.h: what progstool run takes from the debug wing:
// source lines in its reports (run --lines) and statement coverage (run --coverage).
#pragma once

// For run --lines: reads the line table beside [program_path] and makes
// trace lines, stack traces and run-time error reports show FILE:LINE.
void TOOL_EnableLineReports(const char* program_path);

// For run --coverage=FILE: counts every statement of the run and writes the
// tracefile [coverage_path] when the process ends, normally or not.
// [program_path] is the program file; call after it is loaded.
void TOOL_EnableCoverage(const char* program_path, const char* coverage_path);
