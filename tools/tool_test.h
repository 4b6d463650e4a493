// tools/tool_test.h: progstool test's record of one test's outcome and the
// writers of its three report formats (text, TAP, JUnit XML).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// What a test printed is kept up to this many bytes; the report says how
// many more there were.
constexpr size_t TOOL_TEST_OUTPUT_KEEP = 64 * 1024;

enum TOOL_TestStatus { TEST_PASSED, TEST_FAILED, TEST_SKIPPED };

// The outcome of one test, as the report shows it.
struct TOOL_TestResult {
    std::string name;                     // the test function's name
    TOOL_TestStatus status = TEST_SKIPPED;
    std::string kind;                     // of a failure: "run-time error", "error", "objerror", "fatal error",
                                          // "signal"
    std::string message;                  // of a failure: one line
    std::string place;                    // FILE:LINE of the failing statement; empty without a line table
    bool in_setup = false;                // the failure came while setup ran
    std::string report;                   // the error report as the run printed it, the fatal error's place behind it
    std::string output;                   // what the test printed (standard output and error), at most
                                          // TOOL_TEST_OUTPUT_KEEP bytes
    uint64_t output_cut = 0;              // bytes printed beyond those
    double seconds = 0;                   // wall time of the test's process
};

enum TOOL_TestFormat { TEST_FORMAT_TEXT, TEST_FORMAT_TAP, TEST_FORMAT_JUNIT };

// A report being written: the tests in the program's order go in one at a
// time; JUnit's, whose heading holds the totals, are kept until the end.
struct TOOL_TestReport {
    TOOL_TestFormat format = TEST_FORMAT_TEXT;
    FILE* out = nullptr;
    bool verbose = false;       // the output of every test, not only of failures
    std::string suite;          // the program file's name
    std::string classname;      // its name without folder and extension
    size_t total = 0;           // tests listed, skipped ones included
    size_t passed = 0, failed = 0, skipped = 0;
    double seconds = 0;
    std::string cases;          // JUnit: the testcase elements so far
};

// Starts [report] for [total] tests.
void TOOL_BeginTestReport(TOOL_TestReport* report, size_t total);

// Adds [result], the [number]th test (from 1), to [report].
void TOOL_ReportTest(TOOL_TestReport* report, size_t number, const TOOL_TestResult& result);

// Ends [report] with [summary], the "N passed, N failed" line.
void TOOL_EndTestReport(TOOL_TestReport* report, const std::string& summary);

// [bytes] as text that stays valid in an XML document or a YAML string: well-formed
// UTF-8 as it is, every control byte but tab and line end, and every byte of
// a malformed sequence, as \xhh.
std::string TOOL_TestSafeText(const std::string& bytes);
