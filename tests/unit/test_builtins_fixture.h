// tests/unit/test_builtins_fixture.h: the small program the builtin tests
// load into the test process, and helpers that call one builtin directly.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "builtins/builtins.h"
#include "entity/edict.h"
#include "exec/exec.h"
#include "progs/pr_strings.h"
#include "progs/progs.h"
#include "support/inprocess.h"

// Field references of the fixture program.
enum : uint16_t {
    BF_CLASSNAME = 0,  // string
    BF_HEALTH = 1,     // float
    BF_TARGET = 2,     // string
    BF_FIELD_WORDS = 3,
};

// A program with three fields and a few texts; [texts] receives the
// reference of each text of [names] in order.
inline ProgramWriter BuiltinProgram(const std::vector<std::string>& names = {},
                                    std::vector<int32_t>* texts = nullptr) {
    ProgramWriter w;
    w.Op(OP_DONE);
    int32_t main = w.Function("main");
    w.Op(OP_RETURN, 0);
    w.Main(main);
    w.entity_field_words = BF_FIELD_WORDS;
    w.FieldDef(TYPE_VOID, 0, "");
    w.FieldDef(TYPE_STRING, BF_CLASSNAME, "classname");
    w.FieldDef(TYPE_FLOAT, BF_HEALTH, "health");
    w.FieldDef(TYPE_STRING, BF_TARGET, "target");
    for (const std::string& n : names) {
        int32_t ref = w.String(n);
        if (texts) texts->push_back(ref);
    }
    return w;
}

// Makes [w] the live program of the test process, with the fixture's main
// function as the one whose builtins run.
inline void LoadBuiltinProgram(const ProgramWriter& w) {
    LoadInProcess(w);
    current_function = &progs.functions[1];
}

// Sets parameter [i] to the float [v] or the reference [ref].
inline void SetParmFloat(int i, float v) { PF_Parm(i)->f = v; }
inline void SetParmInt(int i, int32_t ref) { PF_Parm(i)->i = ref; }
inline void SetParmVector(int i, float x, float y, float z) {
    PF_Parm(i)[0].f = x;
    PF_Parm(i)[1].f = y;
    PF_Parm(i)[2].f = z;
}

// Calls the direct entry of builtin [n] (builtins/builtins.h) as the
// statement loop calls it for a CALL of [argc] arguments: the arguments
// read from the parameter words, the result stored in RETURN. False where
// it refuses, a text argument designates no text, or the builtin has none.
inline bool CallDirect(int32_t n, int32_t argc) {
    const PF_DirectEntry& d = builtin_direct[n];
    PR_Word* r = PF_Return();
    const char* texts[8];
    const int32_t text_count = d.signature == PR_SIGNATURE_TEXTS_T ? std::max(argc, 1)
                               : d.signature == PR_SIGNATURE_T_F || d.signature == PR_SIGNATURE_T_V ||
                                         d.signature == PR_SIGNATURE_TFF_T
                                   ? 1
                                   : 0;
    for (int32_t i = 0; i < text_count; i++)
        if (!(texts[i] = PR_StringText(PF_ParmInt(i)))) return false;
    int32_t result = 0;
    switch (d.signature) {
#define AS(signature) reinterpret_cast<PF_Direct_##signature>(d.function)
    case PR_SIGNATURE_F_F: r->f = AS(F_F)(PF_ParmFloat(0)); return true;
    case PR_SIGNATURE_FF_F: r->f = AS(FF_F)(PF_ParmFloat(0), PF_ParmFloat(1)); return true;
    case PR_SIGNATURE_FFF_F: r->f = AS(FFF_F)(PF_ParmFloat(0), PF_ParmFloat(1), PF_ParmFloat(2)); return true;
    case PR_SIGNATURE_FLOATS_F: {
        if (argc < 2) return false;
        float values[8];
        for (int32_t i = 0; i < argc; i++) values[i] = PF_ParmFloat(i);
        r->f = AS(FLOATS_F)(values, argc);
        return true;
    }
    case PR_SIGNATURE_F_T: r->i = AS(F_T)(PF_ParmFloat(0)); return true;
    case PR_SIGNATURE_V_T: r->i = AS(V_T)(PF_Parm(0)[0].f, PF_Parm(0)[1].f, PF_Parm(0)[2].f); return true;
    case PR_SIGNATURE_T_F: r->f = AS(T_F)(texts[0]); return true;
    case PR_SIGNATURE_T_V: AS(T_V)(texts[0], r); return true;
    case PR_SIGNATURE_TFF_T: r->i = AS(TFF_T)(texts[0], PF_ParmFloat(1), PF_ParmFloat(2)); return true;
    case PR_SIGNATURE_TEXTS_T: result = AS(TEXTS_T)(texts, text_count); break;
    case PR_SIGNATURE_E_E: result = AS(E_E)(PF_ParmInt(0)); break;
    case PR_SIGNATURE_E_T: r->i = AS(E_T)(PF_ParmInt(0)); return true;
    case PR_SIGNATURE_N_E: result = AS(N_E)(); break;
    case PR_SIGNATURE_EET_E: {
        const char* text = PR_StringText(PF_ParmInt(2));
        if (!text) return false;
        result = AS(EET_E)(PF_ParmInt(0), PF_ParmInt(1), text);
        break;
    }
#undef AS
    default: return false;
    }
    if (result == PF_REFUSED) return false;
    r->i = result;
    return true;
}

// What a builtin leaves: RETURN, the shared result buffers and the join.
struct BuiltinLeft {
    PR_Word result[3];
    char temp[TEMP_TEXT_SIZE];
    char concat[CONCAT_TEXT_SIZE];
    char join[JOIN_TEXT_SIZE];
    bool join_cut;
    bool same(const BuiltinLeft& o) const {
        return memcmp(result, o.result, sizeof result) == 0 && memcmp(temp, o.temp, sizeof temp) == 0 &&
               memcmp(concat, o.concat, sizeof concat) == 0 && memcmp(join, o.join, sizeof join) == 0 &&
               join_cut == o.join_cut;
    }
};
inline BuiltinLeft LeftNow() {
    BuiltinLeft left;
    memcpy(left.result, PF_Return(), sizeof left.result);
    memcpy(left.temp, temp_text_buffer, sizeof left.temp);
    memcpy(left.concat, concat_text_buffer, sizeof left.concat);
    memcpy(left.join, join_text_buffer, sizeof left.join);
    left.join_cut = join_text_truncated;
    return left;
}
inline void PutLeft(const BuiltinLeft& left) {
    memcpy(PF_Return(), left.result, sizeof left.result);
    memcpy(temp_text_buffer, left.temp, sizeof left.temp);
    memcpy(concat_text_buffer, left.concat, sizeof left.concat);
    memcpy(join_text_buffer, left.join, sizeof left.join);
    join_text_truncated = left.join_cut;
}

// Runs [builtin] on the parameter words as they are, with builtin_argc
// [argc]. Where it has a direct entry that leaves the pool as it is (all
// but spawn's), that runs first on the same words and must leave what
// the builtin leaves, unless it refuses; the builtin then runs on the
// state from before.
inline void RunBuiltin(PF_Builtin builtin, int32_t argc) {
    builtin_argc = argc;
    int32_t n = 0;
    while (n < builtin_count && builtin_table[n] != builtin) n++;
    if (n == builtin_count || builtin_direct[n].signature == PR_SIGNATURE_NONE ||
        builtin_direct[n].signature == PR_SIGNATURE_N_E) {
        builtin();
        return;
    }
    const BuiltinLeft before = LeftNow();
    const bool direct = CallDirect(n, argc);
    const BuiltinLeft by_direct = LeftNow();
    PutLeft(before);
    builtin();
    if (direct) {
        EXPECT_TRUE(by_direct.same(LeftNow())) << "the direct entry of builtin " << n << " left another state";
    }
}

// Calls [builtin] with the float arguments [args]; returns word 1 as a float.
inline float CallFloats(PF_Builtin builtin, std::vector<float> args) {
    for (size_t i = 0; i < args.size(); i++) SetParmFloat(static_cast<int>(i), args[i]);
    RunBuiltin(builtin, static_cast<int32_t>(args.size()));
    return PF_Return()->f;
}

// Calls [builtin] with the references [refs]; returns word 1 as a reference.
inline int32_t CallRefs(PF_Builtin builtin, std::vector<int32_t> refs) {
    for (size_t i = 0; i < refs.size(); i++) SetParmInt(static_cast<int>(i), refs[i]);
    RunBuiltin(builtin, static_cast<int32_t>(refs.size()));
    return PF_Return()->i;
}

// A heap text holding [text], registered as the program's own heap copies are.
inline int32_t HeapText(const std::string& text) {
    char* copy = static_cast<char*>(malloc(text.size() + 1));
    memcpy(copy, text.c_str(), text.size() + 1);
    return PR_NewRuntimeText(copy, TEXT_HEAP);
}

// The text that [ref] designates, "<none>" when it designates none.
inline std::string TextOf(int32_t ref) {
    const char* t = PR_StringText(ref);
    return t ? std::string(t) : std::string("<none>");
}

// The raw bits of [v], to tell signed zeros and NaNs apart.
inline uint32_t Bits(float v) {
    uint32_t u;
    memcpy(&u, &v, 4);
    return u;
}

// Expects [statement] to end the process with status 1 after a run-time
// error whose message is [message]: the output ends with the message line
// and the fatal line. Standard output goes to the stream the test reads.
#define EXPECT_PROGRAM_ERROR(statement, message) \
    EXPECT_EXIT_PRINTING(statement, 1, RegexLiteral(std::string(message) + "\nError:Program error\n") + "$")

// Heap copies live until the program frees them or the process ends; a
// test frees what it left, so that leak checks see only real leaks.
class Builtins : public ::testing::Test {
  protected:
    void SetUp() override { LoadBuiltinProgram(BuiltinProgram()); }
    void TearDown() override { PR_ResetRuntimeTexts(); }
};

// Writes [bytes] to [path], replacing what is there (test files' set-up).
inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// True when [path] names a file.
inline bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}
