// tools/debug/debug_state.h: the debugger's records shared by its files: the
// stop, the frames of the stopped program, breakpoints, watches, displays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "progs/pr_format.h"

// A place of a value the debugger reads or writes.
struct DBG_Place {
    bool ok;            // false: [error] says why
    std::string error;
    std::string name;   // as the user wrote it
    bool in_pool;       // an entity field: [at] is a byte offset in the pool
    int32_t at;         // global word index, or pool byte offset
    unsigned type;      // definition type, TYPE_FLOAT when none is known
    bool typed;         // a definition gave the type
};

// One frame of the stopped program, newest first.
struct DBG_Frame {
    const FunctionRecord* function;
    int32_t statement;  // the statement that frame is at
};

enum DBG_BreakKind { BREAK_STATEMENTS, BREAK_WATCH };

struct DBG_Breakpoint {
    int number;
    DBG_BreakKind kind;
    bool temporary;                   // tbreak: deleted at its first stop
    std::vector<int32_t> statements;  // where it stops
    std::string what;                 // as shown by info breakpoints
    int hits;
    DBG_Place place;                  // a watch: the value watched
    std::vector<uint32_t> old_words;  // a watch: the value last seen
};

struct DBG_State {
    bool started;             // run was given
    bool ended;               // the program returned from its start function
    bool failed;              // stopped at a run-time or fatal error
    int32_t stop_statement;   // the statement the program is stopped at
    int selected;             // the frame that print, list and info locals use
    std::vector<DBG_Breakpoint> breakpoints;
    int next_number = 1;
    std::vector<std::string> displays;
    std::string source_dir;   // --source-dir
    std::string program_dir;  // the folder of the program file
};
extern DBG_State dbg;

// [text] without leading and trailing blanks and line ends.
std::string DBG_Trim(const std::string& text);

// A whole decimal number in all of [text]; false when it is none.
bool DBG_ParseNumber(const std::string& text, int64_t* value);

// Frames of the stopped program, newest first; empty when not stopped.
std::vector<DBG_Frame> DBG_Frames();

// Resolves [text]: NAME (a local of the selected frame, then a global),
// #WORD, or ENTITY.FIELD with ENTITY an entity number or a name holding one.
DBG_Place DBG_Resolve(const std::string& text);

// The words of [place] as the selected frame sees them; false when they lie
// outside their store.
bool DBG_ReadPlace(const DBG_Place& place, std::vector<uint32_t>* words);

// Prints "NAME = VALUE" for [text], or the reason it cannot be shown.
void DBG_Print(const std::string& text);

// set NAME = VALUE.
void DBG_Set(const std::string& text);

// The value of [place] in [words] as text.
std::string DBG_ValueText(const DBG_Place& place, const std::vector<uint32_t>& words);

// "name (param = value, ...)" of frame [k].
std::string DBG_FrameTitle(int k);

// The source line [line] of [file] (a function's source file text), or
// false when the file cannot be found.
bool DBG_SourceLine(const std::string& file, int32_t line, std::string* text);

// Prints the line or statement the program is at in frame [k]: "LINE\tTEXT"
// from the source, or "@S\tSTATEMENT" when no source line is at hand.
void DBG_ShowPosition(int k);

// The info, list and backtrace commands.
void DBG_Backtrace(const std::string& args);
void DBG_InfoLocals();
void DBG_InfoGlobals();
void DBG_InfoFunctions();
void DBG_InfoEntities();
void DBG_List(const std::string& args);
void DBG_ListReset();  // a bare list goes on around the next stop or frame selected
