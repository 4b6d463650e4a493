// host/startup.h: the interpreter's start-up sequence, which calls up into the
// loader, the builtins and the pool (host/host.h keeps the services below them).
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
