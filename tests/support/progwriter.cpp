// tests/support/progwriter.cpp: the tests' program-file writer, which lays
// out a ProgramWriter as a file image the loader reads.
#include "support/progwriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The zeroed record takes index 0, so the first Function or Builtin call returns 1 and a function
// reference of 0 stays free to mean none.
ProgramWriter::ProgramWriter() {
    FunctionRecord null_function{};
    functions.push_back(null_function);
}

// The reference is the pool's size before the append. The pool starts with one zero byte, so the
// first text gets reference 1. Equal texts are not shared: each call appends another copy.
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

// The entry is the statement count at the time of the call, so call this before the Op calls that
// make up the body. With three statements already added, the function starts at statement 3.
int32_t ProgramWriter::Function(const std::string& name, int32_t frame_start, int32_t frame_words,
                                std::vector<uint8_t> param_words) {
    FunctionRecord f{};
    f.entry_statement = static_cast<int32_t>(statements.size());
    f.frame_start = frame_start;
    f.frame_words = frame_words;
    f.name = String(name);
    f.source_file = String("test.pr");
    f.param_count = static_cast<int32_t>(param_words.size());
    // The record has room for eight sizes, so further ones are dropped here, while param_count
    // above still gives the full number.
    for (size_t i = 0; i < param_words.size() && i < 8; i++) f.param_words[i] = param_words[i];
    functions.push_back(f);
    return static_cast<int32_t>(functions.size()) - 1;
}

int32_t ProgramWriter::Builtin(const std::string& name, int32_t number) {
    FunctionRecord f{};
    // A builtin is marked by a negative entry: number 8 is stored as -8.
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

// Grows the globals just far enough to hold the word: index 70 on the initial 64 words leaves 71.
// The index must not be negative.
void ProgramWriter::SetFloat(int index, float v) {
    if (globals.size() <= static_cast<size_t>(index)) globals.resize(index + 1);
    globals[index].f = v;
}

void ProgramWriter::SetInt(int index, int32_t v) {
    if (globals.size() <= static_cast<size_t>(index)) globals.resize(index + 1);
    globals[index].i = v;
}

namespace {
// Copies the items' memory as it stands, so T must be a plain record whose layout in memory equals
// the one in the file.
template <typename T>
void Append(std::vector<uint8_t>& out, const std::vector<T>& items) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(items.data());
    out.insert(out.end(), p, p + items.size() * sizeof(T));
}
}  // namespace

// Each section's offset is the image's size just before that section is appended, which is why
// offset, count and append must stay together in this order.
std::vector<uint8_t> ProgramWriter::Build() const {
    // Leaves room for the header, whose offsets are known only once the sections behind it are in
    // place.
    std::vector<uint8_t> out(sizeof(ProgsHeader));
    ProgsHeader h{};
    h.version = 6;
    h.vars_check = 41330;
    h.strings_offset = static_cast<int32_t>(out.size());
    h.strings_size = static_cast<int32_t>(strings.size());
    // g++ 12 at -O2 takes this copy behind the header for one into the 60
    // bytes the vector held before it grew (-Warray-bounds, and with that
    // silenced -Wstringop-overread): a false positive of its range
    // analysis across the reallocation.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
    out.insert(out.end(), strings.begin(), strings.end());
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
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
    // Applied after the computed values, so an override wins: index 3 replaces bytes 12 to 15, the
    // statement count. The index must lie within the header's words, 0 to 14.
    for (const auto& [index, value] : header_override)
        memcpy(reinterpret_cast<uint8_t*>(&h) + 4 * index, &value, 4);
    memcpy(out.data(), &h, sizeof h);
    return out;
}

// Ends the test program if the file cannot be opened, rather than letting a test go on without its
// input.
void ProgramWriter::Write(const std::string& path) const {
    std::vector<uint8_t> bytes = Build();
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}
