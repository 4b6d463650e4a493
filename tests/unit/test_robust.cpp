// tests/unit/test_robust.cpp: hostile program files run by the interpreter
// as a user runs it, and by progstool run alike: each must end with its own
// clear error and status 1, or run to its end, and never read or write
// outside the image and the pool.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "progs/progdefs.h"
#include "support/case_names.h"
#include "support/progwriter.h"
#include "support/process.h"

namespace {

// Global words the cases use; the writer's store has 64 words.
enum : uint16_t { W_A = 50, W_B, W_C, W_D, W_LAST = 63 };

struct RobustCase {
    const char* name;
    // Adds the start function and whatever it needs to [w], which already
    // holds the builtins print (global W_PRINT) and ftos (W_FTOS); [file_size]
    // is the size of the file as first built, for references near its end.
    std::function<void(ProgramWriter& w, int32_t file_size)> build;
    int status;
    std::string output_tail;  // the end of standard output
};

void PrintTo(const RobustCase& c, std::ostream* os) { *os << c.name; }

enum : uint16_t { W_PRINT = 60, W_FTOS = 61 };

ProgramWriter BaseProgram() {
    ProgramWriter w;
    w.Op(OP_DONE);
    w.SetInt(W_PRINT, w.Builtin("print", 8));
    w.SetInt(W_FTOS, w.Builtin("ftos", 9));
    return w;
}

// Prints the float in word [word] with ftos and print.
void PrintFloat(ProgramWriter& w, uint16_t word) {
    w.Op(OP_STORE_F, word, GLOBAL_PARM(0));
    w.Op(OP_CALL1, W_FTOS);
    w.Op(OP_STORE_S, GLOBAL_RETURN, GLOBAL_PARM(0));
    w.Op(OP_CALL1, W_PRINT);
}

// The string block starts right behind the 60-byte header.
constexpr int32_t STRINGS_OFFSET = 60;

const RobustCase cases[] = {
    {"call_past_function_table",
     [](ProgramWriter& w, int32_t) {
         w.SetInt(W_A, 1000);
         w.Main(w.Function("main"));
         w.Op(OP_CALL0, W_A);
         w.Op(OP_RETURN);
     },
     1, "Bad function number 1000\nError:Program error\n"},
    {"call_negative_function",
     [](ProgramWriter& w, int32_t) {
         w.SetInt(W_A, -1);
         w.Main(w.Function("main"));
         w.Op(OP_CALL0, W_A);
         w.Op(OP_RETURN);
     },
     1, "Bad function number -1\nError:Program error\n"},
    {"falls_off_the_last_statement",
     [](ProgramWriter& w, int32_t) {
         w.Main(w.Function("main"));
         w.Op(OP_STORE_F, W_A, W_B);
     },
     1, "PR_ExecuteProgram: execution ran past the last statement\nError:Program error\n"},
    {"null_start_with_self_outside_the_pool",
     [](ProgramWriter& w, int32_t) {
         w.SetInt(GLOBAL_CURRENT_ENTITY, 0x7FFFFFFF);
         w.Main(0);
     },
     1, "Error:PR_ExecuteProgram: NULL function\n"},
    // Records of 12 bytes, a pool of 3072: the offset 3068 passes the
    // entity test, but its field 1 would lie past the pool.
    {"indirect_past_the_pool",
     [](ProgramWriter& w, int32_t) {
         w.entity_field_words = 2;
         w.SetInt(W_A, 3068);
         w.SetInt(W_B, 1);
         w.Main(w.Function("main"));
         w.Op(OP_INDIRECT_F, W_A, W_B, W_C);
         w.Op(OP_RETURN);
     },
     1, "Progs attempted to read a field past the end of the edict pool\n\nError:Program error\n"},
    {"indirect_vector_past_the_pool",
     [](ProgramWriter& w, int32_t) {
         w.entity_field_words = 4;  // records of 20 bytes, a pool of 5120
         w.SetInt(W_A, 5116);
         w.SetInt(W_B, 0);
         w.Main(w.Function("main"));
         w.Op(OP_INDIRECT_V, W_A, W_B, W_C);
         w.Op(OP_RETURN);
     },
     1, "Progs attempted to read a field past the end of the edict pool\n\nError:Program error\n"},
    {"address_past_the_pool",
     [](ProgramWriter& w, int32_t) {
         w.entity_field_words = 2;
         w.SetInt(W_A, 3068);
         w.SetInt(W_B, 1);
         w.Main(w.Function("main"));
         w.Op(OP_ADDRESS, W_A, W_B, W_C);
         w.Op(OP_RETURN);
     },
     1, "Progs attempted to address a field past the end of the edict pool\n\nError:Program error\n"},
    // The zero byte behind the file's last byte is the region's last text.
    {"text_behind_the_last_byte_of_the_file",
     [](ProgramWriter& w, int32_t size) {
         w.SetInt(W_A, size - STRINGS_OFFSET);
         w.SetInt(W_B, w.String("ok\n"));
         w.Main(w.Function("main"));
         w.Op(OP_STORE_S, W_A, GLOBAL_PARM(0));
         w.Op(OP_STORE_S, W_B, GLOBAL_PARM(1));
         w.Op(OP_CALL2, W_PRINT);
         w.Op(OP_RETURN);
     },
     0, "ok\n"},
    {"text_past_the_end_of_the_file",
     [](ProgramWriter& w, int32_t size) {
         w.SetInt(W_A, size - STRINGS_OFFSET + 1);
         w.Main(w.Function("main"));
         w.Op(OP_STORE_S, W_A, GLOBAL_PARM(0));
         w.Op(OP_CALL1, W_PRINT);
         w.Op(OP_RETURN);
     },
     1, "bad string reference %d\nError:Program error\n"},
    {"negative_text_reference_compared",
     [](ProgramWriter& w, int32_t) {
         w.SetInt(W_A, -1);
         w.Main(w.Function("main"));
         w.Op(OP_EQ_S, W_A, W_A, W_B);
         w.Op(OP_RETURN);
     },
     1, "bad string reference -1\nError:Program error\n"},
    // A loop that copies a long text to the heap stops when the copies
    // reach their limit, long before the statement limit would stop it.
    {"heap_copies_in_a_loop",
     [](ProgramWriter& w, int32_t) {
         w.SetInt(W_A, w.String(std::string(60000, 'x')));
         w.SetInt(W_B, w.Builtin("strzone", 33));
         w.Main(w.Function("main"));
         w.Op(OP_STORE_S, W_A, GLOBAL_PARM(0));
         w.Op(OP_CALL1, W_B);
         w.Op(OP_GOTO, static_cast<uint16_t>(-1));
     },
     1, "PF_HeapString: the heap copies in use would exceed 67108864 bytes\nError:Program error\n"},
    // Three-word operands that begin at the store's last word reach the
    // two spare words behind it: reads see what was written there, and the
    // return copy of the last word reads them too.
    {"vector_operands_at_the_last_global_word",
     [](ProgramWriter& w, int32_t) {
         w.SetFloat(W_LAST, 7);
         w.Main(w.Function("main"));
         w.Op(OP_STORE_V, W_LAST, W_A);  // 7 and the two zero spare words
         PrintFloat(w, W_A);
         PrintFloat(w, W_B);
         PrintFloat(w, W_C);
         w.SetFloat(W_D, 5);
         w.Op(OP_STORE_V, W_B, W_LAST);  // 0, 0, 5 into the last word and the spares
         w.Op(OP_STORE_V, W_LAST, W_A);
         PrintFloat(w, W_A);
         PrintFloat(w, W_B);
         PrintFloat(w, W_C);
         w.Op(OP_RETURN, W_LAST);
     },
     0, "700005"},
};

class Robust : public ::testing::TestWithParam<RobustCase> {};

TEST_P(Robust, EndsCleanly) {
    const RobustCase& c = GetParam();
    ProgramWriter first = BaseProgram();
    c.build(first, 0);
    int32_t size = static_cast<int32_t>(first.Build().size());
    ProgramWriter w = BaseProgram();
    c.build(w, size);
    ASSERT_EQ(static_cast<int32_t>(w.Build().size()), size) << "the file's size depends on the reference";
    std::string path = TempPath(std::string(c.name) + ".dat");
    w.Write(path);
    ProcessResult r = RunProgsvm(path);
    std::string tail = c.output_tail;
    size_t at = tail.find("%d");
    if (at != std::string::npos) tail.replace(at, 2, std::to_string(size - STRINGS_OFFSET + 1));
    EXPECT_EQ(r.status, c.status) << r.output;
    ASSERT_GE(r.output.size(), tail.size()) << r.output;
    EXPECT_EQ(r.output.substr(r.output.size() - tail.size()), tail) << r.output;
    // progstool run reads the file its own way and must run it alike.
    ProcessResult tool = RunKeepingErrors(std::string(PROGSTOOL_BIN) + " run " + path);
    EXPECT_EQ(tool.status, r.status) << tool.errors;
    EXPECT_EQ(tool.output, r.output);
}

INSTANTIATE_TEST_SUITE_P(Hostile, Robust, ::testing::ValuesIn(cases), CaseName());

}  // namespace
