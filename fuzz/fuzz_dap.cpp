// fuzz/fuzz_dap.cpp: fuzz target for progstool debug --dap. Each input is a
// byte stream as a client would send it: the framer cuts it into messages
// and the session handles them against a fixed program (a loop that calls
// a function and prints), launched, run, stopped and stepped as the
// messages say. Every message that asks for an answer must get one before
// the next is taken; the end of the input ends the session.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_common.h"
#include "host/fuzz_unwind.h"
#include "host/host.h"
#include "exec/exec.h"
#include "progs/pr_lines.h"
#include "progs/progdefs.h"
#include "progs/progs.h"
#include "support/progwriter.h"
#include "tools/debug/dap.h"
#include "tools/debug/debug_state.h"

// The debugger's records, defined beside the command-line debugger in progstool.
DBG_State dbg;

namespace {

std::vector<uint8_t> program;
std::vector<int32_t> lines;
std::string start_folder;

std::vector<DAP_Incoming> messages;
size_t next_message = 0;
int polls = 0;
int answers = 0;           // responses sent so far
int answers_before = 0;    // responses sent when the last message was taken
bool wants_answer = false;  // the last message taken asks for a response

// The program: main counts i up to three, calling show(i), which adds it to
// the total and prints a text; an entity with a name and a vector global,
// and main's locals hold an entity and a vector too (they open into
// containers of their own while Locals is listed).
std::vector<uint8_t> BuildProgram() {
    enum : uint16_t { TOTAL = 42, HOME = 43, THING = 46, ONE = 47, THREE = 48, N = 51, TEXT = 52, I = 56, MORE = 57, WHO = 58, SPOT = 59 };
    ProgramWriter w;
    w.globals.assign(64, PR_Word{});
    w.entity_field_words = 5;
    w.FieldDef(TYPE_STRING, 0, "classname");
    w.FieldDef(TYPE_FLOAT, 1, "health");
    w.FieldDef(TYPE_VECTOR, 2, "origin");
    w.GlobalDef(TYPE_FLOAT, TOTAL, "total");
    w.GlobalDef(TYPE_VECTOR, HOME, "home");
    w.GlobalDef(TYPE_ENTITY, THING, "thing");
    w.GlobalDef(TYPE_FLOAT, ONE, "IMMEDIATE");
    w.GlobalDef(TYPE_FLOAT, THREE, "IMMEDIATE");
    w.GlobalDef(TYPE_FLOAT, I, "i");
    w.GlobalDef(TYPE_FLOAT, MORE, "more");
    w.GlobalDef(TYPE_ENTITY, WHO, "who");
    w.GlobalDef(TYPE_VECTOR, SPOT, "spot");
    w.GlobalDef(TYPE_FLOAT, N, "n");
    w.GlobalDef(TYPE_STRING, TEXT, "IMMEDIATE");
    w.SetFloat(HOME, 1);
    w.SetFloat(HOME + 1, 2);
    w.SetFloat(HOME + 2, 3);
    w.SetFloat(ONE, 1);
    w.SetFloat(THREE, 3);
    w.SetInt(TEXT, w.String("shown\n"));
    w.Op(OP_DONE);
    int32_t spawn = w.Builtin("spawn", 5);
    int32_t print = w.Builtin("print", 8);
    w.SetInt(53, spawn);
    w.SetInt(54, print);
    int32_t show = w.Function("show", N, 1, {1});
    w.Op(OP_ADD_F, TOTAL, N, TOTAL);
    w.Op(OP_STORE_S, TEXT, 4);
    w.Op(OP_CALL1, 54);
    w.Op(OP_RETURN, 0);
    w.SetInt(55, show);
    int32_t main = w.Function("main", I, 6);
    w.Op(OP_CALL0, 53);
    w.Op(OP_STORE_ENT, 1, THING);
    w.Op(OP_STORE_ENT, 1, WHO);
    w.Op(OP_STORE_V, HOME, SPOT);
    int loop = w.Op(OP_ADD_F, I, ONE, I);
    w.Op(OP_STORE_F, I, 4);
    w.Op(OP_CALL1, 55);
    w.Op(OP_LT, I, THREE, MORE);
    int branch = w.Op(OP_IF, MORE, 0);
    w.statements[branch].b = static_cast<uint16_t>(static_cast<int16_t>(loop - branch));
    w.Op(OP_DONE);
    w.Main(main);
    return w.Build();
}

// The next message of the input; CLOSED after the last. Aborts when the one before got no answer.
DAP_Incoming Next() {
    if (wants_answer && answers == answers_before) {
        fprintf(stderr, "fuzz_dap: a message got no answer\n");
        abort();
    }
    answers_before = answers;
    if (next_message >= messages.size()) {
        wants_answer = false;
        DAP_Incoming closed{};
        closed.kind = DAP_Incoming::CLOSED;
        return closed;
    }
    DAP_Incoming in = messages[next_message++];
    wants_answer = in.kind == DAP_Incoming::MALFORMED ||
                   (in.kind == DAP_Incoming::MESSAGE && in.message.at("type") != "response");
    return in;
}

// Now and then while the program runs, as a client's messages come.
bool Pending() { return next_message < messages.size() && ++polls % 7 == 0; }

// Frames [message] as the adapter would and counts the responses.
void Send(const nlohmann::json& message) {
    std::string frame = DAP_Frame(message);
    if (frame.size() > (64u << 20)) abort();
    if (message.at("type") == "response") answers++;
}

// The program's output goes to /dev/null here.
void FlushOutput() { fflush(stdout); }

// The fixed program, whatever the path says, unless it names a missing or a broken one.
bool Load(const std::string& path, std::string* error) {
    if (path.find("missing") != std::string::npos) {
        *error = "cannot read " + path;
        return false;
    }
    if (path.find("broken") != std::string::npos) {
        std::vector<uint8_t> bad(program.begin(), program.begin() + 64);
        FUZZ_LoadImage(bad.data(), bad.size());  // refused through the fatal path
        return true;
    }
    FUZZ_LoadImage(program.data(), program.size());
    PR_UseLines(path.find("nolines") == std::string::npos ? lines : std::vector<int32_t>{});
    return true;
}

// Standard input stays as it is; a path naming a missing file is refused.
bool SetStdin(const std::string& path, std::string* error) {
    if (path.find("missing") == std::string::npos) return true;
    *error = "cannot open " + path;
    return false;
}

// Nothing waits on the main thread here.
void Running(bool) {}

// The end of a session unwinds back to the target.
void End(int) { HOST_FuzzUnwind(); }

const DAP_Transport transport = {Next, Pending, Send, FlushOutput, Load, SetStdin, Running, End};

// One session over the input's messages.
void RunSession() { DAP_RunSession(transport); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FUZZ_Init();
    program = BuildProgram();
    // A line per statement: statement s on line s + 1 of test.pr.
    FUZZ_LoadImage(program.data(), program.size());
    for (int32_t s = 0; s < progs.header->statement_count; s++) lines.push_back(s + 1);
    FUZZ_Reset();
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) start_folder = cwd;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    DAP_Framer framer;
    DAP_Feed(&framer, reinterpret_cast<const char*>(data), size);
    messages.clear();
    std::string text;
    DAP_FrameKind kind;
    while ((kind = DAP_NextFrame(&framer, &text)) != FRAME_NONE) {
        DAP_Incoming in{};
        if (kind == FRAME_ERROR) {
            in.kind = DAP_Incoming::MALFORMED;
            in.error = text;
        } else {
            DAP_ParseBody(text, &in);
        }
        messages.push_back(std::move(in));
        if (messages.size() > 2000) break;
    }
    next_message = 0;
    polls = answers = answers_before = 0;
    wants_answer = false;
    FUZZ_Run(RunSession);
    DAP_ResetSession();
    PR_ResetLines();
    pr_hooks = PR_Hooks{};
    host_fatal_hook = nullptr;
    FUZZ_Reset();
    if (!start_folder.empty() && chdir(start_folder.c_str()) != 0) abort();
    return 0;
}
