// progstool's manners as a command-line tool: usage errors on standard error
// with status 2 and the word named, help, and inputs that cannot be read,
// waited for or held whole, refused with the reason in every subcommand.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/process.h"
#include "support/progwriter.h"

namespace {

std::string Tool(const std::string& words) { return std::string(PROGSTOOL_BIN) + " " + words; }

// A small good program file.
std::string GoodProgram() {
    ProgramWriter w;
    w.Op(OP_DONE);
    w.Main(w.Function("main"));
    w.Op(OP_RETURN, 0);
    std::string path = TempPath("cli-good.dat");
    w.Write(path);
    return path;
}

std::string WriteText(const std::string& name, const std::string& text) {
    std::string path = TempPath(name);
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    return path;
}

TEST(ToolCli, UsageErrorsNameTheWordOnStandardError) {
    const struct {
        const char* words;
        const char* expected;  // the two lines on standard error
    } cases[] = {
        {"", nullptr},
        {"frobnicate", "progstool: unknown command 'frobnicate'\nTry 'progstool --help' for more information.\n"},
        {"-p", "progstool: unknown option '-p'\nTry 'progstool --help' for more information.\n"},
        {"help nothing", "progstool: unknown command 'nothing'\nTry 'progstool --help' for more information.\n"},
        {"run -p x.dat", "progstool run: unknown option '-p'\nTry 'progstool run --help' for more information.\n"},
        {"info", "progstool info: missing PROGRAM\nTry 'progstool info --help' for more information.\n"},
        {"info a b", "progstool info: unexpected argument 'b'\nTry 'progstool info --help' for more information.\n"},
        {"info --all a", "progstool info: unknown option '--all'\nTry 'progstool info --help' for more information.\n"},
        {"dis", "progstool dis: missing PROGRAM\nTry 'progstool dis --help' for more information.\n"},
        {"dis -x a", "progstool dis: unknown option '-x'\nTry 'progstool dis --help' for more information.\n"},
        {"dis a b", "progstool dis: unexpected argument 'b'\nTry 'progstool dis --help' for more information.\n"},
    };
    for (const auto& c : cases) {
        ProcessResult r = RunKeepingErrors(Tool(c.words));
        EXPECT_EQ(r.status, 2) << c.words;
        EXPECT_EQ(r.output, "") << c.words;
        if (c.expected) EXPECT_EQ(r.errors, c.expected) << c.words;
        else EXPECT_EQ(r.errors.rfind("usage: progstool COMMAND", 0), 0u) << r.errors;
    }
}

TEST(ToolCli, HelpCommandIsTheHelpOption) {
    ProcessResult top = RunKeepingErrors(Tool("--help"));
    EXPECT_EQ(top.status, 0);
    EXPECT_EQ(top.errors, "");
    EXPECT_EQ(RunCommand(Tool("help")).output, top.output);
    for (const char* command : {"info", "run", "asm", "dis", "spawn"}) {
        ProcessResult option = RunKeepingErrors(Tool(std::string(command) + " --help"));
        ProcessResult help = RunKeepingErrors(Tool(std::string("help ") + command));
        EXPECT_EQ(option.status, 0) << command;
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_EQ(option.errors, "") << command;
        EXPECT_EQ(option.output.rfind(std::string("usage: progstool ") + command, 0), 0u) << option.output;
        EXPECT_EQ(help.output, option.output) << command;
    }
}

// Every command that reads a file says why it cannot, on standard error,
// with status 1 and nothing on standard output. A FIFO without a writer is
// refused at once, not waited for.
TEST(ToolCli, InputsThatCannotBeReadAreNamedWithTheReason) {
    std::string good = GoodProgram();
    std::string ents = WriteText("cli.ent", "{ }");
    std::string missing = TempPath("cli-missing");
    std::string folder = TempPath("cli-folder");
    mkdir(folder.c_str(), 0700);
    std::string fifo = TempPath("cli-fifo");
    mkfifo(fifo.c_str(), 0600);
    std::string empty = WriteText("cli-empty.dat", "");
    std::string text = WriteText("cli-text.pasm", ".function main\n    RETURN\n.end\n");

    const struct {
        std::string input;
        std::string reason;
    } inputs[] = {
        {missing, "cannot read " + missing + ": No such file or directory"},
        {folder, folder + " is a directory"},
        {fifo, fifo + " is not a regular file"},
        {"/dev/zero", "/dev/zero is not a regular file"},
    };
    for (const auto& in : inputs) {
        const struct {
            std::string command, words;
        } uses[] = {
            {"info", "info " + in.input},
            {"run", "run " + in.input},
            {"dis", "dis " + in.input},
            {"spawn", "spawn " + in.input + " " + ents},
            {"spawn", "spawn " + good + " " + in.input},
            {"spawn", "spawn " + good + " " + ents + " --globals " + in.input},
        };
        for (const auto& use : uses) {
            ProcessResult r = RunKeepingErrors("timeout 20 " + Tool(use.words));
            EXPECT_EQ(r.status, 1) << use.words;
            EXPECT_EQ(r.output, "") << use.words;
            EXPECT_EQ(r.errors, "progstool " + use.command + ": " + in.reason + "\n") << use.words;
        }
    }
    // A program file must hold something, and must not be the text form.
    for (const char* command : {"info", "run"}) {
        ProcessResult r = RunKeepingErrors(Tool(std::string(command) + " " + empty));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.errors, std::string("progstool ") + command + ": " + empty + " is empty\n");
        r = RunKeepingErrors(Tool(std::string(command) + " " + text));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.errors, std::string("progstool ") + command + ": " + text +
                                " is a text file: assemble it with progstool asm\n");
    }
    // Standard input closed.
    ProcessResult r = RunKeepingErrors(Tool("dis - <&-"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errors, "progstool dis: cannot read standard input: Bad file descriptor\n");
}

// A file larger than the largest program file is refused by its size,
// before a byte of it is read (the file here is sparse).
TEST(ToolCli, FilesOverTwoGigabytesAreRefusedBeforeReading) {
    std::string big = TempPath("cli-big.dat");
    FILE* f = fopen(big.c_str(), "wb");
    ASSERT_TRUE(f);
    fclose(f);
    ASSERT_EQ(truncate(big.c_str(), (int64_t{1} << 31) + 16), 0);
    for (const char* command : {"info", "dis", "run"}) {
        ProcessResult r = RunKeepingErrors(Tool(std::string(command) + " " + big));
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_EQ(r.errors, std::string("progstool ") + command + ": " + big + " is larger than 2147483647 bytes\n");
    }
    ProcessResult r = RunKeepingErrors(Tool("spawn " + GoodProgram() + " " + big));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errors, "progstool spawn: " + big + " is larger than 268435456 bytes\n");
    remove(big.c_str());
}

}  // namespace
