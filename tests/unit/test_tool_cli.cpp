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

// The last line of the top-level usage, behind a blank line.
const std::string kHelpPointer = "progstool COMMAND --help (or progstool help COMMAND) shows the usage of one command.\n";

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
        else {
            EXPECT_EQ(r.errors.rfind("usage: progstool COMMAND", 0), 0u) << r.errors;
            EXPECT_TRUE(r.errors.ends_with("\n\n" + kHelpPointer)) << r.errors;
        }
    }
}

TEST(ToolCli, HelpCommandIsTheHelpOption) {
    ProcessResult top = RunKeepingErrors(Tool("--help"));
    EXPECT_EQ(top.status, 0);
    EXPECT_EQ(top.errors, "");
    EXPECT_TRUE(top.output.ends_with("\n\n" + kHelpPointer)) << top.output;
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
    std::string crlf_text = WriteText("cli-crlf.pasm", ".function main\r\n\tRETURN\r\n.end\r\n");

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
        for (const std::string& t : {text, crlf_text}) {
            r = RunKeepingErrors(Tool(std::string(command) + " " + t));
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.errors, std::string("progstool ") + command + ": " + t +
                                    " is a text file: assemble it with progstool asm\n");
        }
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

// A kernel file that stat calls regular with a size of 0 but that holds
// bytes (/proc/self/status here; /proc/kmsg is such a file whose reads wait,
// and consume the kernel's log, so no test reads it) is refused unread by
// every reader, told by its file system: as the input of each
// command, standard input included, as a line table linked beside a
// program, and as the source a program names.
TEST(ToolCli, KernelFilesThatGiveTheirSizeAsZeroAreRefused) {
    const std::string kernel = "/proc/self/status";
    struct stat st;
    if (stat(kernel.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0)
        GTEST_SKIP() << kernel << " is not a regular file of size 0 here";
    const std::string good = GoodProgram(), ents = WriteText("kernel.ent", "{ }");
    const std::string commands = WriteText("kernel.commands", "run\n");
    const std::string refused = " is a kernel file that gives its size as 0; it is not read\n";
    const struct {
        std::string command, words, input;
    } uses[] = {
        {"info", "info " + kernel, kernel},
        {"run", "run " + kernel, kernel},
        {"dis", "dis " + kernel, kernel},
        {"dis", "dis - < " + kernel, "standard input"},
        {"asm", "asm " + kernel + " -o " + TempPath("kernel.dat"), kernel},
        {"asm", "asm - -o " + TempPath("kernel.dat") + " < " + kernel, "standard input"},
        {"spawn", "spawn " + kernel + " " + ents, kernel},
        {"spawn", "spawn " + good + " " + kernel, kernel},
        {"spawn", "spawn " + good + " " + ents + " --globals " + kernel, kernel},
        {"debug", "debug --commands " + kernel + " " + good, kernel},
        {"debug", "debug --commands " + commands + " " + kernel, kernel},
    };
    for (const auto& use : uses) {
        ProcessResult r = RunKeepingErrors("timeout 20 " + Tool(use.words));
        EXPECT_EQ(r.status, 1) << use.words;
        EXPECT_EQ(r.output, "") << use.words;
        EXPECT_EQ(r.errors, "progstool " + use.command + ": " + use.input + refused) << use.words;
    }
    ProcessResult vm = RunKeepingErrors("timeout 20 " + std::string(PROGSVM_BIN) + " " + kernel);
    EXPECT_EQ(vm.status, 1);
    EXPECT_EQ(vm.output, "Error:PR_LoadProgs: couldn't load " + kernel + "\n");

    // A line table linked to the kernel file: passed over with a warning.
    const std::string source = WriteText("kernel-src.pasm", ".source \"" + kernel + "\"\n.function main\n    DONE\n.end\n");
    const std::string program = TempPath("kernel-src.dat"), table = TempPath("kernel-src.lno");
    ASSERT_EQ(RunCommand(Tool("asm " + source + " -o " + program)).status, 0);
    ProcessResult listed = RunKeepingErrors("timeout 20 " + Tool("debug --commands " + WriteText("kernel-list.commands",
                                                                                               "break main\nrun\nlist\n") +
                                                                 " " + program));
    EXPECT_EQ(listed.status, 0) << listed.errors;
    EXPECT_EQ(listed.output.find("Name:"), std::string::npos) << "the source " << kernel << " was read:\n"
                                                               << listed.output;
    EXPECT_NE(listed.output.find("(progs) list\n@0\tDONE\n@1\tDONE\n"), std::string::npos) << listed.output;
    ASSERT_EQ(unlink(table.c_str()), 0);
    ASSERT_EQ(symlink(kernel.c_str(), table.c_str()), 0);
    ProcessResult dis = RunKeepingErrors("timeout 20 " + Tool("dis " + program));
    EXPECT_EQ(dis.status, 0);
    EXPECT_EQ(dis.errors, "progstool: warning: cannot read the line table " + table + "; no lines shown\n");
}

}  // namespace
