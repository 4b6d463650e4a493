// fuzz/fuzz_replay.cpp: the main of a fuzz target built without libFuzzer:
// feeds each input file once to the target, so that tests replay a corpus.
//
// replay_<target> PATH...: every PATH is a file or a folder of files; the
// files run in name order. Standard error names each input before it runs,
// so a crash or a sanitizer report follows the name of its input. Status 0
// when every input ran, 1 when an input could not be read or none was found.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// The input files that [path] names: the file itself, or the regular files
// of the folder in name order; [ok] turns false when [path] names neither.
std::vector<std::string> InputsOf(const char* path, bool* ok) {
    namespace fs = std::filesystem;
    std::vector<std::string> inputs;
    std::error_code error;
    if (fs::is_regular_file(path, error)) {
        inputs.emplace_back(path);
    } else if (fs::is_directory(path, error)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(path, error))
            if (entry.is_regular_file(error)) inputs.push_back(entry.path().string());
        std::sort(inputs.begin(), inputs.end());
    } else {
        fprintf(stderr, "replay: %s: no such file or folder\n", path);
        *ok = false;
    }
    return inputs;
}

// The bytes of the file at [path]; [ok] turns false when it cannot be read.
std::vector<uint8_t> BytesOf(const std::string& path, bool* ok) {
    std::vector<uint8_t> bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (file) {
        uint8_t chunk[4096];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (!file || ferror(file)) {
        fprintf(stderr, "replay: %s: cannot be read\n", path.c_str());
        *ok = false;
    }
    if (file) fclose(file);
    return bytes;
}

}  // namespace

// Collects the inputs first, then initializes the target (which sends
// standard output nowhere) and runs each input.
int main(int argc, char** argv) {
    bool ok = true;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; i++) {
        std::vector<std::string> found = InputsOf(argv[i], &ok);
        inputs.insert(inputs.end(), found.begin(), found.end());
    }
    LLVMFuzzerInitialize(&argc, &argv);
    for (const std::string& path : inputs) {
        std::vector<uint8_t> bytes = BytesOf(path, &ok);
        fprintf(stderr, "replay: %s\n", path.c_str());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    fprintf(stderr, "replay: %zu inputs\n", inputs.size());
    if (inputs.empty()) ok = false;
    return ok ? 0 : 1;
}
