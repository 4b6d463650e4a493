// fuzz/fuzz_dis.cpp: fuzz target for progstool dis and info: any bytes are
// disassembled, then loaded and, when the loader takes them, described.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_common.h"
#include "progs/progs.h"
#include "tools/tool.h"

namespace {

const uint8_t* input_data;
size_t input_size;

// progstool info's steps on the image of the current input.
void LoadAndDescribe() {
    if (input_size == 0) return;
    FUZZ_LoadImage(input_data, input_size);
    TOOL_PrintInfo("fuzz.dat");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FUZZ_Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x7FFFFFFFu - LOAD_SLACK_BYTES) return 0;
    // The text holds printable ASCII and line ends only: every text of the
    // file, names included, is escaped where it is shown.
    std::string text = TOOL_Disassemble(std::vector<uint8_t>(data, data + size), "fuzz\n.dat");
    static const std::string allowed = [] {
        std::string set = "\n";
        for (char c = 0x20; c < 0x7F; c++) set += c;
        return set;
    }();
    if (text.empty() || text.back() != '\n' || strspn(text.c_str(), allowed.c_str()) != text.size()) abort();
    input_data = data;
    input_size = size;
    FUZZ_Run(LoadAndDescribe);
    FUZZ_Reset();
    return 0;
}
