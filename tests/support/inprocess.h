// tests/support/inprocess.h: runs engine code inside the test process: loads
// a program built by ProgramWriter, captures what it prints, and expects
// code that ends the process.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "builtins/builtins.h"
#include "entity/edict.h"
#include "exec/exec.h"
#include "host/startup.h"
#include "progs/pr_strings.h"
#include "progs/progs.h"
#include "support/progwriter.h"

// Makes [w] the live program of the test process with a fresh pool and the
// execution state of process start, in place of the program loaded before.
inline void LoadInProcess(const ProgramWriter& w) {
    std::vector<uint8_t> bytes = w.Build();
    uint8_t* buffer = static_cast<uint8_t*>(calloc(1, bytes.size() + LOAD_SLACK_BYTES));
    memcpy(buffer, bytes.data(), bytes.size());
    HOST_FreshRun(KEEP_NOTHING);  // frees the image of the test before
    PR_LoadProgsFromBuffer(buffer, static_cast<uint32_t>(bytes.size()));
    ED_CreatePool();
}

// The regular expression that matches [text] literally.
inline std::string RegexLiteral(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (strchr("\\^$.|?*+()[]{}", c)) out += '\\';
        out += c;
    }
    return out;
}

// Runs [statement] and returns what it printed on standard output; code
// that writes to a stream it is given is passed stdout.
#define CAPTURE_OUTPUT(statement)                        \
    ([&] {                                               \
        fflush(stdout);                                  \
        ::testing::internal::CaptureStdout();            \
        statement;                                       \
        fflush(stdout);                                  \
        return ::testing::internal::GetCapturedStdout(); \
    }())

// Expects [statement] to end the process with status [status] after
// printing output that [regex] matches; standard output goes to the stream
// the death test reads.
#define EXPECT_EXIT_PRINTING(statement, status, regex) \
    EXPECT_EXIT(                                       \
        {                                              \
            fflush(stdout);                            \
            dup2(2, 1);                                \
            statement;                                 \
        },                                             \
        ::testing::ExitedWithCode(status), regex)

// Expects [statement] to end the process with status 1 after printing
// exactly [output].
#define EXPECT_FATAL(statement, output) EXPECT_EXIT_PRINTING(statement, 1, "^" + RegexLiteral(output) + "$")
