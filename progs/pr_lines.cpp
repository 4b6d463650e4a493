// progs/pr_lines.cpp: reading, checking and building line tables, and the map
// from each statement to the function whose code holds it.
#include "progs/pr_lines.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "progs/progs.h"

LineTable pr_lines;

namespace {

constexpr uint8_t LINES_MAGIC[4] = {'L', 'N', 'O', 'F'};

// The little-endian word at byte [at] of [bytes]; the caller has checked the size.
int32_t WordAt(const uint8_t* bytes, size_t at) {
    uint32_t v = static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
                 static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    return static_cast<int32_t>(v);
}

// Appends [value] to [out] as a little-endian word.
void PutWord(std::vector<uint8_t>& out, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; i++) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads the whole file at [path] into [out]; false when it cannot be read.
// A file that is not a regular file, or a kernel file that gives its size
// as 0, is not read; one larger than [limit] bytes is read up to one byte
// past it.
bool ReadFile(const std::string& path, size_t limit, std::vector<uint8_t>* out, bool* missing) {
    *missing = false;
    struct stat st;
    int fd = HOST_OpenWithoutWaiting(path.c_str(), &st);
    if (fd < 0) {
        *missing = errno == ENOENT;
        return false;
    }
    // A kernel file whose size reads 0 may have reads that wait: refused.
    bool plain = S_ISREG(st.st_mode) && (st.st_size > 0 || !HOST_IsKernelFile(fd));
    FILE* f = plain ? fdopen(fd, "rb") : nullptr;
    if (!f) {
        close(fd);
        return false;
    }
    out->clear();
    uint8_t chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (out->size() + n > limit) {
            out->insert(out->end(), chunk, chunk + std::min(n, limit + 1 - out->size()));
            break;
        }
        out->insert(out->end(), chunk, chunk + n);
    }
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// Builds pr_lines.function_of for the loaded program.
void MapStatementsToFunctions() {
    pr_lines.function_of.clear();
    if (!progs.header) return;
    pr_lines.function_of = PR_MapStatements(progs.functions, progs.header->function_count, progs.header->statement_count);
}

}  // namespace

// Each statement belongs to the compiled function with the greatest entry at
// or before it, the lowest function number among equal entries.
std::vector<int32_t> PR_MapStatements(const FunctionRecord* functions, int32_t function_count, int64_t statement_count) {
    std::vector<int32_t> function_of(statement_count > 0 ? static_cast<size_t>(statement_count) : 0, 0);
    std::vector<std::pair<int64_t, int32_t>> entries;  // entry statement, function
    for (int32_t i = 1; i < function_count; i++) {
        int64_t entry = functions[i].entry_statement;
        if (entry >= 0 && entry < statement_count) entries.push_back({entry, i});
    }
    // Sorted, then one entry per statement (the lowest function number):
    // each run of statements ends where the next entry begins.
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const auto& x, const auto& y) { return x.first == y.first; }),
                  entries.end());
    for (size_t k = 0; k < entries.size(); k++) {
        int64_t end = k + 1 < entries.size() ? entries[k + 1].first : statement_count;
        for (int64_t s = entries[k].first; s < end; s++) function_of[s] = entries[k].second;
    }
    return function_of;
}

// The four counts of the loaded header [header].
LineCounts PR_LineCountsOf(const ProgsHeader* header) {
    return {header->globaldef_count, header->global_count, header->fielddef_count, header->statement_count};
}

// Checks magic, version, counts and size in that order; the first that
// differs is the reason given.
bool PR_ParseLines(const uint8_t* bytes, size_t size, const LineCounts& counts, std::vector<int32_t>* lines,
                   std::string* why) {
    lines->clear();
    const size_t header_bytes = 4 * LINES_HEADER_WORDS;
    if (size < 4 || memcmp(bytes, LINES_MAGIC, 4) != 0) {
        *why = "it does not begin with LNOF";
        return false;
    }
    if (size < header_bytes) {
        *why = "it is shorter than its header";
        return false;
    }
    int32_t version = WordAt(bytes, 4);
    if (version != LINES_VERSION) {
        *why = "its version is " + std::to_string(version) + ", not " + std::to_string(LINES_VERSION);
        return false;
    }
    const char* names[4] = {"global definition count", "global word count", "field definition count",
                            "statement count"};
    const int32_t expected[4] = {counts.globaldef_count, counts.global_count, counts.fielddef_count,
                                 counts.statement_count};
    for (int i = 0; i < 4; i++) {
        int32_t got = WordAt(bytes, 8 + 4 * static_cast<size_t>(i));
        if (got != expected[i]) {
            *why = std::string("its ") + names[i] + " is " + std::to_string(got) + ", the program's " +
                   std::to_string(expected[i]);
            return false;
        }
    }
    if (counts.statement_count < 0) {
        *why = "the program's statement count is negative";
        return false;
    }
    uint64_t want = header_bytes + 4 * static_cast<uint64_t>(counts.statement_count);
    if (size != want) {
        *why = "it holds " + std::to_string(size) + " bytes, not the " + std::to_string(want) +
               " its statement count gives";
        return false;
    }
    lines->resize(static_cast<size_t>(counts.statement_count));
    for (int32_t s = 0; s < counts.statement_count; s++)
        (*lines)[s] = WordAt(bytes, header_bytes + 4 * static_cast<size_t>(s));
    return true;
}

// The table image: magic, version, the counts, then [lines].
std::vector<uint8_t> PR_BuildLines(const LineCounts& counts, const std::vector<int32_t>& lines) {
    std::vector<uint8_t> out(LINES_MAGIC, LINES_MAGIC + 4);
    PutWord(out, LINES_VERSION);
    PutWord(out, counts.globaldef_count);
    PutWord(out, counts.global_count);
    PutWord(out, counts.fielddef_count);
    PutWord(out, counts.statement_count);
    for (int32_t line : lines) PutWord(out, line);
    return out;
}

// The .lno path beside [program_path].
std::string PR_LinesPathFor(const std::string& program_path) {
    size_t slash = program_path.find_last_of('/');
    size_t dot = program_path.find_last_of('.');
    size_t base = slash == std::string::npos ? 0 : slash + 1;
    // A leading dot starts a hidden name, not an extension.
    if (dot == std::string::npos || dot <= base) return program_path + ".lno";
    return program_path.substr(0, dot) + ".lno";
}

// Reads and checks the table beside [program_path]; one warning when it does not match.
bool PR_ReadLinesFor(const std::string& program_path, const LineCounts& counts, std::vector<int32_t>* lines) {
    lines->clear();
    std::string path = PR_LinesPathFor(program_path);
    // A matching table is exactly this long; one byte more is enough to tell.
    size_t limit = 4 * LINES_HEADER_WORDS + 4 * static_cast<size_t>(std::max(counts.statement_count, 0));
    std::vector<uint8_t> bytes;
    bool missing = false;
    if (!ReadFile(path, limit, &bytes, &missing)) {
        if (!missing) fprintf(stderr, "progstool: warning: cannot read the line table %s; no lines shown\n", path.c_str());
        return false;
    }
    std::string why;
    if (!PR_ParseLines(bytes.data(), bytes.size(), counts, lines, &why)) {
        fprintf(stderr, "progstool: warning: the line table %s does not match %s (%s); no lines shown\n",
                path.c_str(), program_path.c_str(), why.c_str());
        return false;
    }
    return true;
}

// The counts from the raw header words of a file image.
bool PR_LineCountsOfImage(const uint8_t* bytes, size_t size, LineCounts* counts) {
    if (size < 4 * PROGS_HEADER_WORDS) return false;
    // Header words 5, 13, 7 and 3: global definitions, global words, field definitions, statements.
    *counts = {WordAt(bytes, 4 * 5), WordAt(bytes, 4 * 13), WordAt(bytes, 4 * 7), WordAt(bytes, 4 * 3)};
    return true;
}

// The map and, when a matching table lies beside [program_path], the lines.
bool PR_LoadLines(const char* program_path) {
    PR_ResetLines();
    MapStatementsToFunctions();
    if (!progs.header) return false;
    if (!PR_ReadLinesFor(program_path, PR_LineCountsOf(progs.header), &pr_lines.line)) return false;
    pr_lines.path = PR_LinesPathFor(program_path);
    return true;
}

// The map, and [lines] when it has one entry per statement.
void PR_UseLines(const std::vector<int32_t>& lines) {
    PR_ResetLines();
    MapStatementsToFunctions();
    if (progs.header && lines.size() == static_cast<size_t>(std::max(progs.header->statement_count, 0)))
        pr_lines.line = lines;
}

// Forgets the table and the map.
void PR_ResetLines() {
    pr_lines.line.clear();
    pr_lines.function_of.clear();
    pr_lines.path.clear();
}

// The line of [s], 0 when unknown or out of range.
int32_t PR_StatementLine(int32_t s) {
    if (s < 0 || static_cast<size_t>(s) >= pr_lines.line.size()) return 0;
    return pr_lines.line[s] > 0 ? pr_lines.line[s] : 0;
}

// The function holding [s], 0 for none.
int32_t PR_StatementFunction(int32_t s) {
    if (s < 0 || static_cast<size_t>(s) >= pr_lines.function_of.size()) return 0;
    return pr_lines.function_of[s];
}

// The source file text of the function holding [s].
const char* PR_StatementFile(int32_t s) {
    int32_t fn = PR_StatementFunction(s);
    if (fn == 0) return "?";
    return progs.strings + progs.functions[fn].source_file;
}

// "FILE:LINE" of [s] in a static buffer, or "".
const char* PR_StatementPlace(int32_t s) {
    static char buffer[512];
    int32_t line = PR_StatementLine(s);
    if (line == 0) return "";
    snprintf(buffer, sizeof buffer, "%s:%d", PR_StatementFile(s), line);
    return buffer;
}
