// The argument text that progsvm builds from its free arguments: one blank
// behind each, at most 1023 characters.
#include <gtest/gtest.h>

#include "progs/progdefs.h"
#include "support/progwriter.h"
#include "support/process.h"

namespace {

// main prints the argument text between brackets.
std::string BracketProgram() {
    ProgramWriter w;
    w.Op(OP_DONE);
    w.GlobalDef(TYPE_FUNCTION, 50, "print");
    w.SetInt(50, w.Builtin("print", 8));
    int32_t open = w.String("[");
    int32_t close = w.String("]");
    w.SetInt(51, open);
    w.SetInt(52, close);
    int32_t main = w.Function("main");
    w.Op(OP_STORE_S, 51, GLOBAL_PARM(0));
    // The argument text stands between the two brackets, so a missing or extra blank at either end
    // shows in the output.
    w.Op(OP_STORE_S, GLOBAL_ARGUMENT_TEXT, GLOBAL_PARM(1));
    w.Op(OP_STORE_S, 52, GLOBAL_PARM(2));
    w.Op(OP_CALL3, 50);
    w.Op(OP_RETURN, 0);
    w.Main(main);
    std::string path = TempPath("arguments.dat");
    w.Write(path);
    return path;
}

TEST(ArgumentText, OneBlankBehindEachArgumentUpTo1023Characters) {
    const std::string path = BracketProgram();
    const std::string fits(1022, 'x');  // with its blank: 1023 characters
    const struct {
        std::string args;
        int status;
        std::string output;
    } cases[] = {
        {"", 0, "[]"},
        {"one '' three", 0, "[one  three ]"},
        {"'a b'", 0, "[a b ]"},
        {fits, 0, "[" + fits + " ]"},
        {fits.substr(2) + " y", 0, "[" + fits.substr(2) + " y ]"},
        {fits + "x", 1, "Error:main: the arguments do not fit in 1023 characters\n"},
        {fits.substr(1) + " y", 1, "Error:main: the arguments do not fit in 1023 characters\n"},
    };
    // The arguments are pasted behind the path as shell text, so the quotes are gone when progsvm
    // gets them: '' is an empty argument that still has its blank, hence two blanks between one
    // and three. At the limit, 1020 x, a blank, y and a blank make 1023 characters and pass; with
    // 1021 x the text is 1024 long and is refused.
    for (const auto& c : cases) {
        ProcessResult r = RunProgsvm(path + " " + c.args);
        EXPECT_EQ(r.status, c.status) << c.args.size();
        EXPECT_EQ(r.output, c.output) << c.args.size();
    }
}

}  // namespace
