// tests/support/progwriter.cpp: the program-file writer and process helpers of the tests.
#include "support/progwriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

ProgramWriter::ProgramWriter() {
    FunctionRecord null_function{};
    functions.push_back(null_function);
}

int32_t ProgramWriter::String(const std::string& text) {
    int32_t ref = static_cast<int32_t>(strings.size());
    strings += text;
    strings += '\0';
    return ref;
}

int ProgramWriter::Op(uint16_t op, uint16_t a, uint16_t b, uint16_t c) {
    statements.push_back({op, a, b, c});
    return static_cast<int>(statements.size()) - 1;
}

int32_t ProgramWriter::Function(const std::string& name, int32_t frame_start, int32_t frame_words,
                                std::vector<uint8_t> param_words) {
    FunctionRecord f{};
    f.entry_statement = static_cast<int32_t>(statements.size());
    f.frame_start = frame_start;
    f.frame_words = frame_words;
    f.name = String(name);
    f.source_file = String("test.pr");
    f.param_count = static_cast<int32_t>(param_words.size());
    for (size_t i = 0; i < param_words.size() && i < 8; i++) f.param_words[i] = param_words[i];
    functions.push_back(f);
    return static_cast<int32_t>(functions.size()) - 1;
}

int32_t ProgramWriter::Builtin(const std::string& name, int32_t number) {
    FunctionRecord f{};
    f.entry_statement = -number;
    f.name = String(name);
    f.source_file = String("builtins.pr");
    f.param_count = -1;
    functions.push_back(f);
    return static_cast<int32_t>(functions.size()) - 1;
}

void ProgramWriter::GlobalDef(uint16_t type, uint16_t offset, const std::string& name) {
    globaldefs.push_back({type, offset, String(name)});
}

void ProgramWriter::FieldDef(uint16_t type, uint16_t offset, const std::string& name) {
    fielddefs.push_back({type, offset, String(name)});
}

void ProgramWriter::SetFloat(int index, float v) {
    if (globals.size() <= static_cast<size_t>(index)) globals.resize(index + 1);
    globals[index].f = v;
}

void ProgramWriter::SetInt(int index, int32_t v) {
    if (globals.size() <= static_cast<size_t>(index)) globals.resize(index + 1);
    globals[index].i = v;
}

namespace {
template <typename T>
void Append(std::vector<uint8_t>& out, const std::vector<T>& items) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(items.data());
    out.insert(out.end(), p, p + items.size() * sizeof(T));
}
}  // namespace

std::vector<uint8_t> ProgramWriter::Build() const {
    std::vector<uint8_t> out(sizeof(ProgsHeader));
    ProgsHeader h{};
    h.version = 6;
    h.vars_check = 41330;
    h.strings_offset = static_cast<int32_t>(out.size());
    h.strings_size = static_cast<int32_t>(strings.size());
    out.insert(out.end(), strings.begin(), strings.end());
    h.statements_offset = static_cast<int32_t>(out.size());
    h.statement_count = static_cast<int32_t>(statements.size());
    Append(out, statements);
    h.functions_offset = static_cast<int32_t>(out.size());
    h.function_count = static_cast<int32_t>(functions.size());
    Append(out, functions);
    h.globaldefs_offset = static_cast<int32_t>(out.size());
    h.globaldef_count = static_cast<int32_t>(globaldefs.size());
    Append(out, globaldefs);
    h.fielddefs_offset = static_cast<int32_t>(out.size());
    h.fielddef_count = static_cast<int32_t>(fielddefs.size());
    Append(out, fielddefs);
    h.globals_offset = static_cast<int32_t>(out.size());
    h.global_count = static_cast<int32_t>(globals.size());
    Append(out, globals);
    h.entity_field_words = entity_field_words;
    for (const auto& [index, value] : header_override)
        memcpy(reinterpret_cast<uint8_t*>(&h) + 4 * index, &value, 4);
    memcpy(out.data(), &h, sizeof h);
    return out;
}

void ProgramWriter::Write(const std::string& path) const {
    std::vector<uint8_t> bytes = Build();
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

std::string TempPath(const std::string& name) {
    static std::string dir = [] {
        char pattern[] = "/tmp/progsvm-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return dir + "/" + name;
}

ProcessResult RunCommand(const std::string& command) {
    std::string full = command + " </dev/null 2>/dev/null";
    FILE* pipe = popen(full.c_str(), "r");
    ProcessResult result{-1, "", ""};
    if (!pipe) return result;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) result.output.append(chunk, n);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

ProcessResult RunKeepingErrors(const std::string& command) {
    static int serial = 0;
    std::string errors_path = TempPath("stderr-" + std::to_string(serial++) + ".txt");
    ProcessResult result = RunCommand("{ { " + command + " ; } 2>" + errors_path + " ; }");
    FILE* f = fopen(errors_path.c_str(), "rb");
    if (f) {
        char chunk[4096];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) result.errors.append(chunk, n);
        fclose(f);
    }
    remove(errors_path.c_str());
    return result;
}

ProcessResult RunProgsvm(const std::string& args) { return RunCommand(std::string(PROGSVM_BIN) + " " + args); }
