// tools/tool_coverage.cpp: run --coverage, statement counts of one run added
// to an lcov tracefile by source line, or by statement against a listing.
#include "tools/tool_debug.h"

void TOOL_EnableCoverage(const char*, const char*) {}
