// The tool output writer's refusals name what they refuse: the input an
// output would overwrite, a socket in the output's place, standard output.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "test_asm_fixture.h"

namespace {

const char* const good_source = ".function main\n    DONE\n.end\n";

// A fresh folder [name] in the temporary folder, with its path ending in '/'.
std::string Folder(const std::string& name) {
    std::string path = TempPath(name);
    std::string command = "rm -rf '" + path + "' && mkdir -p '" + path + "'";
    EXPECT_EQ(system(command.c_str()), 0);
    return path + "/";
}

// "progstool ARGS" run in [folder]: the status, standard error in [errors].
int ToolIn(const std::string& folder, const std::string& args, std::string* errors) {
    return RunForErrors("cd '" + folder + "' && (" + PROGSTOOL_BIN + " " + args + ")", errors);
}

// Of several inputs, the refusal names the one the output is: by name, by
// a second name of the same file, or standard input.
TEST(ToolOutput, RefusalNamesTheInputThatWouldBeOverwritten) {
    std::string dir = Folder("tool-out-inputs");
    WriteText(dir + "good.pasm", good_source);
    std::string errors;
    ASSERT_EQ(ToolIn(dir, "asm good.pasm -o good.dat", &errors), 0) << errors;
    WriteText(dir + "ents.txt", "{\n}\n");
    WriteText(dir + "globals.txt", "{\n}\n");
    ASSERT_EQ(link((dir + "globals.txt").c_str(), (dir + "second.txt").c_str()), 0);
    struct Case {
        const char* args;
        const char* reason;
    } cases[] = {
        {"spawn -o ents.txt good.dat ents.txt", "it is also the input ents.txt;"},
        {"spawn -o good.dat good.dat ents.txt", "it is also the input good.dat;"},
        {"spawn -o second.txt good.dat ents.txt --globals globals.txt", "it is also the input globals.txt;"},
        {"asm - -o good.pasm < good.pasm", "it is also the input (standard input);"},
        {"profile -o good.dat good.dat", "it is also the input good.dat;"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToolIn(dir, c.args, &errors), 1) << c.args;
        EXPECT_NE(errors.find(c.reason), std::string::npos) << c.args << ": " << errors;
    }
}

// A socket where the output goes is refused with its reason, before the
// run (nothing of the program's output), and stays a socket.
TEST(ToolOutput, SocketIsRefusedWithItsReason) {
    std::string dir = Folder("tool-out-socket");
    WriteText(dir + "good.pasm", good_source);
    std::string errors;
    ASSERT_EQ(ToolIn(dir, "asm good.pasm -o good.dat", &errors), 0) << errors;
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = dir + "sock";
    ASSERT_LT(path.size(), sizeof address.sun_path);
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string reason = "cannot write sock: it is neither a regular file, a character device nor a FIFO\n";
    for (const char* args : {"asm good.pasm -o sock", "profile -o sock good.dat", "run --coverage=sock good.dat",
                             "spawn -o sock good.dat good.pasm"}) {
        ProcessResult r = RunKeepingErrors("cd '" + dir + "' && " + PROGSTOOL_BIN + " " + args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_NE(r.errors.find(reason), std::string::npos) << args << ": " << r.errors;
        EXPECT_EQ(r.output, "") << args;
    }
    struct stat st;
    EXPECT_TRUE(lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode));
    close(fd);
}

// A device that cannot be opened (here the terminal of a process that has
// none) is refused with its reason.
TEST(ToolOutput, DeviceThatCannotBeOpenedIsRefusedWithItsReason) {
    std::string dir = Folder("tool-out-tty");
    WriteText(dir + "good.pasm", good_source);
    std::string errors;
    ASSERT_EQ(ToolIn(dir, "asm good.pasm -o good.dat", &errors), 0) << errors;
    for (const char* args : {"asm good.pasm -o /dev/tty", "profile -o /dev/tty good.dat"}) {
        ProcessResult r = RunKeepingErrors("cd '" + dir + "' && setsid -w " + PROGSTOOL_BIN + " " + args + " < /dev/null");
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_NE(r.errors.find("cannot write /dev/tty: No such device or address\n"), std::string::npos)
            << args << ": " << r.errors;
        EXPECT_EQ(r.output, "") << args;
    }
}

// Each command that writes a file leaves that file and nothing else: no
// temporary file of the write, nor of the check that the output can be made.
TEST(ToolOutput, WrittenFileIsAllThatIsLeft) {
    std::string dir = Folder("tool-out-only");
    WriteText(dir + "good.pasm", good_source);
    WriteText(dir + "ents.txt", "{\n}\n");
    std::string errors;
    ASSERT_EQ(ToolIn(dir, "asm good.pasm -o good.dat", &errors), 0) << errors;
    std::vector<std::string> expected = Names(dir);
    for (auto [args, written] : {std::pair{"run --coverage=cov.info good.dat", "cov.info"},
                                 {"profile -o prof.out good.dat", "prof.out"},
                                 {"spawn -o ents.out good.dat ents.txt", "ents.out"},
                                 {"stamp good.dat -o stamped.dat", "stamped.dat"}}) {
        EXPECT_EQ(ToolIn(dir, std::string(args) + " > /dev/null", &errors), 0) << args << ": " << errors;
        expected.push_back(written);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Names(dir), expected) << args;
    }
}

// -o - with standard output on /dev/full: the writer's own refusal, naming
// standard output, and status 1.
TEST(ToolOutput, FullStandardOutputIsNamed) {
    std::string dir = Folder("tool-out-full");
    WriteText(dir + "good.pasm", good_source);
    std::string errors;
    ASSERT_EQ(ToolIn(dir, "asm good.pasm -o good.dat", &errors), 0) << errors;
    for (const char* args : {"asm good.pasm -o -", "profile -o - good.dat"}) {
        EXPECT_EQ(ToolIn(dir, std::string(args) + " > /dev/full", &errors), 1) << args;
        std::string command = std::string("progstool ") + (args[0] == 'a' ? "asm" : "profile");
        EXPECT_EQ(errors, command + ": cannot write standard output: No space left on device\n") << args;
    }
    // The same output on a pipe is whole, behind the program's own output.
    ProcessResult r = RunCommand("cd '" + dir + "' && " + PROGSTOOL_BIN + " profile --format=folded -o - good.dat");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "main 1\n");
}

}  // namespace
