// progstool asm -o OUT: never over an input, a directory or a device's node,
// never through a symbolic link it did not ask for, never half a file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "test_asm_fixture.h"

namespace {

const char* const good_source = ".function main\n    DONE\n.end\n";
const char* const bad_source = ".function main\n    ADD_F\n.end\n";

// A fresh folder [name] in the temporary folder, with its path ending in '/'.
std::string Folder(const std::string& name) {
    std::string path = TempPath(name);
    std::string command = "rm -rf '" + path + "' && mkdir -p '" + path + "'";
    EXPECT_EQ(system(command.c_str()), 0);
    return path + "/";
}

// Runs "progstool asm ARGS" in [folder]; standard error in [errors].
int AsmIn(const std::string& folder, const std::string& args, std::string* errors) {
    return RunForErrors("cd '" + folder + "' && (" + PROGSTOOL_BIN + " asm " + args + ")", errors);
}

std::string ReadText(const std::string& path) {
    std::vector<uint8_t> b = ReadBytes(path);
    return std::string(b.begin(), b.end());
}

bool IsCharDevice(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// The output names the source, directly or through another name: refused
// before anything is written, the source as it was.
TEST(AsmOutput, OutputThatIsTheInputIsRefused) {
    std::string dir = Folder("out-self");
    WriteText(dir + "bad.pasm", bad_source);
    WriteText(dir + "good.pasm", good_source);
    ASSERT_EQ(symlink("good.pasm", (dir + "alias.pasm").c_str()), 0);
    ASSERT_EQ(link((dir + "good.pasm").c_str(), (dir + "hard.pasm").c_str()), 0);
    struct Case {
        const char* args;
        const char* source;
    } cases[] = {
        {"bad.pasm -o bad.pasm", "bad.pasm"},      // an assembly error once removed the source
        {"good.pasm -o good.pasm", "good.pasm"},
        {"good.pasm -o ./good.pasm", "good.pasm"},
        {"good.pasm -o alias.pasm", "good.pasm"},  // a symbolic link to it
        {"hard.pasm -o good.pasm", "good.pasm"},   // a second name of the same file
        {"- -o good.pasm < good.pasm", "good.pasm"},
    };
    for (const Case& c : cases) {
        std::string before = ReadText(dir + c.source), errors;
        EXPECT_EQ(AsmIn(dir, c.args, &errors), 1) << c.args;
        EXPECT_NE(errors.find("is also the input"), std::string::npos) << c.args << ": " << errors;
        EXPECT_EQ(ReadText(dir + c.source), before) << c.args;
    }
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"alias.pasm", "bad.pasm", "good.pasm", "hard.pasm"}));
}

TEST(AsmOutput, DirectoryIsRefusedAndStays) {
    std::string dir = Folder("out-dir");
    WriteText(dir + "bad.pasm", bad_source);
    WriteText(dir + "good.pasm", good_source);
    ASSERT_EQ(mkdir((dir + "empty").c_str(), 0755), 0);
    std::string errors;
    for (const char* source : {"bad.pasm", "good.pasm"}) {
        EXPECT_EQ(AsmIn(dir, std::string(source) + " -o empty", &errors), 1);
        EXPECT_EQ(errors, "progstool asm: cannot write empty: Is a directory\n");
        struct stat st;
        EXPECT_TRUE(stat((dir + "empty").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    }
}

// A symbolic link named like the old fixed temporary name: never followed.
TEST(AsmOutput, TemporaryFileNeverFollowsALink) {
    std::string dir = Folder("out-link");
    WriteText(dir + "good.pasm", good_source);
    WriteText(dir + "victim.txt", "keep me");
    ASSERT_EQ(symlink("victim.txt", (dir + "out.dat.tmp").c_str()), 0);
    std::string errors;
    EXPECT_EQ(AsmIn(dir, "good.pasm -o out.dat", &errors), 0) << errors;
    EXPECT_EQ(ReadText(dir + "victim.txt"), "keep me");
    EXPECT_EQ(ReadBytes(dir + "out.dat"), Assemble(good_source, "good.pasm").bytes);
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"good.pasm", "out.dat", "out.dat.tmp", "out.lno", "victim.txt"}));
}

// An output that is a symbolic link: the file it names gets the program, the link stays.
TEST(AsmOutput, LinkedOutputReplacesWhatItNames) {
    std::string dir = Folder("out-linked");
    WriteText(dir + "good.pasm", good_source);
    WriteText(dir + "real.dat", "old");
    ASSERT_EQ(symlink("real.dat", (dir + "link.dat").c_str()), 0);
    std::string errors;
    EXPECT_EQ(AsmIn(dir, "good.pasm -o link.dat", &errors), 0) << errors;
    struct stat st;
    ASSERT_EQ(lstat((dir + "link.dat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadBytes(dir + "real.dat"), Assemble(good_source, "good.pasm").bytes);
}

// A link that names no file is refused with status 1: the link stays, and
// nothing is made where it points.
TEST(AsmOutput, DanglingLinkIsRefusedAndStays) {
    std::string dir = Folder("out-dangling");
    WriteText(dir + "good.pasm", good_source);
    ASSERT_EQ(symlink("missing.dat", (dir + "link.dat").c_str()), 0);
    std::string errors;
    EXPECT_EQ(AsmIn(dir, "good.pasm -o link.dat", &errors), 1);
    EXPECT_EQ(errors, "progstool asm: cannot write link.dat: it is a symbolic link to a file that does not exist\n");
    struct stat st;
    ASSERT_EQ(lstat((dir + "link.dat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"good.pasm", "link.dat"}));
}

// Success and failure leave no temporary file; a failure leaves OUT as it was.
TEST(AsmOutput, ReplacedOnlyWhenComplete) {
    std::string dir = Folder("out-replace");
    WriteText(dir + "good.pasm", good_source);
    WriteText(dir + "bad.pasm", bad_source);
    WriteText(dir + "out.dat", "older");
    std::string errors;
    EXPECT_EQ(AsmIn(dir, "bad.pasm -o out.dat", &errors), 1);
    EXPECT_EQ(ReadText(dir + "out.dat"), "older");
    EXPECT_EQ(AsmIn(dir, "good.pasm -o out.dat", &errors), 0) << errors;
    EXPECT_EQ(ReadBytes(dir + "out.dat"), Assemble(good_source, "good.pasm").bytes);
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"bad.pasm", "good.pasm", "out.dat", "out.lno"}));
}

// Standard output and character devices are written in place.
TEST(AsmOutput, StandardOutputAndDevicesInPlace) {
    std::string dir = Folder("out-dev");
    WriteText(dir + "good.pasm", good_source);
    ProcessResult piped = RunCommand("cd '" + dir + "' && " + PROGSTOOL_BIN + " asm good.pasm -o -");
    EXPECT_EQ(piped.status, 0);
    std::vector<uint8_t> expected = Assemble(good_source, "good.pasm").bytes;
    EXPECT_EQ(std::vector<uint8_t>(piped.output.begin(), piped.output.end()), expected);
    std::string errors;
    EXPECT_EQ(AsmIn(dir, "good.pasm -o /dev/null", &errors), 0) << errors;
    EXPECT_TRUE(IsCharDevice("/dev/null")) << "/dev/null was replaced";
    ASSERT_EQ(mkfifo((dir + "pipe").c_str(), 0600), 0);
    EXPECT_EQ(RunForErrors("cd '" + dir + "' && (cat pipe > got & timeout 20 " + PROGSTOOL_BIN +
                               " asm good.pasm -o pipe; wait)",
                           &errors),
              0)
        << errors;
    EXPECT_EQ(ReadBytes(dir + "got"), expected);
    struct stat st;
    EXPECT_TRUE(lstat((dir + "pipe").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"good.pasm", "got", "pipe"}));
}

// A copy of /dev/null made with mknod (only root may make one): an error
// leaves it, a success writes into it; it stays a device node.
TEST(AsmOutput, DeviceNodeStaysADevice) {
    if (geteuid() != 0) GTEST_SKIP() << "mknod needs root";
    std::string dir = Folder("out-mknod");
    WriteText(dir + "good.pasm", good_source);
    WriteText(dir + "bad.pasm", bad_source);
    ASSERT_EQ(mknod((dir + "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    std::string errors;
    EXPECT_EQ(AsmIn(dir, "bad.pasm -o null", &errors), 1);
    EXPECT_TRUE(IsCharDevice(dir + "null"));
    EXPECT_EQ(AsmIn(dir, "good.pasm -o null", &errors), 0) << errors;
    EXPECT_TRUE(IsCharDevice(dir + "null"));
}

// Outputs that cannot be written: status 1 with the reason.
TEST(AsmOutput, UnwritableOutputIsAnError) {
    std::string dir = Folder("out-fail");
    WriteText(dir + "good.pasm", good_source);
    std::string errors;
    EXPECT_EQ(AsmIn(dir, "good.pasm -o no-such-folder/x.dat", &errors), 1);
    EXPECT_EQ(errors, "progstool asm: cannot write no-such-folder/x.dat: No such file or directory\n");
    EXPECT_EQ(AsmIn(dir, "good.pasm -o /dev/full", &errors), 1);
    EXPECT_EQ(errors, "progstool asm: cannot write /dev/full: No space left on device\n");
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"good.pasm"}));
}

}  // namespace
