// host/host_assert.h: PR_ASSERT, the check of an invariant that this system
// keeps itself: a failure is a bug here, never a fault of the program run.
#pragma once

#include <cstdio>
#include <cstdlib>

// Prints "Error:internal check failed at FILE:LINE: WHY (CONDITION)" on
// standard output and aborts. An abort, not the status 1 of a refused or
// failed program, so that no test and no fuzzer takes it for an ordinary error.
[[noreturn]] inline void HOST_AssertFailed(const char* file, int line, const char* condition, const char* why) {
    fflush(stdout);
    printf("Error:internal check failed at %s:%d: %s (%s)\n", file, line, why, condition);
    fflush(stdout);
    abort();
}

// PR_ASSERT(condition, why): in builds without NDEBUG, ends the process
// through HOST_AssertFailed when [condition] is false; [why] says what broke.
// Under NDEBUG it compiles to nothing and [condition] is never evaluated.
#ifdef NDEBUG
#define PR_ASSERT(condition, why) static_cast<void>(sizeof(condition))
#else
#define PR_ASSERT(condition, why) \
    ((condition) ? static_cast<void>(0) : HOST_AssertFailed(__FILE__, __LINE__, #condition, (why)))
#endif
