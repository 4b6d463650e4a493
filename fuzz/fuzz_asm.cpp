// fuzz/fuzz_asm.cpp: fuzz target for progstool asm: any text either fails
// with FILE:LINE, or gives a program file whose dis text assembles to the same bytes.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_common.h"
#include "tools/tool.h"
#include "tools/text/asm.h"

namespace {

// Files far smaller than the format allows keep each input quick.
constexpr int64_t MAX_FILE = 1 << 20;

[[noreturn]] void Finding(const char* what, const std::string& detail) {
    fprintf(stderr, "fuzz_asm: %s\n%s\n", what, detail.c_str());
    abort();
}

// True for "fuzz.pasm:N: ..." with a line number N >= 1; a message about the
// file as a whole is allowed only where no line is to blame.
bool NamesItsLine(const std::string& message) {
    const std::string prefix = "fuzz.pasm:";
    if (message.rfind(prefix, 0) != 0) return false;
    size_t i = prefix.size();
    if (i < message.size() && message[i] == ' ')
        return message.find("this is a program file") != std::string::npos ||
               message.find(" would end at byte ") != std::string::npos;
    size_t digits = 0;
    while (i < message.size() && isdigit(static_cast<unsigned char>(message[i]))) i++, digits++;
    return digits > 0 && message[prefix.size()] != '0' && i < message.size() && message[i] == ':';
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FUZZ_Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<uint8_t> first, second;
    std::string error;
    if (!ASM_Assemble("fuzz.pasm", text, MAX_FILE, &first, &error)) {
        if (!NamesItsLine(error)) Finding("an error without FILE:LINE", error);
        return 0;
    }
    std::string listing = TOOL_Disassemble(first, "fuzz.dat");
    if (!ASM_Assemble("fuzz.dis", listing, MAX_FILE, &second, &error)) Finding("the dis text is refused", error + "\n" + listing);
    if (second != first) Finding("the dis text assembles to other bytes", listing);
    return 0;
}
