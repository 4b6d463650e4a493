// host/fuzz_unwind.h: the fuzz build's way back from the fatal exit. Only a
// build with PROGSVM_FUZZ defined has it; every other build ends the process.
#pragma once

#ifdef PROGSVM_FUZZ

// What HOST_FuzzUnwind throws; the fuzz targets catch it around each input.
struct FuzzUnwind {
    int unused;
};

// Called by FatalError after its message is printed: hands control back to
// the fuzz target that runs the current input instead of ending the process.
[[noreturn]] void HOST_FuzzUnwind();

#endif
