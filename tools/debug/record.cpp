// tools/debug/record.cpp: the record of a run under the debugger (record.h):
// saved states, the timeline, replay, and the search of the reverse commands.
//
// Time t counts the statements started since the record began: the hook of
// the statement about to run has time `now`. Every DBG_RECORD_INTERVAL
// statements of the live run a state is saved (exec/pr_record.h), and the
// timeline keeps each statement's index and call depth. Going back to time
// T puts back the newest state at or before T and replays from there until
// the hook of T: what came from outside is read back from the log
// (exec/pr_outside.h) and the program's output is dropped, so nothing
// reaches the outside twice. Going on from a point in the past replays up
// to the furthest point the live run reached (the frontier) and then runs
// live again.
//
// A reverse command finds its target on the timeline (the start of the
// line before, the CALL of the frame); breakpoints with conditions and
// watches need the program's values, so the segments between the target
// and now are replayed once, newest first, to find the latest one that
// stops.
#include "tools/debug/record.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <deque>
#include <memory>
#include <set>

#include "exec/exec.h"
#include "exec/pr_outside.h"
#include "exec/pr_record.h"
#include "host/host.h"
#include "host/host_assert.h"
#include "progs/pr_lines.h"
#include "progs/progs.h"
#include "tools/debug/debug.h"
#include "tools/debug/debug_state.h"

namespace {

// One statement of the timeline.
struct Moment {
    int32_t statement;
    int32_t depth;  // PR_CallDepth() before it ran
};

// A saved state and its time.
struct Saved {
    int64_t time;
    std::unique_ptr<PR_SavedState> state;
    bool barrier;  // saved after a change by the debugger: a replay that passes its time goes on from it
};

// What a reverse command is doing.
enum Purpose {
    GO_NONE,
    GO_SCAN,    // replaying a segment to find the latest stop in it
    GO_ARRIVE,  // replaying up to the target, to stop there
};

typedef DBG_ReverseKind ReverseKind;

// A reverse command in progress.
struct Reverse {
    ReverseKind kind = REVERSE_CONTINUE;
    Purpose purpose = GO_NONE;
    int64_t from = 0;           // now when the command was given
    int64_t floor = -1;         // stops count only after this time: the step's target
    int64_t target = -1;        // GO_ARRIVE: where to stop
    size_t segment = 0;         // GO_SCAN: the state whose segment is replayed
    int64_t segment_end = 0;    // GO_SCAN: the segment's last hook (the next state's time, or from)
    std::vector<DBG_Value> last;  // GO_SCAN: each watch's value at the hook before
    std::vector<bool> last_ok;
    bool have_last = false;
    // The latest stop found in the segment replayed.
    int64_t found = -1;
    std::vector<DBG_StopInfo::Hit> hits;
    std::vector<DBG_StopInfo::Change> changes;
    bool history_start = false;  // GO_ARRIVE: it stops at the start of what is kept
};

struct Record {
    bool from_start = false;               // --record
    size_t limit = DBG_RECORD_LIMIT_DEFAULT;
    bool on = false;                       // recording this run
    bool pending = false;                  // starts at the next statement
    bool started = false;                  // the first statement has been counted
    int64_t now = 0;                       // the time of the statement about to run (or of the stop)
    int64_t frontier = 0;                  // the furthest time the live run reached
    bool failed = false;                   // the live run stopped at an error at the frontier
    bool ended = false;                    // the live run returned: the frontier is past its last statement
    bool resumed = false;                  // the next hook is that of the state put back
    size_t resume_index = 0;               // the state DBG_RecordResume puts back
    std::deque<Saved> states;              // by time
    std::vector<Moment> timeline;          // moment t at timeline[timeline_first + t - timeline_base]
    size_t timeline_first = 0;             // the first moment kept; those before are dropped
    int64_t timeline_base = 0;             // its time
    bool live = false;                     // running live at the frontier, no reverse command in progress
    size_t next_check = 0;                 // replaying: the first state not before now
    int64_t next_save = 0;                 // live: the time of the next state saved
    std::set<int64_t> barriers;            // times of the barrier states
    Reverse reverse;
    DBG_RecordFront front{};               // the front end that shows the stops
} rec;

int64_t OldestTime() { return rec.states.empty() ? 0 : rec.states.front().time; }

// The moment of time [t], which the timeline holds (t from timeline_base on).
const Moment& MomentAt(int64_t t) {
    const size_t k = rec.timeline_first + static_cast<size_t>(t - rec.timeline_base);
    if (t < rec.timeline_base || k >= rec.timeline.size()) FatalError("the record has no statement %lld", static_cast<long long>(t));
    return rec.timeline[k];
}

// The time behind the last moment of the timeline.
int64_t TimelineEnd() {
    return rec.timeline_base + static_cast<int64_t>(rec.timeline.size() - rec.timeline_first);
}

// Memory the record holds: the pages and text copies of the states, their
// own bytes, the timeline and the log.
size_t MemoryUsed() {
    size_t own = 0;
    for (const Saved& s : rec.states) own += PR_SavedStateOwnBytes(*s.state);
    return pr_saved_page_bytes + pr_saved_text_bytes + own + (rec.timeline.size() - rec.timeline_first) * sizeof(Moment) +
           PR_OutsideLogOf().bytes;
}

// Drops the oldest states while the record holds more than its limit; the
// newest stays. The timeline and the log before the oldest kept go with them.
void KeepWithinLimit() {
    while (rec.states.size() > 1 && MemoryUsed() > rec.limit) {
        rec.barriers.erase(rec.states.front().time);
        rec.states.pop_front();
        const int64_t oldest = OldestTime();
        const size_t drop = static_cast<size_t>(std::min<int64_t>(oldest - rec.timeline_base, TimelineEnd() - rec.timeline_base));
        rec.timeline_first += drop;
        rec.timeline_base += static_cast<int64_t>(drop);
        if (rec.timeline_first * 2 > rec.timeline.size()) {
            rec.timeline.erase(rec.timeline.begin(), rec.timeline.begin() + static_cast<std::ptrdiff_t>(rec.timeline_first));
            rec.timeline_first = 0;
        }
        PR_DropOutsideBefore(rec.states.front().state->outside);
    }
}

// Saves the state at the hook of statement [s], now.
void SaveState(int32_t s, bool barrier) {
    if (!rec.states.empty() && rec.states.back().time == rec.now) rec.states.pop_back();  // a barrier replaces it
    const PR_SavedState* previous = rec.states.empty() ? nullptr : rec.states.back().state.get();
    auto state = std::make_unique<PR_SavedState>();
    PR_SaveState(state.get(), PR_HookRunPoint(s), previous);
    rec.states.push_back({rec.now, std::move(state), barrier});
    if (barrier) rec.barriers.insert(rec.now);
    KeepWithinLimit();
}

// The newest state at or before time [t].
size_t StateAtOrBefore(int64_t t) {
    size_t k = 0;
    for (size_t i = 0; i < rec.states.size(); i++)
        if (rec.states[i].time <= t) k = i;
    return k;
}

// The front end's statement hook for a record on or off.
void UseHook(bool recording) {
    if (rec.front.use_hook) rec.front.use_hook(recording);
}

// Forgets the record and goes back to running without one.
void Drop() {
    if (host_output_muted) {
        fflush(stdout);
        host_output_muted = false;
    }
    rec.on = rec.pending = rec.started = rec.failed = rec.ended = rec.resumed = false;
    rec.now = rec.frontier = 0;
    rec.states.clear();
    rec.timeline.clear();
    rec.timeline_first = 0;
    rec.timeline_base = 0;
    rec.live = false;
    rec.barriers.clear();
    rec.reverse = Reverse{};
    PR_ResetOutside();
    UseHook(false);
}

// Starts the record at the hook of statement [s].
void Begin(int32_t s) {
    PR_ResetOutside();
    pr_outside_mode = OUTSIDE_LOGGED;
    rec.on = true;
    rec.pending = false;
    rec.started = true;
    UseHook(true);
    rec.now = rec.frontier = 0;
    rec.failed = rec.ended = false;
    rec.timeline.push_back({s, PR_CallDepth()});
    SaveState(s, false);
}

// A replayed statement is the recorded one, at the same depth, and where
// a state was saved at its time the machine is in that state: otherwise
// the replay has left the record, a fault of this system.
void CheckReplay(int32_t s) {
    const Moment& m = MomentAt(rec.now);
    if (m.statement != s || m.depth != PR_CallDepth())
        HOST_AssertFailed(__FILE__, __LINE__, "statement and depth as recorded", "the replay left the record");
    // The states are in time order: the next one to meet is [next_check].
    while (rec.next_check < rec.states.size() && rec.states[rec.next_check].time < rec.now) rec.next_check++;
    if (rec.next_check < rec.states.size() && rec.states[rec.next_check].time == rec.now) {
        const Saved& at = rec.states[rec.next_check];
        if (!at.barrier && !PR_StateMatches(*at.state))
            HOST_AssertFailed(__FILE__, __LINE__, "PR_StateMatches", "the replay left the record");
    }
}

// --- the search ---------------------------------------------------------------

// Whether moments [a] (earlier) and [b] (later) of one frame lie on one pass
// of one source line: the same known line, [b] not its first statement
// entered again from the start (a new pass of a loop).
bool SameLinePass(const Moment& a, const Moment& b) {
    const int32_t line = PR_StatementLine(b.statement);
    if (line == 0 || PR_StatementLine(a.statement) != line ||
        PR_StatementFunction(a.statement) != PR_StatementFunction(b.statement))
        return false;
    const int32_t s = b.statement;
    const bool head = s == 0 || PR_StatementLine(s - 1) != line || PR_StatementFunction(s - 1) != PR_StatementFunction(s);
    return !(head && s <= a.statement);
}

// The target of a step kind on the timeline, searching back from [from] at
// depth [depth]; -1 when the history ends first.
int64_t StepTarget(ReverseKind kind, int64_t from, int32_t depth) {
    const int64_t oldest = OldestTime();
    if (from <= oldest) return -1;
    switch (kind) {
    case REVERSE_STEPI: return from - 1;
    case REVERSE_NEXTI:
    case REVERSE_FINISH:
        for (int64_t t = from - 1; t >= oldest; t--) {
            const int32_t d = MomentAt(t).depth;
            if (kind == REVERSE_NEXTI ? d <= depth : d < depth) return t;
        }
        return -1;
    default: break;
    }
    // step and next: first the moment whose line pass the stop lies at or
    // follows, then back to the start of that pass.
    int64_t cur = -1;
    int32_t cur_depth = depth;
    int64_t t = from - 1;
    if (kind == REVERSE_STEP && MomentAt(t).depth > depth) {
        cur = t;
        cur_depth = MomentAt(t).depth;
    } else {
        for (; t >= oldest && MomentAt(t).depth > depth; t--) {
        }
        if (t < oldest) return -1;
        // In the middle of a line, t lies on its pass, whose start is the
        // target; at its start, t lies on the pass before: the same walk.
        cur = t;
        cur_depth = MomentAt(t).depth;
    }
    for (t = cur - 1; t >= oldest; t--) {
        const Moment& m = MomentAt(t);
        if (m.depth > cur_depth) continue;
        if (m.depth < cur_depth || !SameLinePass(m, MomentAt(cur))) return cur;
        cur = t;
    }
    return -1;  // the history begins inside the pass
}

// Whether the search needs the program's values: an enabled watch, or an
// enabled breakpoint with a condition.
bool NeedsValues() {
    for (const DBG_Breakpoint& b : dbg.breakpoints)
        if (b.enabled && (b.kind == BREAK_WATCH || b.condition.root >= 0)) return true;
    return false;
}

// The breakpoints without conditions that stop at statement [s].
std::vector<DBG_StopInfo::Hit> PlainHits(int32_t s) {
    std::vector<DBG_StopInfo::Hit> hits;
    for (const DBG_Breakpoint& b : dbg.breakpoints)
        if (b.kind == BREAK_STATEMENTS && b.enabled && b.condition.root < 0 && b.log_message.empty() &&
            std::find(b.statements.begin(), b.statements.end(), s) != b.statements.end())
            hits.push_back({b.number, b.temporary, b.commands});
    return hits;
}

// The breakpoints that stop at statement [s] in the state now, conditions tested.
std::vector<DBG_StopInfo::Hit> Hits(int32_t s, std::vector<std::string>* errors) {
    std::vector<DBG_StopInfo::Hit> hits;
    for (const DBG_Breakpoint& b : dbg.breakpoints) {
        if (b.kind != BREAK_STATEMENTS || !b.enabled || !b.log_message.empty() ||
            std::find(b.statements.begin(), b.statements.end(), s) == b.statements.end())
            continue;
        if (b.condition.root >= 0) {
            DBG_Value v;
            std::string error;
            if (!DBG_Evaluate(b.condition, 0, &v, &error)) {
                if (errors) errors->push_back("Error in testing condition for breakpoint " + std::to_string(b.number) + ": " + error);
            } else if (!DBG_ValueTrue(v)) {
                continue;
            }
        }
        hits.push_back({b.number, b.temporary, b.commands});
    }
    return hits;
}

// Throws to go on from state [k].
[[noreturn]] void Rewind(size_t k) {
    rec.resume_index = k;
    throw DBG_Rewind{};
}

// Sets the reverse command up to stop at [t]: a rewind to the state before it.
void ArriveAt(int64_t t) {
    rec.reverse.target = t;
    rec.resume_index = StateAtOrBefore(t);
    rec.reverse.purpose = GO_ARRIVE;
}

// The target when no stop is found: the step's, or the start of the history.
void ArriveAtFloorOrStart() {
    Reverse& r = rec.reverse;
    if (r.floor >= 0) {
        ArriveAt(r.floor);
        return;
    }
    r.history_start = true;
    ArriveAt(OldestTime());
}

// The segment replayed has ended at its last hook: the latest stop in it,
// or the segment before, or the target. Sets up the next resume.
void SegmentDone() {
    Reverse& r = rec.reverse;
    if (r.found >= 0) {
        ArriveAt(r.found);
        return;
    }
    const int64_t start = rec.states[r.segment].time;
    if (r.segment > 0 && start > r.floor + 1) {
        r.segment--;
        r.segment_end = start;
        r.have_last = false;
        rec.resume_index = r.segment;
        r.purpose = GO_SCAN;
        return;
    }
    ArriveAtFloorOrStart();
}

// One hook of a replayed segment at time [t]: breakpoints here and the
// watches changed by the statement before.
void ScanMoment(int32_t s, int64_t t, bool hook) {
    Reverse& r = rec.reverse;
    dbg.selected = 0;
    std::vector<DBG_Value> values;
    std::vector<bool> ok;
    std::vector<DBG_StopInfo::Change> changes;
    size_t w = 0;
    for (const DBG_Breakpoint& b : dbg.breakpoints) {
        if (b.kind != BREAK_WATCH || !b.enabled) continue;
        DBG_Value v;
        std::string error;
        // A watch on a local reads the word of the frame it was set in;
        // outside that frame's life it has no value.
        const int depth = PR_CallDepth();
        bool good = b.scope_depth <= depth &&
                    DBG_Evaluate(b.watched, b.scope_depth > 0 ? depth - b.scope_depth : 0, &v, &error);
        values.push_back(v);
        ok.push_back(good);
        if (r.have_last && w < r.last.size() && good && t - 1 > r.floor && t - 1 < r.from &&
            !(r.last_ok[w] && DBG_SameValue(v, r.last[w])))
            changes.push_back({b.number, b.what, v, r.last[w], r.last_ok[w]});
        w++;
    }
    if (!changes.empty()) {
        r.found = t - 1;
        r.hits.clear();
        r.changes = changes;
        // A breakpoint at the statement that wrote shows too.
        r.hits = PlainHits(MomentAt(t - 1).statement);
    }
    r.last = values;
    r.last_ok = ok;
    r.have_last = true;
    if (hook && t > r.floor && t < r.from) {
        std::vector<DBG_StopInfo::Hit> hits = Hits(s, nullptr);
        if (!hits.empty()) {
            r.found = t;
            r.hits = hits;
            r.changes.clear();
        }
    }
}

// The program is at the target: the stop, which the front end shows.
void Arrive(int32_t s) {
    Reverse r = rec.reverse;
    rec.reverse = Reverse{};
    dbg.selected = 0;
    std::vector<int> spent;
    for (const DBG_StopInfo::Hit& h : r.hits)
        if (DBG_Breakpoint* b = DBG_FindBreakpoint(h.number)) {
            b->hits++;
            if (h.temporary) spent.push_back(h.number);
        }
    for (int n : spent) DBG_DeleteBreakpoint(n);
    DBG_RereadWatches();  // going on, each watch compares with its value here, a local's through its frame
    rec.front.present(s, DBG_ReverseStop{r.kind, r.history_start, r.hits, r.changes});
}

// Starts reverse command [kind] at time now: finds what it can on the
// timeline, then replays what needs the program's values.
DBG_ReverseStart StartReverse(ReverseKind kind, std::string* why) {
    Reverse& r = rec.reverse;
    r = Reverse{};
    r.kind = kind;
    r.from = rec.now;
    const std::vector<DBG_Frame> frames = DBG_Frames();
    const int k = std::min<int>(dbg.selected, frames.empty() ? 0 : static_cast<int>(frames.size()) - 1);
    // After the end, the outermost frame's last line is the one before.
    const int32_t depth = dbg.ended ? 1 : PR_CallDepth() - (kind == REVERSE_FINISH ? k : 0);
    if (kind == REVERSE_FINISH && (frames.empty() || depth <= 1 || dbg.ended)) {
        r = Reverse{};
        *why = "\"finish\" not meaningful in the outermost frame.";
        return REVERSE_REFUSED;
    }
    if (rec.now <= OldestTime()) {
        r = Reverse{};
        return REVERSE_AT_START;
    }
    if (kind != REVERSE_CONTINUE) r.floor = StepTarget(kind, rec.now, depth);  // -1: the history ends first
    const int64_t oldest = OldestTime();
    if (kind == REVERSE_STEPI) {
        ArriveAt(r.floor);
        return REVERSE_GOES;
    }
    if (!NeedsValues()) {
        // Breakpoints without conditions: the timeline says where they stop.
        for (int64_t t = rec.now - 1; t > r.floor && t >= oldest; t--) {
            std::vector<DBG_StopInfo::Hit> hits = PlainHits(MomentAt(t).statement);
            if (!hits.empty()) {
                r.hits = hits;
                ArriveAt(t);
                return REVERSE_GOES;
            }
        }
        ArriveAtFloorOrStart();
        return REVERSE_GOES;
    }
    r.segment = StateAtOrBefore(rec.now - 1);
    r.segment_end = rec.now;
    rec.resume_index = r.segment;
    r.purpose = GO_SCAN;
    return REVERSE_GOES;
}

}  // namespace

void DBG_RecordOptions(bool from_start, size_t limit) {
    rec.from_start = from_start;
    rec.limit = limit;
}

bool DBG_ParseRecordLimit(const std::string& text, size_t* bytes) {
    if (text.empty() || text.size() > 20) return false;
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') digits++;
    if (digits == 0) return false;
    std::string unit = text.substr(digits);
    unsigned shift = 0;
    if (unit == "K" || unit == "k") shift = 10;
    else if (unit == "M" || unit == "m") shift = 20;
    else if (unit == "G" || unit == "g") shift = 30;
    else if (!unit.empty()) return false;
    unsigned long long n = strtoull(text.substr(0, digits).c_str(), nullptr, 10);
    if (digits > 12 || n > (1ull << 40) >> shift) return false;
    n <<= shift;
    if (n == 0) return false;
    *bytes = static_cast<size_t>(n);
    return true;
}

bool DBG_Recording() { return rec.on || rec.pending; }

bool DBG_ReverseUnderWay() { return rec.reverse.purpose != GO_NONE; }

bool DBG_Replaying() { return rec.on && (rec.now < rec.frontier || (rec.failed && rec.now == rec.frontier)); }

bool DBG_RecordStatement(int32_t s) {
    if (rec.live) {
        // The common case, a live run being recorded: count, note, save now and then.
        rec.frontier = ++rec.now;
        rec.timeline.push_back({s, PR_CallDepth()});
        if (rec.now >= rec.next_save) {
            SaveState(s, false);
            rec.next_save = rec.now + DBG_RECORD_INTERVAL;
        }
        return false;
    }
    if (!rec.on) {
        if (!rec.pending) return false;
        Begin(s);  // time 0 is this statement
    } else if (rec.resumed) {
        rec.resumed = false;
    } else {
        rec.now++;
        // A replay that passes a change made by the debugger goes on from the state saved after it.
        if (rec.now <= rec.frontier && !rec.barriers.empty() && rec.barriers.count(rec.now) &&
            rec.reverse.purpose == GO_NONE) {
            rec.now--;
            Rewind(StateAtOrBefore(rec.now + 1));
        }
    }
    const int64_t end = TimelineEnd();
    if (rec.now < end) CheckReplay(s);
    if (rec.now >= rec.frontier && !(rec.failed && rec.now == rec.frontier)) {
        // Live: from the frontier on, output and input are the outside's again.
        if (pr_outside_mode == OUTSIDE_REPLAYED) {
            fflush(stdout);
            host_output_muted = false;
            pr_outside_mode = OUTSIDE_LOGGED;
        }
        rec.frontier = rec.now;
        rec.ended = false;
        if (rec.now == end) rec.timeline.push_back({s, PR_CallDepth()});
        if (rec.now - rec.states.back().time >= DBG_RECORD_INTERVAL) SaveState(s, false);
        rec.next_save = rec.states.back().time + DBG_RECORD_INTERVAL;
        rec.live = rec.reverse.purpose == GO_NONE;
    }
    Reverse& r = rec.reverse;
    switch (r.purpose) {
    case GO_NONE: return false;
    case GO_SCAN:
        ScanMoment(s, rec.now, true);
        if (rec.now >= r.segment_end) {
            SegmentDone();
            throw DBG_Rewind{};
        }
        return true;
    case GO_ARRIVE:
        if (rec.now < r.target) return true;
        Arrive(s);
        return true;
    }
    return false;
}

void DBG_RecordNewRun() {
    const bool again = rec.from_start || rec.pending;  // record before run: this run is recorded
    const size_t limit = rec.limit;
    Drop();
    rec.from_start = again;
    rec.limit = limit;
    rec.pending = again;
    UseHook(again);
}

void DBG_RecordResume() {
    const Saved& saved = rec.states[rec.resume_index];
    rec.live = false;
    if (host_output_muted) fflush(stdout);
    PR_RestoreState(*saved.state);
    rec.now = saved.time;
    rec.resumed = true;
    rec.next_check = rec.resume_index;
    const bool replay = rec.now < rec.frontier || (rec.failed && rec.now == rec.frontier);
    pr_outside_mode = replay ? OUTSIDE_REPLAYED : OUTSIDE_LOGGED;
    fflush(stdout);
    host_output_muted = replay;
    PR_ResumeExecution(saved.state->point);
}

bool DBG_RecordRunEnded() {
    if (!rec.on) return false;
    Reverse& r = rec.reverse;
    if (r.purpose == GO_SCAN) {
        // The end of the run is the segment's last point.
        ScanMoment(dbg.stop_statement, rec.now + 1, false);
        SegmentDone();
        return true;
    }
    if (host_output_muted) {
        fflush(stdout);
        host_output_muted = false;
    }
    rec.now++;
    if (rec.now >= rec.frontier) {
        rec.frontier = rec.now;
        rec.ended = true;
    }
    pr_outside_mode = OUTSIDE_LOGGED;
    return false;
}

void DBG_RecordFailed() {
    if (!rec.on) return;
    rec.live = false;
    if (rec.now >= rec.frontier) {
        rec.frontier = rec.now;
        rec.failed = true;
    }
}

void DBG_RecordStopBegins() {
    if (host_output_muted) {
        fflush(stdout);  // dropped: the program printed it on the recorded run
        host_output_muted = false;
    }
}

void DBG_RecordStopEnds() {
    if (DBG_Replaying()) {
        fflush(stdout);
        host_output_muted = true;
    }
}

bool DBG_RecordMayChange(std::string* why) {
    if (DBG_Replaying()) {
        *why = "The program is going over its record: a change here would not hold when it is replayed.\n"
               "Go on to the end of the record (continue) or stop recording (record stop) first.";
        return false;
    }
    // Inside a statement (the break builtin, an interrupted read) no state
    // can be saved for a replay to pass the change with.
    if (rec.on && rec.started && !dbg.ended && !dbg.failed && !rec.front.at_statement_stop()) {
        *why = "The program is recording and stopped inside a statement: a change here would not hold when it is "
               "replayed.\nStep to the next statement (stepi) first.";
        return false;
    }
    return true;
}

void DBG_RecordChanged() {
    if (rec.on && rec.started && rec.front.at_statement_stop()) SaveState(dbg.stop_statement, true);
}

bool DBG_CmdRecord(const std::string& args) {
    if (args == "stop") {
        if (!DBG_Recording()) {
            printf("No recording is in progress.\n");
            return false;
        }
        if (DBG_Replaying()) {
            printf("The program is going over its record; go on to its end (continue) before record stop.\n");
            return false;
        }
        Drop();
        rec.from_start = false;
        printf("Recording stopped; the record is deleted.\n");
        return false;
    }
    if (!args.empty() && args != "full") {
        printf("record takes nothing, full or stop.\n");
        return false;
    }
    if (DBG_Recording()) {
        printf("The program is already being recorded.\n");
        return false;
    }
    if (dbg.failed || dbg.ended) {
        printf("The program is not being run.\n");
        return false;
    }
    if (rec.front.at_statement_stop()) {
        Begin(dbg.stop_statement);
        printf("Recording from here.\n");
    } else {
        rec.pending = true;
        UseHook(true);
        printf(dbg.started ? "Recording from the next statement.\n" : "Recording from the first statement.\n");
    }
    return false;
}

DBG_ReverseStart DBG_StartReverse(DBG_ReverseKind kind, std::string* why) {
    if (!rec.on || !rec.started) {
        *why = "Target does not support this command: no record (\"record\" starts one).";
        return REVERSE_REFUSED;
    }
    return StartReverse(kind, why);
}

void DBG_RecordFrontEnd(const DBG_RecordFront& front) { rec.front = front; }

void DBG_InfoRecord() {
    if (!DBG_Recording()) {
        printf("No recording is in progress.\n");
        return;
    }
    if (!rec.started) {
        printf("Recording is on; no statement has been recorded yet.\n");
        return;
    }
    const int64_t oldest = OldestTime();
    printf("Recording is on.\n");
    printf("Statements recorded: %lld; the history kept begins at statement %lld of the record.\n",
           static_cast<long long>(rec.frontier), static_cast<long long>(oldest));
    if (DBG_Replaying())
        printf("Replaying: at statement %lld, %lld before the end of the record.\n", static_cast<long long>(rec.now),
               static_cast<long long>(rec.frontier - rec.now));
    printf("States kept: %zu, one every %lld statements.\n", rec.states.size(),
           static_cast<long long>(DBG_RECORD_INTERVAL));
    printf("Memory used: %zu bytes of %zu (--record-limit).\n", MemoryUsed(), rec.limit);
}

void DBG_ResetRecord() {
    Drop();
    const DBG_RecordFront front = rec.front;
    rec = Record{};
    rec.front = front;
}
