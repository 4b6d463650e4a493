// fuzz/fuzz_program.h: the fixed program of the entity text fuzz target,
// also written out as a seed of the program file target.
#pragma once

#include <cstdint>
#include <vector>

// The file image of the program that entity texts are read against.
std::vector<uint8_t> FUZZ_EntityTextProgram();
