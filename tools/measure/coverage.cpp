// tools/measure/coverage.cpp: run --coverage, statement and branch counts of one
// run added to an lcov tracefile by source line, or by statement against a listing.
//
// The outputs are checked before the run starts and written when it ends,
// normally or by the fatal exit, so a failing run is covered up to its
// failure. Adding to the tracefile holds an exclusive lock on it from the
// read through the rename, so runs that share one lose nothing. Records of
// the tracefile that this run does not touch are kept; records of the same
// source file have their counts added.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "exec/exec.h"
#include "host/host.h"
#include "progs/pr_lines.h"
#include "progs/progs.h"
#include "tools/debug/debug.h"
#include "tools/measure/line_reports.h"
#include "tools/value_texts.h"
#include "tools/tool_input.h"
#include "tools/tool_output.h"

namespace {

const char* const LISTING_MARK = "; statement listing for coverage, written by progstool run --coverage:";
const char* COMMAND = "progstool run";  // the subcommand that its messages name

struct Coverage {
    std::vector<uint32_t> counts;  // by statement: times it ran
    std::vector<uint32_t> taken;   // by statement: times an IF or IFNOT jumped
    std::vector<uint64_t> entries; // by function: times it was entered
    std::string program_path;
    std::string path;              // the tracefile
    std::string listing;           // the statement listing, when there is no line table
    std::string source_dir;        // --source-dir
    bool written = false;          // the tracefile has been written (or tried)
} coverage;

// One branch of a BRDA record: line, block, branch.
using BranchKey = std::tuple<int64_t, int64_t, int64_t>;

// One SF record of a tracefile.
struct Record {
    std::string test_name;
    std::map<int64_t, uint64_t> lines;              // DA: line -> count
    std::map<std::string, int64_t> function_lines;  // FN: name -> line
    std::map<std::string, uint64_t> function_hits;  // FNDA: name -> count
    std::map<BranchKey, std::optional<uint64_t>> branches;  // BRDA: -> taken, none for "-" (never reached)
};

// A tracefile: its records by source file, in the order first seen.
struct Tracefile {
    std::map<std::string, Record> records;
    std::vector<std::string> order;
};

bool WriteCoverage();

// The hook: a call of a compiled function enters it; a statement is
// counted and, for a branch, whether it jumps, saturating; at a fatal
// error the counts up to it are written.
void OnEvent(const PR_HookInfo& info) {
    if (info.event == PR_HOOK_FATAL) {
        WriteCoverage();
        return;
    }
    if (info.event == PR_HOOK_CALL) {
        const size_t fn = static_cast<size_t>(info.function);
        if (fn < coverage.entries.size() && progs.functions[fn].entry_statement >= 0) coverage.entries[fn]++;
        return;
    }
    const int32_t s = info.statement;
    if (s < 0 || static_cast<size_t>(s) >= coverage.counts.size()) return;
    const Statement& st = progs.statements[s];
    if (coverage.counts[s] == UINT32_MAX) return;
    coverage.counts[s]++;
    // The branch tests all 32 bits of its word, as the loop does.
    if ((st.op == OP_IF && progs.globals[st.a].u != 0) || (st.op == OP_IFNOT && progs.globals[st.a].u == 0))
        coverage.taken[s]++;
}

uint64_t AddCounts(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// Adds [count] to the branch [b]: a branch reached once is reached.
void AddBranch(std::optional<uint64_t>* b, uint64_t count) { *b = AddCounts(b->value_or(0), count); }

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

// True when all of [text] is a decimal number (a sign only with [sign]).
bool WholeNumber(const std::string& text, bool sign, long long* value) {
    if (text.empty() || (!sign && text[0] == '-') || text[0] == '+' || isspace(static_cast<unsigned char>(text[0])))
        return false;
    errno = 0;
    char* end = nullptr;
    long long v = strtoll(text.c_str(), &end, 10);
    if (errno || *end != '\0') return false;
    *value = v;
    return true;
}

// True when all of [text] is a count: decimal digits up to the largest
// count a tracefile is written with (counts add up to it and stay there).
bool Count(const std::string& text, uint64_t* value) {
    if (text.empty() || !isdigit(static_cast<unsigned char>(text[0]))) return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = strtoull(text.c_str(), &end, 10);
    if (errno || *end != '\0') return false;
    *value = v;
    return true;
}

// [text] split at its commas into at most [parts] fields, the last taking the rest.
std::vector<std::string> Fields(const std::string& text, size_t parts) {
    std::vector<std::string> out;
    size_t at = 0;
    while (out.size() + 1 < parts) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos) break;
        out.push_back(text.substr(at, comma - at));
        at = comma + 1;
    }
    out.push_back(text.substr(at));
    return out;
}

// Reads the tracefile text [text] into [trace]. False when a non-empty
// line is no lcov record, a record lies outside an SF block, or the last
// block is not ended: then the file is not a tracefile.
bool ParseTracefile(const std::string& text, Tracefile* trace) {
    std::string line, test_name;
    Record* record = nullptr;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        line.assign(text, at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line == "end_of_record") {
            if (!record) return false;
            record = nullptr;
            continue;
        }
        size_t colon = line.find(':');
        if (colon == std::string::npos) return false;
        const std::string key = line.substr(0, colon), value = line.substr(colon + 1);
        long long n = 0, m = 0, k = 0;
        uint64_t count = 0;
        if (key == "TN") {
            if (record) return false;
            test_name = value;
            continue;
        }
        if (key == "SF") {
            if (record || value.empty()) return false;
            if (!trace->records.count(value)) trace->order.push_back(value);
            record = &trace->records[value];
            if (record->test_name.empty()) record->test_name = test_name;
            continue;
        }
        if (!record) return false;
        if (key == "DA") {
            std::vector<std::string> f = Fields(value, 3);  // line, count[, checksum]
            if (f.size() < 2 || !WholeNumber(f[0], true, &n) || !Count(f[1], &count)) return false;
            record->lines[n] = AddCounts(record->lines[n], count);
        } else if (key == "FN") {
            std::vector<std::string> f = Fields(value, 2);
            if (f.size() < 2 || !WholeNumber(f[0], true, &n) || f[1].empty()) return false;
            record->function_lines[f[1]] = n;
        } else if (key == "FNDA") {
            std::vector<std::string> f = Fields(value, 2);
            if (f.size() < 2 || !Count(f[0], &count) || f[1].empty()) return false;
            record->function_hits[f[1]] = AddCounts(record->function_hits[f[1]], count);
        } else if (key == "BRDA") {
            std::vector<std::string> f = Fields(value, 4);
            if (f.size() < 4 || !WholeNumber(f[0], true, &n) || !WholeNumber(f[1], false, &m) ||
                !WholeNumber(f[2], false, &k) || (f[3] != "-" && !Count(f[3], &count)))
                return false;
            std::optional<uint64_t>& b = record->branches[BranchKey{n, m, k}];
            if (f[3] != "-") AddBranch(&b, count);
        } else if (key == "LF" || key == "LH" || key == "FNF" || key == "FNH" || key == "BRF" || key == "BRH") {
            if (!Count(value, &count)) return false;  // worked out again when written
        } else {
            return false;
        }
    }
    return record == nullptr;
}

// Reads the tracefile at [path] into [trace]. A missing file, and an output
// that is no regular file (written in place), hold no records. False, with
// the reason on standard error, when the file is there but is no
// tracefile or cannot be read, so that it is not replaced.
bool ReadTracefile(const std::string& path, Tracefile* trace) {
    *trace = Tracefile{};
    if (path == "-") return true;  // standard output: nothing to add to
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!TOOL_ReadInput(path.c_str(), TOOL_TEXT_LIMIT, true, &bytes, &error)) {
        fprintf(stderr, "%s: not writing coverage: %s\n", COMMAND, error.c_str());
        return false;
    }
    if (!ParseTracefile(std::string(bytes.begin(), bytes.end()), trace)) {
        fprintf(stderr, "%s: not writing coverage: %s is there and is not an lcov tracefile\n", COMMAND, path.c_str());
        return false;
    }
    return true;
}

// The TN of this run: the program file's name with every other character as "_".
std::string TestName() {
    std::string name;
    for (char ch : BaseOf(coverage.program_path)) name += isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

// True when [listing] is missing or is a statement listing progstool
// wrote; otherwise says so on standard error.
bool ListingIsOurs(const std::string& listing) {
    struct stat st;
    if (stat(listing.c_str(), &st) != 0) return true;
    char first[256] = "";
    int fd = S_ISREG(st.st_mode) ? HOST_OpenWithoutWaiting(listing.c_str(), &st) : -1;
    if (FILE* existing = fd >= 0 ? fdopen(fd, "r") : nullptr) {
        if (!fgets(first, sizeof first, existing)) first[0] = '\0';
        fclose(existing);
    } else if (fd >= 0) {
        close(fd);
    }
    if (strncmp(first, LISTING_MARK, strlen(LISTING_MARK)) == 0) return true;
    fprintf(stderr, "%s: not writing coverage: %s is in the way and was not written by progstool\n", COMMAND,
            listing.c_str());
    return false;
}

// True when [path] can be written as an output: checked against the
// program file, and for a file to be made, a temporary file made and
// removed beside it. A FIFO or a device is not opened here.
bool CanWrite(const std::string& path, const std::vector<std::string>& inputs) {
    if (!TOOL_CheckOutput(COMMAND, path, inputs)) return false;
    struct stat st;
    if (path == "-" || (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))) return true;
    ToolOutput probe;
    if (!TOOL_OpenOutput(&probe, COMMAND, path)) return false;
    TOOL_CloseOutput(&probe, false);
    return true;
}

// Writes the statement listing; fills [line_of] with each statement's
// listing line. False (with a message) when a file that is not such a
// listing is in the way, or it cannot be written.
bool WriteListing(const std::string& listing, std::vector<int64_t>* line_of) {
    if (!ListingIsOurs(listing)) return false;
    ToolOutput out;
    if (!TOOL_CheckOutput(COMMAND, listing, {coverage.program_path, coverage.path}) ||
        !TOOL_OpenOutput(&out, COMMAND, listing))
        return false;
    FILE* f = out.file;
    int64_t line = 1;
    fprintf(f, "%s %s\n", LISTING_MARK, TOOL_EscapeControls(BaseOf(coverage.program_path)).c_str());
    line_of->assign(coverage.counts.size(), 0);
    int32_t previous = -1;
    for (size_t s = 0; s < coverage.counts.size(); s++) {
        int32_t fn = PR_StatementFunction(static_cast<int32_t>(s));
        if (fn != previous && fn != 0) {
            fprintf(f, "\n; function %s (%s)\n", TOOL_EscapeControls(progs.strings + progs.functions[fn].name).c_str(),
                    TOOL_EscapeControls(progs.strings + progs.functions[fn].source_file).c_str());
            line += 2;
        }
        previous = fn;
        ++line;
        fprintf(f, "@%zu\t%s\n", s, TOOL_EscapeControls(TOOL_StatementText(static_cast<int32_t>(s))).c_str());
        if (fn != 0) (*line_of)[s] = line;
    }
    return TOOL_CloseOutput(&out, true);
}

// The SF path of the source file [file]: where TOOL_FindSource finds it,
// else as written with a warning.
std::string SourcePath(const std::string& file) {
    std::string found = TOOL_FindSource(file, coverage.program_path, coverage.source_dir);
    if (!found.empty()) return TOOL_EscapeControls(found);
    fprintf(stderr, "%s: warning: source file %s not found%s beside %s; the tracefile names it as recorded\n",
            COMMAND, TOOL_EscapeControls(file).c_str(),
            coverage.source_dir.empty() ? "" : (" under " + TOOL_EscapeControls(coverage.source_dir) + " or").c_str(),
            TOOL_EscapeControls(coverage.program_path).c_str());
    return TOOL_EscapeControls(file);
}

// An exclusive lock on the tracefile at [path], held from the read to the
// rename: the file is opened (made empty when missing) and locked, and
// opened again when another run replaced it meanwhile. [fd] is -1 when
// there is nothing to lock (standard output, a device, a FIFO); [made]
// tells that this run made the file. False with a message when it cannot.
bool LockTracefile(const std::string& path, int* fd, bool* made) {
    *fd = -1;
    *made = false;
    if (path == "-") return true;
    for (int tries = 0;; tries++) {
        if (tries == 1000) {  // replaced a thousand times while this run waited
            fprintf(stderr, "%s: cannot lock %s: it keeps being replaced\n", COMMAND, path.c_str());
            return false;
        }
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return true;
        mode_t mask = umask(0);
        umask(mask);
        int f = open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666 & ~mask);
        bool new_file = f >= 0;
        if (f < 0 && errno == EEXIST) {
            f = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
            if (f < 0 && errno == ENOENT) continue;  // removed between the two opens
        }
        if (f < 0) {  // the folder is gone, or may not be written
            fprintf(stderr, "%s: cannot write %s: %s\n", COMMAND, path.c_str(), strerror(errno));
            return false;
        }
        if (fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(f);
            return true;  // not a regular file after all: written in place, unlocked
        }
        while (flock(f, LOCK_EX) != 0) {
            if (errno != EINTR) {
                fprintf(stderr, "%s: cannot lock %s: %s\n", COMMAND, path.c_str(), strerror(errno));
                close(f);
                return false;
            }
        }
        struct stat now;
        if (stat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
            *fd = f;
            *made = new_file;
            return true;
        }
        close(f);  // replaced by the run that held the lock: lock the new file
    }
}

// Adds this run's counts to [trace]: lines, functions and branches.
void AddThisRun(Tracefile* trace, const std::vector<std::string>& file_of, const std::vector<int64_t>& line_of) {
    const std::string test_name = TestName();
    auto record = [&](const std::string& file) -> Record& {
        if (!trace->records.count(file)) trace->order.push_back(file);
        Record& r = trace->records[file];
        if (r.test_name.empty()) r.test_name = test_name;
        return r;
    };
    // A line ran as often as the statement of it that ran most.
    std::map<std::string, std::map<int64_t, uint64_t>> run;
    for (size_t s = 0; s < coverage.counts.size(); s++) {
        if (!line_of[s]) continue;
        uint64_t& count = run[file_of[s]][line_of[s]];
        count = std::max<uint64_t>(count, coverage.counts[s]);
    }
    for (const auto& [file, lines] : run) {
        Record& r = record(file);
        for (const auto& [line, count] : lines) r.lines[line] = AddCounts(r.lines[line], count);
    }
    for (int32_t i = 1; i < progs.header->function_count; i++) {
        const FunctionRecord& f = progs.functions[i];
        if (f.entry_statement < 0 || static_cast<size_t>(f.entry_statement) >= coverage.counts.size()) continue;
        if (!line_of[f.entry_statement]) continue;
        Record& r = record(file_of[f.entry_statement]);
        std::string name = TOOL_EscapeControls(progs.strings + f.name);
        r.function_lines[name] = line_of[f.entry_statement];
        r.function_hits[name] = AddCounts(r.function_hits[name], coverage.entries[static_cast<size_t>(i)]);
    }
    // Each IF and IFNOT is a block of two branches on its line: 0 jumps, 1 goes on.
    std::map<std::pair<std::string, int64_t>, int64_t> blocks;
    for (size_t s = 0; s < coverage.counts.size(); s++) {
        uint16_t op = progs.statements[s].op;
        if ((op != OP_IF && op != OP_IFNOT) || !line_of[s]) continue;
        int64_t block = blocks[{file_of[s], line_of[s]}]++;
        Record& r = record(file_of[s]);
        const uint64_t ran = coverage.counts[s], jumped = coverage.taken[s];
        const uint64_t taken[2] = {jumped, ran - jumped};
        for (int64_t branch = 0; branch < 2; branch++) {
            std::optional<uint64_t>& b = r.branches[BranchKey{line_of[s], block, branch}];
            if (ran) AddBranch(&b, taken[branch]);
        }
    }
}

// Writes [trace] as a tracefile to [file].
void PrintTracefile(FILE* out, Tracefile& trace) {
    for (const std::string& file : trace.order) {
        const Record& r = trace.records[file];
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
        int branches_hit = 0;
        for (const auto& [key, taken] : r.branches) {
            const auto& [line, block, branch] = key;
            if (!taken) {
                fprintf(out, "BRDA:%lld,%lld,%lld,-\n", static_cast<long long>(line), static_cast<long long>(block),
                        static_cast<long long>(branch));
            } else {
                fprintf(out, "BRDA:%lld,%lld,%lld,%llu\n", static_cast<long long>(line), static_cast<long long>(block),
                        static_cast<long long>(branch), static_cast<unsigned long long>(*taken));
                if (*taken > 0) branches_hit++;
            }
        }
        if (!r.branches.empty()) fprintf(out, "BRF:%zu\nBRH:%d\n", r.branches.size(), branches_hit);
        int hit = 0;
        for (const auto& [line, count] : r.lines) {
            fprintf(out, "DA:%lld,%llu\n", static_cast<long long>(line), static_cast<unsigned long long>(count));
            if (count) hit++;
        }
        fprintf(out, "LF:%zu\nLH:%d\nend_of_record\n", r.lines.size(), hit);
    }
}

// Prints this run's summary on standard error: statements run of all, the
// line figure genhtml shows beside it, and statements per function.
void PrintSummary(const std::vector<std::string>& file_of, const std::vector<int64_t>& line_of) {
    size_t all = 0, ran = 0;
    std::vector<std::pair<size_t, size_t>> per(static_cast<size_t>(progs.header->function_count), {0, 0});
    std::map<std::pair<std::string, int64_t>, bool> lines;  // this run's lines: any statement of it ran
    for (size_t s = 0; s < coverage.counts.size(); s++) {
        int32_t fn = PR_StatementFunction(static_cast<int32_t>(s));
        if (!fn) continue;
        all++;
        per[fn].second++;
        if (coverage.counts[s]) {
            ran++;
            per[fn].first++;
        }
        if (line_of[s]) lines[{file_of[s], line_of[s]}] |= coverage.counts[s] != 0;
    }
    size_t lines_run = 0;
    for (const auto& [key, hit] : lines) lines_run += hit;
    auto percent = [](size_t part, size_t whole) {
        return whole ? static_cast<int>(100.0 * static_cast<double>(part) / static_cast<double>(whole)) : 0;
    };
    fprintf(stderr, "coverage: %zu of %zu statements run (%d%%), added to %s\n", ran, all, percent(ran, all),
            coverage.path.c_str());
    fprintf(stderr,
            "coverage: that figure counts statements; genhtml counts %s, a line as run when any statement of it "
            "ran: %zu of %zu in this run (%d%%)\n",
            coverage.listing.empty() ? "source lines" : "the listing's lines, one per statement", lines_run,
            lines.size(), percent(lines_run, lines.size()));
    for (int32_t i = 1; i < progs.header->function_count; i++)
        if (per[i].second)
            fprintf(stderr, "  %6zu/%-6zu %s\n", per[i].first, per[i].second,
                    TOOL_EscapeControls(progs.strings + progs.functions[i].name).c_str());
    if (!coverage.listing.empty())
        fprintf(stderr, "coverage: no line table; statements listed in %s\n", Absolute(coverage.listing).c_str());
}

// Adds this run's counts to the tracefile and prints the summary; false
// (reason on standard error) when the tracefile or the listing was not written.
bool WriteCoverage() {
    if (coverage.written) return true;
    coverage.written = true;
    PR_RemoveHook(OnEvent);
    fflush(stdout);
    const bool by_line = coverage.listing.empty();
    // Where each statement counts: a file and a line of it.
    std::vector<int64_t> line_of(coverage.counts.size(), 0);
    std::vector<std::string> file_of(coverage.counts.size());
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
        if (!WriteListing(coverage.listing, &line_of)) return false;
        const std::string listing = TOOL_EscapeControls(Absolute(coverage.listing));
        for (size_t s = 0; s < coverage.counts.size(); s++)
            if (line_of[s]) file_of[s] = listing;
    }

    int lock = -1;
    bool made = false;
    if (!LockTracefile(coverage.path, &lock, &made)) return false;
    Tracefile trace;
    bool done = ReadTracefile(coverage.path, &trace);
    if (done) {
        AddThisRun(&trace, file_of, line_of);
        ToolOutput written;
        done = TOOL_OpenOutput(&written, COMMAND, coverage.path);
        if (done) {
            PrintTracefile(written.file, trace);
            done = TOOL_CloseOutput(&written, true);
        }
    }
    if (!done && made) unlink(coverage.path.c_str());  // the empty file this run made to lock
    if (lock >= 0) close(lock);
    if (done) PrintSummary(file_of, line_of);
    return done;
}

}  // namespace

std::string TOOL_FindSource(const std::string& file, const std::string& program_path, const std::string& source_dir) {
    for (const std::string& path : TOOL_SourceCandidates(file, DirectoryOf(program_path), source_dir)) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return Absolute(path);
    }
    return "";
}

bool TOOL_EnableCoverage(const char* command, const char* program_path, const char* coverage_path, const char* source_dir) {
    COMMAND = command;
    if (pr_lines.function_of.empty()) PR_LoadLines(program_path);
    coverage.program_path = program_path;
    coverage.path = coverage_path;
    coverage.source_dir = source_dir ? source_dir : "";
    coverage.listing.clear();
    if (pr_lines.line.empty())
        coverage.listing = DirectoryOf(coverage.path) + "/" + BaseOf(coverage.program_path) + ".dis";
    // Refused before the run: what could not be written after it.
    Tracefile existing;
    if (!CanWrite(coverage.path, {program_path}) || !ReadTracefile(coverage.path, &existing)) return false;
    if (!coverage.listing.empty() &&
        (!ListingIsOurs(coverage.listing) || !CanWrite(coverage.listing, {program_path, coverage_path})))
        return false;
    coverage.counts.assign(static_cast<size_t>(std::max(progs.header->statement_count, 0)), 0);
    coverage.taken.assign(coverage.counts.size(), 0);
    coverage.entries.assign(static_cast<size_t>(progs.header->function_count), 0);
    PR_AddHook(OnEvent, PR_HOOK_CALL | PR_HOOK_STATEMENT | PR_HOOK_FATAL);
    return true;
}

bool TOOL_FinishCoverage() { return WriteCoverage(); }
