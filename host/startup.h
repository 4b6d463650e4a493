// host/startup.h: the interpreter's start-up sequence and the fresh run, which
// call up into the loader, the builtins and the pool (host/host.h keeps the services below them).
#pragma once

#include <cstdint>

// The start-up sequence of the interpreter up to the start function:
// builds the argument text, loads [path], creates the pool and stores the
// argument text's reference. Returns the start function's number.
int32_t HOST_StartProgram(const char* path, int count, char** words);

// The start-up sequence behind the load, for a program already loaded and
// an argument text already built: creates the pool and stores the argument
// text's reference. Returns the start function's number.
int32_t HOST_StartLoadedProgram();

// What a fresh run keeps of the run before it.
enum HOST_Keep {
    KEEP_NOTHING,  // the limits of process start come back (the fuzz targets, the tests)
    KEEP_LIMITS,   // the limits in force stay: statements, call depth, locals, the pool's records
};

// Returns the process to the state of a fresh load, ready for the next
// program to be loaded: the engine's call state, the run-time texts, the
// loaded program (its buffer freed), the pool, the builtins' state, and the
// files the program opened (closed). The debugger's run again, the fuzz
// targets between inputs and the in-process tests all start a run here.
void HOST_FreshRun(HOST_Keep keep);
