// progs/pr_lines.h: line tables, the source line of every statement that a
// compiler writes beside a program file (progs.dat gives progs.lno).
//
// Layout, little-endian 32-bit words:
//   "LNOF"  version (1)  global definition count  global word count
//   field definition count  statement count  then one line per statement.
// A table is used only when its magic, version and four counts match the
// loaded program and its size is exactly what the counts give; nothing in it
// is read beyond its own size. Line 0 (or a negative line) means no line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "progs/pr_format.h"

constexpr int32_t LINES_VERSION = 1;
constexpr int LINES_HEADER_WORDS = 6;  // magic, version and the four counts

// The four counts a line table must share with its program.
struct LineCounts {
    int32_t globaldef_count;
    int32_t global_count;
    int32_t fielddef_count;
    int32_t statement_count;
};

// The line table of the loaded program and the statement to function map.
struct LineTable {
    std::vector<int32_t> line;            // by statement; empty when no table is in use
    std::vector<int32_t> function_of;     // by statement: function index, 0 for none
    std::string path;                     // the table's file, when one was read
};
extern LineTable pr_lines;

// For each of [statement_count] statements, the index of the compiled
// function among [functions] ([function_count] records) whose code holds
// it, 0 for none: the function with the greatest entry at or before it.
std::vector<int32_t> PR_MapStatements(const FunctionRecord* functions, int32_t function_count, int64_t statement_count);

// The counts of [header].
LineCounts PR_LineCountsOf(const ProgsHeader* header);

// Reads the table in [bytes] ([size] bytes) against [counts]. On success
// fills [lines] with one line per statement and returns true; otherwise
// leaves [lines] empty, puts the reason in [why] and returns false.
bool PR_ParseLines(const uint8_t* bytes, size_t size, const LineCounts& counts, std::vector<int32_t>* lines,
                   std::string* why);

// The table image for [counts] and [lines] (one per statement).
std::vector<uint8_t> PR_BuildLines(const LineCounts& counts, const std::vector<int32_t>& lines);

// The line table path of the program file [program_path]: its extension
// replaced by .lno, or .lno appended when it has none.
std::string PR_LinesPathFor(const std::string& program_path);


// Reads the line table beside the program file [program_path] and checks
// it against [counts]. Returns true with [lines] filled when it matches;
// false when there is none (silently) or it does not match or cannot be
// read (one warning on standard error).
bool PR_ReadLinesFor(const std::string& program_path, const LineCounts& counts, std::vector<int32_t>* lines);

// The counts in the header of the program file image [bytes] ([size]
// bytes, little-endian); false when the image is shorter than a header.
bool PR_LineCountsOfImage(const uint8_t* bytes, size_t size, LineCounts* counts);

// Sets up pr_lines for the loaded program from [program_path]: the
// statement to function map always, the lines when a matching table lies
// beside the file. A table that does not match is ignored with one warning
// on standard error. Returns true when lines are in use.
bool PR_LoadLines(const char* program_path);

// Sets up pr_lines for the loaded program with [lines] (one per statement,
// as PR_ParseLines gives them; empty for none) and the statement to
// function map.
void PR_UseLines(const std::vector<int32_t>& lines);

// Forgets the table and the map.
void PR_ResetLines();

// Source line of statement [s], 0 when not known.
int32_t PR_StatementLine(int32_t s);

// Index of the compiled function whose code holds statement [s], 0 for none.
int32_t PR_StatementFunction(int32_t s);

// Source file text of the function holding statement [s], "?" for none.
const char* PR_StatementFile(int32_t s);

// "FILE:LINE" of statement [s], or "" when its line is not known; valid
// until the next call.
const char* PR_StatementPlace(int32_t s);
