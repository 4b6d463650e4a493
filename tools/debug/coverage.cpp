// tools/debug/coverage.cpp: run --coverage, statement counts of one run added
// to an lcov tracefile by source line, or by statement against a listing.
//
// The counts are written when the process ends, by the normal return or
// the fatal exit alike, so a failing run is covered up to its failure.
// Records of the tracefile that this run does not touch are kept as they
// are; records of the same source file have their counts added.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "exec/exec.h"
#include "host/host.h"
#include "progs/pr_lines.h"
#include "progs/progs.h"
#include "tools/debug/debug.h"
#include "tools/debug/line_reports.h"
#include "tools/tool_input.h"
#include "tools/tool_output.h"

namespace {

const char* const LISTING_MARK = "; statement listing for coverage, written by progstool run --coverage:";

struct Coverage {
    std::vector<uint32_t> counts;  // by statement
    std::string program_path;
    std::string path;              // the tracefile
} coverage;

// One SF record of a tracefile.
struct Record {
    std::string test_name;
    std::map<int64_t, uint64_t> lines;              // DA: line -> count
    std::map<std::string, int64_t> function_lines;  // FN: name -> line
    std::map<std::string, uint64_t> function_hits;  // FNDA: name -> count
    std::vector<std::string> others;                // lines kept as they are (branch data)
};

// The statement hook: counts [s], saturating.
void CountStatement(int32_t s) {
    if (s >= 0 && static_cast<size_t>(s) < coverage.counts.size() && coverage.counts[s] != UINT32_MAX)
        coverage.counts[s]++;
}

uint64_t AddCounts(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// The folder part of [path], "." for none.
std::string DirectoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The last part of [path].
std::string BaseOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The absolute path of [path] when it exists, else [path] as it is.
std::string Absolute(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string out = real;
    free(real);
    return out;
}

// The path of a function's source file [file]: beside the program file, as
// the debugger looks for it, or as written when it is not there.
std::string SourcePath(const std::string& file) {
    if (!file.empty() && file[0] == '/') return file;
    std::string beside = DirectoryOf(coverage.program_path) + "/" + file;
    struct stat st;
    if (stat(beside.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return Absolute(beside);
    return file;
}

// Reads the tracefile at [path] into [records] (by source file, in [order]).
// A missing file, and an output that is no regular file (written in
// place), hold no records; false when the file is there but is no
// tracefile, or cannot be read, so that it is not replaced.
bool ReadTracefile(const std::string& path, std::map<std::string, Record>* records, std::vector<std::string>* order) {
    if (path == "-") return true;  // standard output: nothing to add to
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISREG(st.st_mode)) return true;  // a device or FIFO, written in place
    std::vector<uint8_t> bytes;
    std::string error;
    if (!TOOL_ReadInput(path.c_str(), TOOL_TEXT_LIMIT, true, &bytes, &error)) return false;
    const std::string text(bytes.begin(), bytes.end());
    std::string line, test_name;
    Record* record = nullptr;
    bool any = false, seen_record = false;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        line.assign(text, at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        any = true;
        if (line.rfind("TN:", 0) == 0) {
            test_name = line.substr(3);
        } else if (line.rfind("SF:", 0) == 0) {
            std::string file = line.substr(3);
            if (!records->count(file)) order->push_back(file);
            record = &(*records)[file];
            if (record->test_name.empty()) record->test_name = test_name;
            seen_record = true;
        } else if (line == "end_of_record") {
            record = nullptr;
        } else if (record && line.rfind("DA:", 0) == 0) {
            long long number = 0;
            unsigned long long count = 0;
            if (sscanf(line.c_str() + 3, "%lld,%llu", &number, &count) == 2)
                record->lines[number] = AddCounts(record->lines[number], count);
        } else if (record && line.rfind("FN:", 0) == 0) {
            size_t comma = line.find(',');
            if (comma != std::string::npos)
                record->function_lines[line.substr(comma + 1)] = atoll(line.substr(3, comma - 3).c_str());
        } else if (record && line.rfind("FNDA:", 0) == 0) {
            size_t comma = line.find(',');
            if (comma != std::string::npos) {
                std::string name = line.substr(comma + 1);
                record->function_hits[name] =
                    AddCounts(record->function_hits[name], strtoull(line.substr(5, comma - 5).c_str(), nullptr, 10));
            }
        } else if (record && (line.rfind("LF:", 0) == 0 || line.rfind("LH:", 0) == 0 || line.rfind("FNF:", 0) == 0 ||
                              line.rfind("FNH:", 0) == 0)) {
            // Summaries are worked out again when the record is written.
        } else if (record) {
            record->others.push_back(line);
        }
    }
    return !any || seen_record;
}

// The TN of this run: the program file's name with every other character as "_".
std::string TestName() {
    std::string name;
    for (char ch : BaseOf(coverage.program_path)) name += isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

// Writes the statement listing beside the tracefile; fills [line_of] with
// each statement's listing line. False (with a message) when a file that
// is not such a listing is in the way, or it cannot be written.
bool WriteListing(const std::string& listing, std::vector<int64_t>* line_of) {
    struct stat st;
    if (stat(listing.c_str(), &st) == 0) {
        char first[256] = "";
        int fd = S_ISREG(st.st_mode) ? HOST_OpenWithoutWaiting(listing.c_str(), &st) : -1;
        if (FILE* existing = fd >= 0 ? fdopen(fd, "r") : nullptr) {
            if (!fgets(first, sizeof first, existing)) first[0] = '\0';
            fclose(existing);
        } else if (fd >= 0) {
            close(fd);
        }
        if (strncmp(first, LISTING_MARK, strlen(LISTING_MARK)) != 0) {
            fprintf(stderr, "progstool run: not writing coverage: %s is in the way and was not written by progstool\n",
                    listing.c_str());
            return false;
        }
    }
    ToolOutput out;
    if (!TOOL_CheckOutput("progstool run", listing, {coverage.program_path, coverage.path}) ||
        !TOOL_OpenOutput(&out, "progstool run", listing))
        return false;
    FILE* f = out.file;
    int64_t line = 1;
    fprintf(f, "%s %s\n", LISTING_MARK, BaseOf(coverage.program_path).c_str());
    line_of->assign(coverage.counts.size(), 0);
    int32_t previous = -1;
    for (size_t s = 0; s < coverage.counts.size(); s++) {
        int32_t fn = PR_StatementFunction(static_cast<int32_t>(s));
        if (fn != previous && fn != 0) {
            fprintf(f, "\n; function %s (%s)\n", progs.strings + progs.functions[fn].name,
                    progs.strings + progs.functions[fn].source_file);
            line += 2;
        }
        previous = fn;
        ++line;
        fprintf(f, "@%zu\t%s\n", s, TOOL_StatementText(static_cast<int32_t>(s)).c_str());
        if (fn != 0) (*line_of)[s] = line;
    }
    return TOOL_CloseOutput(&out, true);
}

// At exit: adds this run's counts to the tracefile and prints the summary.
void WriteCoverage() {
    fflush(stdout);
    const bool by_line = !pr_lines.line.empty();
    std::map<std::string, Record> records;
    std::vector<std::string> order;
    if (!ReadTracefile(coverage.path, &records, &order)) {
        fprintf(stderr, "progstool run: not writing coverage: %s is there and is not an lcov tracefile\n",
                coverage.path.c_str());
        return;
    }
    // Where each statement counts: a file and a line of it.
    std::vector<int64_t> line_of(coverage.counts.size(), 0);
    std::vector<std::string> file_of(coverage.counts.size());
    std::string listing;
    if (by_line) {
        std::map<std::string, std::string> resolved;
        for (size_t s = 0; s < coverage.counts.size(); s++) {
            int32_t fn = PR_StatementFunction(static_cast<int32_t>(s));
            int32_t line = PR_StatementLine(static_cast<int32_t>(s));
            if (!fn || !line) continue;
            std::string file = PR_StatementFile(static_cast<int32_t>(s));
            auto found = resolved.find(file);
            if (found == resolved.end()) found = resolved.emplace(file, SourcePath(file)).first;
            file_of[s] = found->second;
            line_of[s] = line;
        }
    } else {
        listing = DirectoryOf(coverage.path) + "/" + BaseOf(coverage.program_path) + ".dis";
        if (!WriteListing(listing, &line_of)) return;
        listing = Absolute(listing);
        for (size_t s = 0; s < coverage.counts.size(); s++)
            if (line_of[s]) file_of[s] = listing;
    }
    const std::string test_name = TestName();
    // A line ran as often as the statement of it that ran most.
    std::map<std::string, std::map<int64_t, uint64_t>> run;
    for (size_t s = 0; s < coverage.counts.size(); s++) {
        if (!line_of[s]) continue;
        uint64_t& count = run[file_of[s]][line_of[s]];
        count = std::max<uint64_t>(count, coverage.counts[s]);
    }
    for (const auto& [file, lines] : run) {
        if (!records.count(file)) order.push_back(file);
        Record& r = records[file];
        if (r.test_name.empty()) r.test_name = test_name;
        for (const auto& [line, count] : lines) r.lines[line] = AddCounts(r.lines[line], count);
    }
    for (int32_t i = 1; i < progs.header->function_count; i++) {
        const FunctionRecord& f = progs.functions[i];
        if (f.entry_statement < 0 || static_cast<size_t>(f.entry_statement) >= coverage.counts.size()) continue;
        if (!line_of[f.entry_statement]) continue;
        Record& r = records[file_of[f.entry_statement]];
        std::string name = progs.strings + f.name;
        r.function_lines[name] = line_of[f.entry_statement];
        r.function_hits[name] = AddCounts(r.function_hits[name], coverage.counts[f.entry_statement]);
    }

    ToolOutput written;
    if (!TOOL_OpenOutput(&written, "progstool run", coverage.path)) return;  // checked when the run began
    FILE* out = written.file;
    for (const std::string& file : order) {
        const Record& r = records[file];
        fprintf(out, "TN:%s\nSF:%s\n", r.test_name.c_str(), file.c_str());
        std::vector<std::pair<int64_t, std::string>> functions;
        for (const auto& [name, line] : r.function_lines) functions.push_back({line, name});
        std::sort(functions.begin(), functions.end());
        for (const auto& [line, name] : functions) fprintf(out, "FN:%lld,%s\n", static_cast<long long>(line), name.c_str());
        int hit_functions = 0;
        for (const auto& [line, name] : functions) {
            auto found = r.function_hits.find(name);
            uint64_t count = found == r.function_hits.end() ? 0 : found->second;
            if (count) hit_functions++;
            fprintf(out, "FNDA:%llu,%s\n", static_cast<unsigned long long>(count), name.c_str());
        }
        fprintf(out, "FNF:%zu\nFNH:%d\n", functions.size(), hit_functions);
        for (const std::string& other : r.others) fprintf(out, "%s\n", other.c_str());
        int hit = 0;
        for (const auto& [line, count] : r.lines) {
            fprintf(out, "DA:%lld,%llu\n", static_cast<long long>(line), static_cast<unsigned long long>(count));
            if (count) hit++;
        }
        fprintf(out, "LF:%zu\nLH:%d\nend_of_record\n", r.lines.size(), hit);
    }
    if (!TOOL_CloseOutput(&written, true)) return;

    // The summary of this run: statements run of all, per function.
    size_t all = 0, ran = 0;
    std::vector<std::pair<size_t, size_t>> per(progs.header->function_count, {0, 0});
    for (size_t s = 0; s < coverage.counts.size(); s++) {
        int32_t fn = PR_StatementFunction(static_cast<int32_t>(s));
        if (!fn) continue;
        all++;
        per[fn].second++;
        if (coverage.counts[s]) {
            ran++;
            per[fn].first++;
        }
    }
    fprintf(stderr, "coverage: %zu of %zu statements run (%d%%), added to %s\n", ran, all,
            all ? static_cast<int>(100.0 * static_cast<double>(ran) / static_cast<double>(all)) : 0,
            coverage.path.c_str());
    for (int32_t i = 1; i < progs.header->function_count; i++)
        if (per[i].second)
            fprintf(stderr, "  %6zu/%-6zu %s\n", per[i].first, per[i].second, progs.strings + progs.functions[i].name);
    if (!listing.empty()) fprintf(stderr, "coverage: no line table; statements listed in %s\n", listing.c_str());
}

}  // namespace

// run --coverage: counts every statement and writes the tracefile at exit.
void TOOL_EnableCoverage(const char* program_path, const char* coverage_path) {
    if (pr_lines.function_of.empty()) PR_LoadLines(program_path);
    coverage.program_path = program_path;
    coverage.path = coverage_path;
    coverage.counts.assign(static_cast<size_t>(std::max(progs.header->statement_count, 0)), 0);
    pr_hooks.statement = CountStatement;
    atexit(WriteCoverage);
}
