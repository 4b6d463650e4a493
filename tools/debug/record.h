// tools/debug/record.h: the debugger's record of a run and going back over it:
// saved states, the timeline of statements, and the reverse commands' search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// A command that changes the program's state (set): false with the reason
// printed when the program is replaying; otherwise the change is recorded.
bool DBG_RecordMayChange();
void DBG_RecordChanged();

// The commands of the record (debug.cpp's table calls them); true when the
// program goes on.
bool DBG_CmdRecord(const std::string& args);
bool DBG_CmdReverse(const std::string& kind);
void DBG_InfoRecord();

// Forgets every record (the fuzz target, between two sessions).
void DBG_ResetRecord();

// What debug.cpp gives the record: shows a stop at [s] and reads commands.
void DBG_PresentStop(int32_t s, const std::string& report, bool header, const std::string& trailer,
                     const std::vector<std::vector<std::string>>& commands);
// Whether the debugger is inside a stop at a statement (not at an error,
// the break builtin or the end).
bool DBG_AtStatementStop();
// Sets the statement hook that suits: with [recording], the one that lets
// the record see every statement first.
void DBG_UseRecordHook(bool recording);
// Runs the program again from a rewind while it is not inside a run (after
// it ended).
void DBG_ResumeRecordedRun();
