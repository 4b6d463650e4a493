// progstool info: the layout of a good file, the loader's verdict on a bad one.
#include <gtest/gtest.h>

#include "support/progwriter.h"
#include "support/process.h"

TEST(ToolInfo, PrintsLayoutThenOk) {
    ProgramWriter w;
    w.Op(OP_DONE);
    int32_t main = w.Function("main");
    w.Op(OP_RETURN, 0);
    w.Builtin("print", 8);
    w.Main(main);
    std::string path = TempPath("info.dat");
    w.Write(path);
    ProcessResult r = RunCommand(std::string(PROGSTOOL_BIN) + " info " + path);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("version             6\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("statements"), std::string::npos);
    EXPECT_NE(r.output.find("functions           3 (1 builtin)\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("start function      1\n"), std::string::npos) << r.output;
    EXPECT_TRUE(r.output.size() >= 3 && r.output.compare(r.output.size() - 3, 3, "ok\n") == 0) << r.output;
}

TEST(ToolInfo, RefusedFileGetsTheLoaderLine) {
    ProgramWriter w;
    w.header_override[0] = 7;
    std::string path = TempPath("info-bad.dat");
    w.Write(path);
    ProcessResult r = RunCommand(std::string(PROGSTOOL_BIN) + " info " + path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "Error:progs.dat has wrong version number (7 should be 6)\n");
}
