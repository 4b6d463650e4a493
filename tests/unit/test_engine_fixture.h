// tests/unit/test_engine_fixture.h: loads a program into the test process and
// runs engine code in a child process whose standard output the test reads.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "entity/edict.h"
#include "exec/exec.h"
#include "progs/pr_strings.h"
#include "progs/progs.h"
#include "support/inprocess.h"

// Makes [w] the live program of the test process (see support/inprocess.h).
inline void LoadEngineProgram(const ProgramWriter& w) { LoadInProcess(w); }

struct ChildResult {
    int status;          // exit status; 0 when [body] returned
    std::string output;  // everything the child printed to standard output
};

inline bool operator==(const ChildResult& x, const ChildResult& y) {
    return x.status == y.status && x.output == y.output;
}
inline void PrintTo(const ChildResult& r, std::ostream* os) { *os << "status " << r.status << ", output:\n" << r.output; }

// Runs [body] in a forked child with standard output into a pipe, so that
// code which ends the process can be tested; the child flushes and exits 0
// when [body] returns.
inline ChildResult RunInChild(const std::function<void()>& body) {
    fflush(stdout);
    int fds[2];
    if (pipe(fds) != 0) abort();
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        close(fds[1]);
        body();
        fflush(stdout);
        _exit(0);
    }
    close(fds[1]);
    ChildResult result{-1, ""};
    char chunk[4096];
    ssize_t n;
    while ((n = read(fds[0], chunk, sizeof chunk)) > 0) result.output.append(chunk, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}
