// tests/unit/test_builtins_fixture.h: the small program the builtin tests
// load into the test process, and helpers that call one builtin directly.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Calls [builtin] with the float arguments [args]; returns word 1 as a float.
inline float CallFloats(PF_Builtin builtin, std::vector<float> args) {
    for (size_t i = 0; i < args.size(); i++) SetParmFloat(static_cast<int>(i), args[i]);
    builtin_argc = static_cast<int32_t>(args.size());
    builtin();
    return PF_Return()->f;
}

// Calls [builtin] with the references [refs]; returns word 1 as a reference.
inline int32_t CallRefs(PF_Builtin builtin, std::vector<int32_t> refs) {
    for (size_t i = 0; i < refs.size(); i++) SetParmInt(static_cast<int>(i), refs[i]);
    builtin_argc = static_cast<int32_t>(refs.size());
    builtin();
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
