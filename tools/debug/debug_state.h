// tools/debug/debug_state.h: the model of a stopped program that both front
// ends share: the stop, its frames, breakpoints, watches, steps, displays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "progs/pr_format.h"
#include "tools/debug/debug_expr.h"

// One frame of the stopped program, newest first.
struct DBG_Frame {
    const FunctionRecord* function;
    int32_t statement;  // the statement that frame is at
};

enum DBG_BreakKind { BREAK_STATEMENTS, BREAK_WATCH };

// A hit condition's test of the hit count against its number.
enum DBG_HitTest { HIT_ALWAYS, HIT_FROM, HIT_EQUAL, HIT_UNEQUAL, HIT_BELOW, HIT_AT_MOST, HIT_ABOVE, HIT_AT_LEAST, HIT_EVERY };

// A breakpoint or a watch, as every front end sets it.
struct DBG_Breakpoint {
    int number;                        // the command line's N, the adapter's id
    DBG_BreakKind kind;
    bool temporary;                    // tbreak: deleted at its first stop
    bool enabled = true;               // disable: kept but passed over
    std::vector<int32_t> statements;   // where it stops
    std::string what;                  // as shown by info breakpoints
    int64_t hits = 0;                  // stops counted (the condition held)
    int64_t ignore = 0;                // hits still to pass over (ignore N COUNT)
    DBG_Expression condition;          // break ... if EXPR, condition N EXPR; root -1 for none
    std::string hit_condition;         // as given: N (from the Nth hit on), ==, !=, <, <=, >, >= or % N
    DBG_HitTest hit_test = HIT_ALWAYS; // ... and as tested
    int64_t hit_count = 0;
    std::string log_message;           // a log point: this text, {EXPR} replaced by its value, in place of a stop
    std::string source;                // where it was asked for: FILE of FILE:LINE, or a FUNCTION ("" for others)
    bool by_function = false;          // [source] names a function
    int32_t line = 0;                  // the line it stands at (of FILE:LINE, moved to one with statements)
    std::string problem;               // why it has no statements (not loaded, no code, a bad condition)
    std::vector<std::string> commands; // commands N ... end: run at each stop; "silent" first hides the stop
    DBG_Expression watched;            // a watch: the expression
    DBG_Value old_value;               // a watch: the value last seen
    bool old_ok = false;               // a watch: [old_value] could be read
    int32_t scope_depth = 0;           // a watch on a local: the call depth of the frame it was set in; 0 for none
};

// A display: shown at every stop under the number it got.
struct DBG_Display {
    int number;
    std::string expression;
    bool hex;  // display/x
};

// How the program goes on after a stop.
enum DBG_StepKind {
    STEP_NONE,      // run until a breakpoint or watch
    STEP_STEPI,     // stop at the next statement
    STEP_NEXTI,     // the next statement of this frame or an older one
    STEP_STEP,      // a new line, into calls
    STEP_NEXT,      // a new line of this frame or an older one
    STEP_UNTIL,     // next, never stopping on a jump back
    STEP_FINISH,    // until the frame returns
    STEP_LOCATION,  // until a place, or the frame returns
};

struct DBG_Step {
    DBG_StepKind kind = STEP_NONE;
    int32_t depth = 0;                      // call depth of the frame the step began in
    int32_t line = 0;                       // its line then, 0 when none is known
    int32_t statement = 0;                  // its statement then
    const FunctionRecord* function = nullptr;
    std::vector<int32_t> location;          // STEP_LOCATION: where to stop
    bool returned = false;                  // STEP_FINISH: a RETURN of that frame was seen
};

// What DBG_CheckStatement found at a statement.
struct DBG_StopInfo {
    bool stop = false;
    struct Hit {
        int number;
        bool temporary;
        std::vector<std::string> commands;
    };
    std::vector<Hit> breakpoints;      // breakpoints that stop here, in number order
    struct Change {
        int number;
        std::string what;
        DBG_Value old_value, new_value;
        bool old_ok;
    };
    std::vector<Change> watches;       // watches whose value changed
    struct ConditionError {
        int number;
        std::string condition, error;
    };
    std::vector<ConditionError> errors; // conditions that could not be tested: as holding
    std::vector<std::string> logs;      // log points passed here, their texts
    bool step_ended = false;           // the step in progress ended here
    bool finished = false;             // ... and it was a finish
    bool has_return = false;           // finish: [return_value] is the value returned
    DBG_Value return_value;
    std::vector<int> scope_ended;      // watches deleted here: the frame of their local returned
};

struct DBG_State {
    bool started;             // run was given
    bool ended;               // the program returned from its start function
    bool failed;              // stopped at a run-time or fatal error
    int32_t stop_statement;   // the statement the program is stopped at
    int selected;             // the frame that print, list and info locals use
    std::vector<DBG_Breakpoint> breakpoints;
    int next_number = 1;
    std::vector<DBG_Display> displays;
    int next_display = 1;
    DBG_Step step;            // the step in progress
    std::vector<uint8_t> marks;  // by statement: some breakpoint has it
    bool watching = false;    // some watch is set (enabled or not)
    bool marks_stale = true;  // the breakpoints changed since [marks] was made
    int32_t start_function;   // the function run starts
    std::string source_dir;   // --source-dir
    std::string program_dir;  // the folder of the program file
    std::string program_path; // the program file, read again when it was rebuilt ("" never)
};
extern DBG_State dbg;

// [text] without leading and trailing blanks and line ends.
std::string DBG_Trim(const std::string& text);

// A whole decimal number in all of [text]; false when it is none.
bool DBG_ParseNumber(const std::string& text, int64_t* value);

// --- run control (debug_run.cpp): what the command line and the adapter share.

// Source file names [a] and [b] are the same file, or have the same last part.
bool DBG_SameFile(const std::string& a, const std::string& b);

// The statements that begin the first line at or after [line] of [file]
// that has statements, and that line in [found]; false when there is none.
bool DBG_LineStatements(const std::string& file, int64_t line, std::vector<int32_t>* statements, int32_t* found);

// Resolves a place: FUNCTION, FILE:LINE, LINE, @STATEMENT, or "" for the
// place frame [frame] is at. Fills the statements and [what]; false with
// the reason in [error].
bool DBG_ResolveLocation(const std::string& text, int frame, std::vector<int32_t>* statements, std::string* what,
                         std::string* error);

// Adds a breakpoint at [statements]; returns it (valid until the list changes).
DBG_Breakpoint* DBG_AddBreakpoint(const std::vector<int32_t>& statements, const std::string& what, bool temporary);

// Adds a watch of [expression]; null with the reason in [error].
DBG_Breakpoint* DBG_AddWatch(const std::string& expression, std::string* error);

// The breakpoint or watch numbered [number], or null.
DBG_Breakpoint* DBG_FindBreakpoint(int64_t number);

// Deletes breakpoint [number]; false when there is none.
bool DBG_DeleteBreakpoint(int64_t number);

// Deletes every breakpoint and watch.
void DBG_DeleteAllBreakpoints();

// Tells the run control that breakpoints' statements changed in place.
void DBG_NoteBreakpoints();

// Sets the condition of [b] to [expression] ("" removes it); false with the
// parse error in [error].
bool DBG_SetCondition(DBG_Breakpoint* b, const std::string& expression, std::string* error);

// Sets the hit condition of [b] ("" removes it); false with the reason in [error].
bool DBG_SetHitCondition(DBG_Breakpoint* b, const std::string& text, std::string* error);

// Makes [b] a log point of [text] ("" makes it stop again); false when an
// {EXPR} in it does not parse, with the reason in [error].
bool DBG_SetLogMessage(DBG_Breakpoint* b, const std::string& text, std::string* error);

// Starts a step of [kind] from frame [frame] ([location] for STEP_LOCATION).
void DBG_BeginStep(DBG_StepKind kind, int frame, const std::vector<int32_t>& location = {});

// Reads every watch's value afresh: at the start of a run. Watches on a
// local (their frame is gone) are deleted; their numbers are returned.
std::vector<int> DBG_RefreshWatches();

// Reads every watch's value again as the value changes are seen against
// (a watch on a local in its frame): after the user wrote a value.
void DBG_RereadWatches();

// What DBG_CheckRebuilt found of the program file.
enum DBG_Rebuilt {
    REBUILT_SAME,     // neither the file nor its line table changed: the copy in memory is run
    REBUILT_CHANGED,  // the new image and line table are given
    REBUILT_REFUSED,  // it changed but cannot be read or the loader refuses it: the reason is given
};

// Notes the stamps (size, time, file) of the program file [path] and its
// line table as they are now: the program was just loaded from them.
void DBG_NoteLoaded(const std::string& path);

// Whether the program file [path] or its line table changed since
// DBG_NoteLoaded: [loaded] is the file as it was loaded (its bytes, then
// slack). REBUILT_CHANGED fills [image] (the new bytes, then
// LOAD_SLACK_BYTES zero bytes, checked by the loader in a child process)
// and [lines] (its table, empty for none); REBUILT_REFUSED fills [error].
DBG_Rebuilt DBG_CheckRebuilt(const std::string& path, const std::vector<uint8_t>& loaded, std::vector<uint8_t>* image,
                             std::vector<int32_t>* lines, std::string* error);

// After a rebuilt program was loaded (the one before had [old_statements]
// statements): breakpoints by FILE:LINE or function placed again (pending,
// without statements, when they no longer resolve), by statement kept when
// the count is the same (else disabled), watches and displays kept when
// their names still resolve (else deleted). One note per change in [notes].
void DBG_PlaceAgain(int32_t old_statements, std::vector<std::string>* notes);

// The type of the value function [f] returns: the type of the operand of
// its returns as defined, else the type the statement [after] (the one
// after the caller's CALL; -1 for none) stores the result as; float when
// neither tells.
unsigned DBG_ReturnType(const FunctionRecord* f, int32_t after);

// The decision at statement [s], before it runs: breakpoints (their
// conditions, ignore counts, hit conditions and log points; a temporary one
// is deleted), watches and the step in progress. Counts and watch values
// are updated. Every front end stops through this and presents what it found.
DBG_StopInfo DBG_CheckStatement(int32_t s);

// Whether a finish from frame [frame] has a caller to return to.
bool DBG_CanFinish(int frame);

// Evaluates the expression [text] as frame [frame] sees it; false with the reason in [error].
bool DBG_EvaluateIn(int frame, const std::string& text, DBG_Value* out, std::string* error);

// --- sessions (debug.cpp) ------------------------------------------------------

// Runs a session over the program just loaded (its line table set up, the
// pool not yet made) with the commands [text], as --commands does; sources
// are looked for in [program_dir]. Returns when the commands end before a
// run, or not at all (the debugger ends the process, or in the fuzz build
// unwinds through the fatal path).
void DBG_RunCommands(const std::string& text, const std::string& program_dir);

// Returns every part of the debugger to its state at process start, hooks
// included (the fuzz target, between two sessions).
void DBG_ResetSession();

// The parts debug_show.cpp keeps between commands (list, the sources read).
void DBG_ResetShown();

// Frames of the stopped program, newest first; empty when not stopped.
std::vector<DBG_Frame> DBG_Frames();

// Resolves [text]: NAME (a local of frame [frame], then a global) or
// #WORD. ENTITY.FIELD is the expression language's (DBG_FieldPlace).
DBG_Place DBG_Resolve(const std::string& text, int frame);

// The words of [place] as frame [frame] sees them; false when they lie
// outside their store.
bool DBG_ReadPlace(const DBG_Place& place, int frame, std::vector<uint32_t>* words);

// Writes [words] at [place] as frame [frame] sees it (a word a newer
// activation saved is written where it was saved); false with [error].
bool DBG_WritePlace(const DBG_Place& place, int frame, const std::vector<uint32_t>& words, std::string* error);

// The two above through the selected frame: the expression language reads so.
DBG_Place DBG_Resolve(const std::string& text);
bool DBG_ReadPlace(const DBG_Place& place, std::vector<uint32_t>* words);

// Prints "EXPR = VALUE" for the expression [text] (with [hex], its words in
// hexadecimal), or the reason it cannot be shown.
void DBG_Print(const std::string& text, bool hex = false);

// set NAME = VALUE: the left side an expression that names a stored value.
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
void DBG_InfoLocals(bool arguments);  // info args: the parameters only; info locals: the rest
void DBG_InfoGlobals();
void DBG_InfoFunctions();
void DBG_InfoEntities();
void DBG_List(const std::string& args);
void DBG_ListReset();  // a bare list goes on around the next stop or frame selected
