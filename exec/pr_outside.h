// exec/pr_outside.h: what comes into a run from outside the machine, logged
// on a recorded run and fed back when the run is replayed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// How the builtins that reach outside the machine (input, files, the
// environment, commands, random numbers) do it. progsvm only ever has
// OUTSIDE_DIRECT: each such builtin tests the mode once, so a run that is
// not recorded pays one test per call of those builtins and nothing per
// statement.
enum PR_OutsideMode : uint8_t {
    OUTSIDE_DIRECT,    // reach outside, log nothing
    OUTSIDE_LOGGED,    // reach outside and log what came in (a recorded run)
    OUTSIDE_REPLAYED,  // reach nothing: what came in is read back from the log
};
extern PR_OutsideMode pr_outside_mode;

// What one call brought in.
enum PR_OutsideKind : uint8_t {
    IN_WORD,         // a word of standard input: [bytes]
    IN_ENVIRONMENT,  // an environment value: [value] the pointer the library gave (0 when unset)
    IN_OPEN,         // a file opened: [value] the descriptor or -1
    IN_LINE,         // the reads of one line: [bytes] read one by one, [value] the result of the read that ended it, 1 when none did
    IN_DRAW,         // a random draw: [value]
};

struct PR_OutsideEntry {
    int64_t value;
    std::string bytes;
    PR_OutsideKind kind;
};

// The log of a recorded run: entry n (counted from the run's first) sits
// at entries[first + n - base]. A vector, so that a process that never
// records builds nothing at start-up; the entries dropped from its front
// are removed in bulk.
struct PR_OutsideLog {
    std::vector<PR_OutsideEntry> entries;
    size_t first = 0;     // the index of the first entry kept
    size_t base = 0;      // the number of the first entry kept
    size_t next = 0;      // OUTSIDE_REPLAYED: the number of the entry read next
    size_t bytes = 0;     // memory the entries hold, roughly
};
// The log: made at its first use and never destroyed, so that a process
// that never records builds nothing for it, at start-up or at exit.
PR_OutsideLog& PR_OutsideLogOf();

// The number of the entry that the next call logs or reads.
size_t PR_OutsidePosition();

// OUTSIDE_LOGGED: appends an entry.
void PR_LogOutside(PR_OutsideKind kind, int64_t value, const char* bytes = "", size_t size = 0);

// OUTSIDE_REPLAYED: the next entry, which must be of [kind]: a replay
// that asks for anything else has left the recorded run, and the process
// ends through FatalError.
const PR_OutsideEntry& PR_ReplayOutside(PR_OutsideKind kind);

// Forgets the entries before number [position] (older saved states are gone).
void PR_DropOutsideBefore(size_t position);

// An empty log in OUTSIDE_DIRECT mode.
void PR_ResetOutside();
