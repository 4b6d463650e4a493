// tools/debug/record.h: the debugger's record of a run and going back over it:
// saved states, the timeline of statements, and the reverse commands' search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/debug/debug_state.h"

// Thrown from a stop to put the machine back into a saved state: the run
// loop catches it and resumes from there (DBG_RecordResume).
struct DBG_Rewind {};

// The memory a record may hold unless --record-limit says otherwise.
constexpr size_t DBG_RECORD_LIMIT_DEFAULT = size_t{64} << 20;
// Statements between two saved states.
constexpr int64_t DBG_RECORD_INTERVAL = 10000;

// --record and --record-limit: every run recorded from its first statement,
// within [limit] bytes.
void DBG_RecordOptions(bool from_start, size_t limit);
// Reads SIZE of --record-limit=SIZE (bytes, or with K, M or G); false when
// it is none or 0.
bool DBG_ParseRecordLimit(const std::string& text, size_t* bytes);

// Whether a record is on (recording, or going over it).
bool DBG_Recording();
// Whether the program is at a point before the end of its record: what it
// does from here is replayed.
bool DBG_Replaying();
// Whether a reverse command is replaying on its way: the program stops
// nowhere else (the break builtin included) until it arrives.
bool DBG_ReverseUnderWay();

// The statement hook's part (only while a record is on): counts the statement, saves states, replays
// and carries out a reverse command in progress. True when the record took
// the statement over (the hook has nothing more to do there).
bool DBG_RecordStatement(int32_t s);

// A new run begins (run, start, or after kill): the record of the last one
// is dropped; with --record a new one starts at the first statement.
void DBG_RecordNewRun();
// After a DBG_Rewind: puts back the state chosen and goes on from there
// until the invocation returns.
void DBG_RecordResume();
// The program returned from its start function: true when a reverse command
// in progress goes on (the run loop resumes again).
bool DBG_RecordRunEnded();
// A run-time or fatal error stopped the program at the statement counted last.
void DBG_RecordFailed();

// Every stop calls these around its commands: what was printed while
// replaying is dropped and the stop prints; going on replaying, the
// program's output is dropped again.
void DBG_RecordStopBegins();
void DBG_RecordStopEnds();

// A change of the program's state by the debugger (set, setVariable):
// false with the reason in [why] while the program is replaying; once
// made, DBG_RecordChanged records it.
bool DBG_RecordMayChange(std::string* why);
void DBG_RecordChanged();

enum DBG_ReverseKind { REVERSE_STEPI, REVERSE_NEXTI, REVERSE_STEP, REVERSE_NEXT, REVERSE_FINISH, REVERSE_CONTINUE };

// Where a reverse command stopped, and why.
struct DBG_ReverseStop {
    DBG_ReverseKind kind;
    bool history_start;                         // at the start of what the record keeps
    std::vector<DBG_StopInfo::Hit> breakpoints;  // breakpoints that stop here
    std::vector<DBG_StopInfo::Change> watches;   // old_value: the value the command came back from; new_value (when
                                                 // old_ok) the one here, before the statement that wrote it
};

// What a front end gives the record.
struct DBG_RecordFront {
    void (*present)(int32_t s, const DBG_ReverseStop& stop);  // shows the stop at [s] and serves the stop
    bool (*at_statement_stop)();                               // stopped at a statement (not an error, the break builtin, the end)
    void (*use_hook)(bool recording);                          // sets the statement hook for a record on or off
};
void DBG_RecordFrontEnd(const DBG_RecordFront& front);

enum DBG_ReverseStart {
    REVERSE_GOES,      // the caller throws DBG_Rewind (after the end: resumes the run)
    REVERSE_AT_START,  // the stop is at the start of the record: nothing to go back to
    REVERSE_REFUSED,   // [why] says why
};
// Starts reverse command [kind] from the stop now.
DBG_ReverseStart DBG_StartReverse(DBG_ReverseKind kind, std::string* why);

// The command line's record and info record.
bool DBG_CmdRecord(const std::string& args);
void DBG_InfoRecord();

// Forgets every record (the fuzz target, between two sessions).
void DBG_ResetRecord();

