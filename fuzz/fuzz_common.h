// fuzz/fuzz_common.h: what every fuzz target shares: set-up, the reset of
// the process state between inputs, and running a step that may fail.
#pragma once

#include <cstddef>
#include <cstdint>

// Once per process: standard output goes to /dev/null, with the usual
// buffer, and the builtins hand their buffers to the string table.
void FUZZ_Init();

// Frees the program image, the pool and the run-time texts and returns the
// execution state, the shared buffers and the random sequence to their start.
void FUZZ_Reset();

// Runs [step]; false when it ended through the fatal path, which in this
// build unwinds back here instead of ending the process.
bool FUZZ_Run(void (*step)());

// Loads the [size] bytes at [data] as a program file image, as if read from
// a file: a copy with the zero slack the loader expects behind it, owned by
// the image (the next reset frees it, even when loading fails).
void FUZZ_LoadImage(const uint8_t* data, size_t size);
