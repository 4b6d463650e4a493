// tests/unit/test_asm_fixture.h: runs progstool asm and dis on texts and
// files for the text-form tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "progs/pr_format.h"
#include "support/process.h"
#include "support/progwriter.h"

struct AsmResult {
    int status;                  // exit status of progstool asm
    std::string errors;          // its standard error
    bool written;                // the output file exists
    std::vector<uint8_t> bytes;  // the output file
};

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Runs [command], standard output discarded, and gives its standard error.
inline int RunForErrors(const std::string& command, std::string* errors) {
    FILE* pipe = popen((command + " 2>&1 >/dev/null </dev/null").c_str(), "r");
    char chunk[4096];
    size_t n;
    errors->clear();
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) errors->append(chunk, n);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// Assembles [source] saved as [name], run from its folder so that messages show [name].
inline AsmResult Assemble(const std::string& source, const std::string& name = "t.pasm") {
    std::string in = TempPath(name), out = TempPath(name + ".dat");
    WriteText(in, source);
    remove(out.c_str());
    AsmResult r;
    std::string folder = in.substr(0, in.size() - name.size());
    r.status = RunForErrors("cd " + folder + " && " + PROGSTOOL_BIN + " asm " + name + " -o " + name + ".dat", &r.errors);
    std::ifstream probe(out, std::ios::binary);
    r.written = probe.good();
    if (r.written) r.bytes = ReadBytes(out);
    return r;
}

// The names in [folder], sorted.
inline std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    DIR* d = opendir(folder.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// The text progstool dis prints for the file at [path].
inline std::string Disassemble(const std::string& path) {
    return RunCommand(std::string(PROGSTOOL_BIN) + " dis " + path).output;
}

// Header word [i] of a program file image.
inline int32_t HeaderWord(const std::vector<uint8_t>& f, int i) {
    int32_t v = 0;
    memcpy(&v, f.data() + 4 * i, 4);
    return v;
}

template <typename T>
T RecordAt(const std::vector<uint8_t>& f, int offset_word, int index) {
    T r;
    memcpy(&r, f.data() + HeaderWord(f, offset_word) + index * sizeof(T), sizeof(T));
    return r;
}

inline Statement StatementAt(const std::vector<uint8_t>& f, int i) { return RecordAt<Statement>(f, 2, i); }
inline FunctionRecord FunctionAt(const std::vector<uint8_t>& f, int i) { return RecordAt<FunctionRecord>(f, 8, i); }
inline Definition GlobalDefAt(const std::vector<uint8_t>& f, int i) { return RecordAt<Definition>(f, 4, i); }
inline uint32_t GlobalWord(const std::vector<uint8_t>& f, int i) { return RecordAt<uint32_t>(f, 12, i); }
inline std::string TextAt(const std::vector<uint8_t>& f, int32_t ref) {
    return std::string(reinterpret_cast<const char*>(f.data() + HeaderWord(f, 10) + ref));
}
