// tools/measure/lines.cpp: FILE:LINE in trace lines, stack traces and error
// reports (run --lines), and the value and statement texts the debugger shows.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "entity/edict.h"
#include "exec/exec.h"
#include "exec/pr_jit.h"
#include "host/host.h"
#include "progs/pr_lines.h"
#include "progs/pr_strings.h"
#include "progs/progs.h"
#include "tools/debug/debug.h"
#include "tools/measure/line_reports.h"
#include "tools/value_texts.h"

namespace {

// Adds " FILE:LINE" behind a trace line (the operand texts end in a blank).
void TracePlace(const Statement* st) {
    int32_t s = static_cast<int32_t>(st - progs.statements);
    const char* place = PR_StatementPlace(s);
    if (place[0]) printf("[%s]", place);
}

// One stack trace line: the engine's, then " [FILE:LINE]" of [s].
void PrintFunctionAt(const FunctionRecord* f, int32_t s) {
    if (!f) {
        printf("<NO FUNCTION>\n");
        return;
    }
    printf("%12s : %s", progs.strings + f->source_file, progs.strings + f->name);
    const char* place = PR_StatementPlace(s);
    if (place[0]) printf(" [%s]", place);
    printf("\n");
}

void CallStackWithLines() { TOOL_PrintCallStackWithLines(PR_CurrentStatement()); }

// The tables behind TOOL_GlobalAt and TOOL_InAnyFrame, for the program
// whose header [owner] is.
struct LookupTables {
    const ProgsHeader* owner = nullptr;
    std::vector<const Definition*> first_at;  // by global word
    std::vector<int32_t> frames_over;         // by global word: frames that cover it
} lookup;

void BuildLookupTables() {
    if (lookup.owner == progs.header) return;
    lookup.owner = progs.header;
    const int64_t words = std::max(progs.header->global_count, 0) + static_cast<int64_t>(GLOBAL_SPARE_WORDS);
    lookup.first_at.assign(static_cast<size_t>(words), nullptr);
    for (int32_t i = progs.header->globaldef_count - 1; i >= 0; i--) {
        const Definition& d = progs.pr_globaldefs[i];
        if (d.offset < words) lookup.first_at[d.offset] = &d;
    }
    // Each frame adds one at its start and takes it away behind its end.
    std::vector<int32_t> change(static_cast<size_t>(words) + 1, 0);
    for (int32_t i = 1; i < progs.header->function_count; i++) {
        const FunctionRecord& f = progs.functions[i];
        if (f.entry_statement < 0 || f.frame_words <= 0) continue;
        int64_t begin = std::max<int64_t>(f.frame_start, 0);
        int64_t end = std::min<int64_t>(static_cast<int64_t>(f.frame_start) + f.frame_words, words);
        if (begin >= end) continue;
        change[begin]++;
        change[end]--;
    }
    lookup.frames_over.assign(static_cast<size_t>(words), 0);
    int32_t running = 0;
    for (int64_t w = 0; w < words; w++) lookup.frames_over[w] = running += change[w];
}

// The field definition at word [offset] of the records, a named one before
// the unnamed null definition that compilers put at offset 0; null for none.
const Definition* FieldAt(int32_t offset) {
    for (int32_t i = 0; i < progs.header->fielddef_count; i++) {
        const Definition& d = progs.pr_fielddefs[i];
        if (d.offset == offset && progs.strings[d.name]) return &d;
    }
    return PR_FieldAtOffset(offset);
}

}  // namespace

const Definition* TOOL_GlobalAt(int64_t index) {
    BuildLookupTables();
    if (index < 0 || static_cast<uint64_t>(index) >= lookup.first_at.size()) return nullptr;
    return lookup.first_at[index];
}

bool TOOL_InAnyFrame(int64_t w) {
    BuildLookupTables();
    return w >= 0 && static_cast<uint64_t>(w) < lookup.frames_over.size() && lookup.frames_over[w] > 0;
}

// Forgets the lookup tables: the next lookup builds them for the program
// loaded then, even one whose header lies where the last one's did.
void TOOL_ResetLookups() {
    lookup = LookupTables{};
}

// The caller saved in frame [i], null for none.
const FunctionRecord* TOOL_FrameFunction(int32_t i) {
    const CallFrame frame = PR_CallFrameAt(i);
    return frame.caller ? frame.caller->record : nullptr;
}

// The statement of the CALL that made frame [i], 0 when it holds none.
int32_t TOOL_FrameStatement(int32_t i) {
    const CallFrame frame = PR_CallFrameAt(i);
    return frame.call ? static_cast<int32_t>(frame.call - progs.statements) : 0;
}

// The engine's stack trace with the place of each frame's statement.
void TOOL_PrintCallStackWithLines(int32_t top) {
    const int32_t depth = PR_CallDepth();
    if (depth == 0) {
        printf("<NO STACK>\n");
        return;
    }
    // With the line table in use, a run of three or more identical lines
    // (deep recursion) shows its first line, then how many more frames the
    // run holds; without it the trace stays progsvm's.
    const bool collapse = !pr_lines.line.empty();
    const FunctionRecord* run_function = current_function;
    int32_t run_statement = top, run_length = 1;
    std::string run_place = PR_StatementPlace(top);
    auto end_run = [&]() {
        if (run_length >= 3) {
            printf("%12s ... %d more frames of %s%s%s%s\n", "", run_length - 1, progs.strings + run_function->name,
                   run_place.empty() ? "" : " [", run_place.c_str(), run_place.empty() ? "" : "]");
        } else if (run_length == 2) {
            PrintFunctionAt(run_function, run_statement);
        }
    };
    PrintFunctionAt(current_function, top);
    for (int32_t i = depth - 1; i >= 0; i--) {
        const FunctionRecord* f = TOOL_FrameFunction(i);
        const int32_t s = TOOL_FrameStatement(i);
        const std::string place = PR_StatementPlace(s);
        if (collapse && f && f == run_function && place == run_place) {
            run_length++;
            continue;
        }
        end_run();
        PrintFunctionAt(f, s);
        run_function = f;
        run_statement = s;
        run_place = place;
        run_length = 1;
    }
    end_run();
}

// The fatal event's hook of run --lines and profile --lines.
void ShowFatalPlace(const PR_HookInfo&) { TOOL_PrintFatalPlace(); }

// run --lines: reads the table and sets the report hooks. The run is the
// interpreter's alone.
bool TOOL_EnableLineReports(const char* program_path) {
    const bool lines = PR_LoadLines(program_path);
    pr_jit.enabled = false;
    pr_hooks.trace_place = TracePlace;
    pr_hooks.call_stack = CallStackWithLines;
    return lines;
}

void TOOL_ShowFatalPlaces() { PR_AddHook(ShowFatalPlace, PR_HOOK_FATAL); }

void TOOL_PrintFatalPlace() {
    if (!progs.header) return;
    // A run-time error's report leaves the call depth at 0 for its fatal exit.
    const int32_t depth = PR_CallDepth();
    const int32_t s = PR_CurrentStatement();
    if (depth <= 0 || s < 0 || s >= progs.header->statement_count) return;
    PR_TraceStatement(progs.statements + s);
    PR_PrintCallStack();
    fflush(stdout);
}

// The debugger's text of a value of [type] at [value].
std::string TOOL_DebugValueText(unsigned type, const PR_Word* value, int64_t words_left) {
    type &= DEF_TYPE_MASK;
    if (words_left < PR_TypeWords(type)) return "<outside the store>";
    char text[64];
    switch (type) {
    case TYPE_VOID: return "void";
    case TYPE_STRING: {
        const char* s = PR_StringText(value->i);
        if (!s) {
            snprintf(text, sizeof text, "<bad string %d>", value->i);
            return text;
        }
        return TOOL_QuoteText(s, strlen(s), HIGH_BYTES_AS_THEY_ARE);
    }
    case TYPE_FLOAT: return TOOL_FloatText(value->u, NON_FINITE_BY_NAME);
    case TYPE_VECTOR: {
        const uint32_t bits[3] = {value[0].u, value[1].u, value[2].u};
        return TOOL_VectorText(bits, NON_FINITE_BY_NAME);
    }
    case TYPE_ENTITY:
        if (value->i >= 0 && value->i % progs.edict_size == 0 && value->i < progs.edict_area_bytes)
            snprintf(text, sizeof text, "entity %d", ED_RefToNumber(value->i));
        else
            snprintf(text, sizeof text, "<bad entity %d>", value->i);
        return text;
    case TYPE_FIELD: {
        const Definition* d = FieldAt(value->i);
        if (d) return std::string(".") + (progs.strings + d->name);
        snprintf(text, sizeof text, "<bad field %d>", value->i);
        return text;
    }
    case TYPE_FUNCTION: {
        int32_t fn = value->i;
        if (fn >= 0 && fn < progs.header->function_count)
            return std::string(progs.strings + progs.functions[fn].name) + "()";
        snprintf(text, sizeof text, "<bad function %d>", fn);
        return text;
    }
    case TYPE_POINTER: {
        int32_t p = value->i;
        if (p >= 4 && p < progs.edict_area_bytes && (p % progs.edict_size) >= 4) {
            int32_t field = (p % progs.edict_size - 4) / 4;
            const Definition* d = FieldAt(field);
            snprintf(text, sizeof text, "pointer to entity %d ", p / progs.edict_size);
            return text + (d ? std::string(".") + (progs.strings + d->name) : "field " + std::to_string(field));
        }
        snprintf(text, sizeof text, "pointer %d", p);
        return text;
    }
    default:
        snprintf(text, sizeof text, "bad type %u", type);
        return text;
    }
}

// Statement [s] as "OP operands" with names, constants and targets.
std::string TOOL_StatementText(int32_t s) {
    if (s < 0 || s >= progs.header->statement_count) return "?";
    const Statement& st = progs.statements[s];
    std::string out;
    if (st.op >= OP_COUNT) return "op:" + std::to_string(st.op);
    out = pr_opcode_info[st.op].name;
    out.resize(std::max<size_t>(out.size() + 1, 11), ' ');
    const uint16_t operand[3] = {st.a, st.b, st.c};
    bool first = true;
    for (int k = 0; k < 3; k++) {
        PR_OperandRole role = pr_opcode_info[st.op].role[k];
        if (role == ROLE_N) continue;
        if (k == 0 && (pr_opcode_info[st.op].flags & OPF_OPTIONAL_A) && operand[k] == 0) continue;
        if (!first) out += ", ";
        first = false;
        if (role == ROLE_J) {
            out.append("@").append(std::to_string(s + static_cast<int16_t>(operand[k])));
            continue;
        }
        int32_t index = operand[k];
        const Definition* d = TOOL_GlobalAt(index);
        const char* name = d ? progs.strings + d->name : nullptr;
        if (TOOL_IsConstantName(name)) {
            out += TOOL_DebugValueText(d->type, progs.globals + index, progs.header->global_count - index);
        } else if (name && name[0]) {
            out += name;
        } else if (const char* system = TOOL_SystemWordName(index)) {
            out += system;
        } else {
            out.append("#").append(std::to_string(index));
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::vector<std::string> TOOL_SourceCandidates(const std::string& file, const std::string& program_dir,
                                               const std::string& source_dir) {
    std::vector<std::string> tries;
    if (file.empty()) return tries;
    const std::string base = file.substr(file.find_last_of('/') == std::string::npos ? 0 : file.find_last_of('/') + 1);
    if (!source_dir.empty()) {
        tries.push_back(source_dir + "/" + file);
        tries.push_back(source_dir + "/" + base);
    }
    if (file[0] == '/') tries.push_back(file);
    tries.push_back(program_dir + "/" + file);
    tries.push_back(program_dir + "/" + base);
    return tries;
}
