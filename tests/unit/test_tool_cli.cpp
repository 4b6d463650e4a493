// progstool's manners as a command-line tool: usage errors on standard error
// with status 2 and the word named, help, and inputs that cannot be read,
// waited for or held whole, refused with the reason in every subcommand.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/progwriter.h"

namespace {

// The words go to a shell unquoted, so a caller can write redirections such as "dis - < FILE" in
// them, and a path holding a space would fall apart into two words.
std::string Tool(const std::string& words) { return std::string(PROGSTOOL_BIN) + " " + words; }

// The last line of the top-level usage, behind a blank line.
const std::string kHelpPointer = "progstool COMMAND --help (or progstool help COMMAND) shows the usage of one command.\n";

// A small good program file.
std::string GoodProgram() {
    // The same path is written anew on each call, so the tests that call this get equal bytes and
    // none of them may change the file and count on it later.
    ProgramWriter w;
    w.Op(OP_DONE);
    w.Main(w.Function("main"));
    w.Op(OP_RETURN, 0);
    std::string path = TempPath("cli-good.dat");
    w.Write(path);
    return path;
}

// [name] may hold a folder, as in "spellings/p.pasm", but that folder must exist before the call.
// The result is the full path, for use in a command line.
std::string WriteText(const std::string& name, const std::string& text) {
    std::string path = TempPath(name);
    // Binary mode and the length taken from the string keep "\r\n" and control bytes as the caller
    // gave them, which the tests of text detection depend on.
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    return path;
}

// Status 2 is for wrong words. A right command line whose input cannot be used ends with 1, as the
// tests further down expect.
TEST(ToolCli, UsageErrorsNameTheWordOnStandardError) {
    const struct {
        const char* words;
        // Null marks the row that gets the whole usage text instead of two lines; of that text
        // just the beginning and the end are compared.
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
    // The files named in the rows need not exist, because the words are judged before a file is
    // opened.
    for (const auto& c : cases) {
        ProcessResult r = RunKeepingErrors(Tool(c.words));
        EXPECT_EQ(r.status, 2) << c.words;
        EXPECT_EQ(r.output, "") << c.words;
        if (c.expected) EXPECT_EQ(r.errors, c.expected) << c.words;
        else {
            // A backward search from position 0 can match there alone, so rfind gives 0 for a text
            // that begins with these words and npos otherwise.
            EXPECT_EQ(r.errors.rfind("usage: progstool COMMAND", 0), 0u) << r.errors;
            // The two line ends in front prove the blank line, and ends_with proves that nothing
            // follows the pointer.
            EXPECT_TRUE(r.errors.ends_with("\n\n" + kHelpPointer)) << r.errors;
        }
    }
}

// A row of an option table without a short name takes no letter: the
// byte 1 (what a row's "no letter" would become, one off) is unknown to
// every command.
TEST(ToolCli, NoCommandTakesALetterItsUsageDoesNotShow) {
    // "debug --dap" is one string here but two words to the shell, so debug is tried both with and
    // without that mode.
    for (const char* command : {"run", "profile", "test", "asm", "dis", "info", "spawn", "stamp", "debug",
                                "debug --dap"}) {
        // The space ends the hex escape. "\x" takes as many hex digits as follow it, so a letter
        // from a to f right behind the 01 would make another byte.
        ProcessResult r = RunKeepingErrors(Tool(std::string(command) + " -\x01 p.dat"));
        EXPECT_EQ(r.status, 2) << command;
        // The text is searched for and not compared whole, which leaves open how the command names
        // itself before the colon.
        EXPECT_NE(r.errors.find(": unknown option '-\x01'\n"), std::string::npos) << command << ": " << r.errors;
    }
}

TEST(ToolCli, VersionNamesTheFormatItReads) {
    ProcessResult r = RunKeepingErrors(Tool("--version"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, "");
    // regex_match must cover the whole output, the line end included, so an extra line fails. The
    // three parts of the version may change freely; the format version and the check value may
    // not.
    EXPECT_TRUE(std::regex_match(
        r.output, std::regex("progstool [0-9]+\\.[0-9]+\\.[0-9]+ \\(program format version 6, system-variable check 41330\\)\n")))
        << r.output;
}

TEST(ToolCli, HelpCommandIsTheHelpOption) {
    ProcessResult top = RunKeepingErrors(Tool("--help"));
    EXPECT_EQ(top.status, 0);
    EXPECT_EQ(top.errors, "");
    EXPECT_TRUE(top.output.ends_with("\n\n" + kHelpPointer)) << top.output;
    // The equality covers standard output; that "--help" leaves standard error empty was checked
    // above.
    EXPECT_EQ(RunCommand(Tool("help")).output, top.output);
    for (const char* command : {"info", "run", "asm", "dis", "spawn"}) {
        ProcessResult option = RunKeepingErrors(Tool(std::string(command) + " --help"));
        ProcessResult help = RunKeepingErrors(Tool(std::string("help ") + command));
        EXPECT_EQ(option.status, 0) << command;
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_EQ(option.errors, "") << command;
        // The usage must begin with the command's own name, so a command that fell back to the
        // top-level usage would fail here.
        EXPECT_EQ(option.output.rfind(std::string("usage: progstool ") + command, 0), 0u) << option.output;
        // Since the two outputs are equal, the check of the beginning above holds for "help
        // COMMAND" too.
        EXPECT_EQ(help.output, option.output) << command;
    }
}

// Every command that reads a file says why it cannot, on standard error,
// with status 1 and nothing on standard output. A FIFO without a writer is
// refused at once, not waited for.
TEST(ToolCli, InputsThatCannotBeReadAreNamedWithTheReason) {
    // The good program and the good entity text fill the other places of a spawn command, so the
    // one bad input is the only thing left to complain about.
    std::string good = GoodProgram();
    std::string ents = WriteText("cli.ent", "{ }");
    std::string missing = TempPath("cli-missing");
    std::string folder = TempPath("cli-folder");
    // The owner may read the folder, and the FIFO below, so a refusal comes from the kind of file
    // and not from its permissions.
    mkdir(folder.c_str(), 0700);
    std::string fifo = TempPath("cli-fifo");
    // No process opens this FIFO for writing. A plain blocking open for reading would therefore
    // wait here without end.
    mkfifo(fifo.c_str(), 0600);
    std::string empty = WriteText("cli-empty.dat", "");
    std::string text = WriteText("cli-text.pasm", ".function main\n    RETURN\n.end\n");
    // Carriage returns and tabs are control bytes as well, but they belong to ordinary text and
    // must not make the file count as binary.
    std::string crlf_text = WriteText("cli-crlf.pasm", ".function main\r\n\tRETURN\r\n.end\r\n");
    // The first 4096 bytes tell: a control byte behind them leaves a text a text.
    std::string long_text = WriteText("cli-long.pasm", std::string(4096, ';') + "\x01");
    // With 4095 semicolons in front, the control byte sits at offset 4095, the last of the first
    // 4096 bytes, and the file is no text. In cli-long.pasm one more semicolon moves it to offset
    // 4096, out of reach of the test.
    std::string binary = WriteText("cli-binary.dat", std::string(4095, ';') + "\x01");

    // The reason holds the path itself, because the path stands in the middle of one message and
    // at the beginning of the others.
    const struct {
        std::string input;
        std::string reason;
    } inputs[] = {
        {missing, "cannot read " + missing + ": No such file or directory"},
        {folder, folder + " is a directory"},
        {fifo, fifo + " is not a regular file"},
        {"/dev/zero", "/dev/zero is not a regular file"},
    };
    // Four inputs in six uses make 24 runs. The uses put the input in each place where info, run,
    // dis and spawn take a file, the value of --globals included.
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
            // Waiting on the FIFO or reading /dev/zero without end would hang the test. After 20
            // seconds timeout ends the tool and gives status 124, which fails the check for 1.
            ProcessResult r = RunKeepingErrors("timeout 20 " + Tool(use.words));
            EXPECT_EQ(r.status, 1) << use.words;
            EXPECT_EQ(r.output, "") << use.words;
            // The message is compared whole, so a second complaint or a warning beside it fails
            // too. It names the subcommand, not just the tool.
            EXPECT_EQ(r.errors, "progstool " + use.command + ": " + in.reason + "\n") << use.words;
        }
    }
    // A program file must hold something, and must not be the text form.
    for (const char* command : {"info", "run"}) {
        // The words are right and the file is at fault, hence status 1 and no hint to try --help.
        ProcessResult r = RunKeepingErrors(Tool(std::string(command) + " " + empty));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.errors, std::string("progstool ") + command + ": " + empty + " is empty\n");
        // The three texts differ in what could mislead the detection: plain line ends, "\r\n" with
        // a tab, and a control byte behind the part that is looked at.
        for (const std::string& t : {text, crlf_text, long_text}) {
            r = RunKeepingErrors(Tool(std::string(command) + " " + t));
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.errors, std::string("progstool ") + command + ": " + t +
                                    " is a text file: assemble it with progstool asm\n");
        }
        // This file is no good program either, so it is still refused. Which reason is given is
        // left open; it must just not send the user to the assembler.
        r = RunKeepingErrors(Tool(std::string(command) + " " + binary));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.errors.find("is a text file"), std::string::npos) << r.errors;
    }
    // Standard input closed.
    ProcessResult r = RunKeepingErrors(Tool("dis - <&-"));
    // The shell starts the tool with descriptor 0 closed, so reading it fails with EBADF, whose
    // text ends the message. A file opened before that read would take number 0, the lowest one
    // free, and the error would be gone.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errors, "progstool dis: cannot read standard input: Bad file descriptor\n");
}

// A file larger than the largest program file is refused by its size,
// before a byte of it is read (the file here is sparse).
TEST(ToolCli, FilesOverTwoGigabytesAreRefusedBeforeReading) {
    // One file serves both limits below, as it is larger than what is allowed for a program and
    // for an entity text.
    std::string big = TempPath("cli-big.dat");
    FILE* f = fopen(big.c_str(), "wb");
    ASSERT_TRUE(f);
    fclose(f);
    // The length is 2147483648 + 16 = 2147483664, which is 17 above the limit of 2147483647. The
    // shift is done in 64 bits because the result does not fit a 32-bit int. Growing an empty file
    // this way leaves a hole, so the file takes next to no disk space.
    ASSERT_EQ(truncate(big.c_str(), (int64_t{1} << 31) + 16), 0);
    for (const char* command : {"info", "dis", "run"}) {
        ProcessResult r = RunKeepingErrors(Tool(std::string(command) + " " + big));
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_EQ(r.errors, std::string("progstool ") + command + ": " + big + " is larger than 2147483647 bytes\n");
    }
    // Entity texts have a lower limit, 268435456 bytes or 2 to the power 28. The program in front
    // is good, so the refusal is about the second file.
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
    // /proc/self means the process that opens it, so the tool would see its own status and not
    // this test's. The kind and the size of 0 are the same for both.
    const std::string kernel = "/proc/self/status";
    struct stat st;
    // Where /proc is missing or reports the file differently, the messages expected below would
    // not apply, so the test is skipped and does not fail.
    if (stat(kernel.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0)
        GTEST_SKIP() << kernel << " is not a regular file of size 0 here";
    const std::string good = GoodProgram(), ents = WriteText("kernel.ent", "{ }");
    const std::string commands = WriteText("kernel.commands", "run\n");
    const std::string refused = " is a kernel file that gives its size as 0; it is not read\n";
    const struct {
        // [command] is the name in the message. [input] is how the message calls the refused
        // input: by its path, or as "standard input" when the shell redirected it.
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
        // In the rows with several files the others are good, so the message also shows that the
        // right one was blamed.
        EXPECT_EQ(r.errors, "progstool " + use.command + ": " + use.input + refused) << use.words;
    }
    // The interpreter refuses the same file, but reports it on standard output and without the
    // reason.
    ProcessResult vm = RunKeepingErrors("timeout 20 " + std::string(PROGSVM_BIN) + " " + kernel);
    EXPECT_EQ(vm.status, 1);
    EXPECT_EQ(vm.output, "Error:PR_LoadProgs: couldn't load " + kernel + "\n");

    // A line table linked to the kernel file: passed over with a warning.
    const std::string source = WriteText("kernel-src.pasm", ".source \"" + kernel + "\"\n.function main\n    DONE\n.end\n");
    // The assembler writes the line table beside the program, under the same name with the ending
    // .lno; the unlink further down succeeds only if it did.
    const std::string program = TempPath("kernel-src.dat"), table = TempPath("kernel-src.lno");
    // Assembling works although .source names the kernel file, so the name is stored there without
    // the file being refused. The refusal is left to those who want to show the source.
    ASSERT_EQ(RunCommand(Tool("asm " + source + " -o " + program)).status, 0);
    // This run must come before the table is replaced: it takes the name of the source from the
    // real table, and without that there would be no source to try.
    ProcessResult listed = RunKeepingErrors("timeout 20 " + Tool("debug --commands " + WriteText("kernel-list.commands",
                                                                                               "break main\nrun\nlist\n") +
                                                                 " " + program));
    EXPECT_EQ(listed.status, 0) << listed.errors;
    // On Linux the status file begins with "Name:", so these letters in the listing would mean
    // that its text was shown.
    EXPECT_EQ(listed.output.find("Name:"), std::string::npos) << "the source " << kernel << " was read:\n"
                                                               << listed.output;
    // Without a source the list falls back to statements. Statement 1 is the DONE written in main,
    // and statement 0 is one the assembler puts in front.
    EXPECT_NE(listed.output.find("(progs) list\n@0\tDONE\n@1\tDONE\n"), std::string::npos) << listed.output;
    // symlink fails when the name exists, so the real table has to go first.
    ASSERT_EQ(unlink(table.c_str()), 0);
    ASSERT_EQ(symlink(kernel.c_str(), table.c_str()), 0);
    // Lines are an extra to a disassembly, so a table that cannot be used costs a warning and
    // leaves the status at 0.
    ProcessResult dis = RunKeepingErrors("timeout 20 " + Tool("dis " + program));
    EXPECT_EQ(dis.status, 0);
    EXPECT_EQ(dis.errors, "progstool: warning: cannot read the line table " + table + "; no lines shown\n");
}


// The bytes of the file [path]; empty when it cannot be read.
std::string ReadFile(const std::string& path) {
    std::string bytes;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char chunk[4096];
        // The loop ends when fread gives 0, at the end of the file or on an error, so a short last
        // piece is still added.
        for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
        fclose(f);
    }
    return bytes;
}

// The spellings of the option written "@name:VALUE" or "@l/name:VALUE" (a
// letter too; no ":VALUE" for a flag) in [words]: --name=VALUE, --name VALUE,
// -lVALUE and -l VALUE. Words without "@" are their only spelling.
std::vector<std::string> Spellings(const std::string& words) {
    // Only the first "@" is expanded, so a row can vary one option; others in it are written out
    // in one fixed spelling.
    const size_t at = words.find('@');
    if (at == std::string::npos) return {words};
    // The option ends at the next space or, when find gives npos, at the end of the words. For
    // "run @max-statements:1 p.dat" the "@" is at 4 and the end at 21. A value therefore cannot
    // hold a space.
    const size_t end = std::min(words.find(' ', at), words.size());
    std::string option = words.substr(at + 1, end - at - 1), value, letter;
    const size_t colon = option.find(':');
    // The value is copied before resize cuts it off with its colon. The first colon divides, so a
    // value may hold more of them.
    if (colon != std::string::npos) value = option.substr(colon + 1), option.resize(colon);
    // Of "o/output" the letter is "o", and erasing two characters leaves "output". The value is
    // gone by now, so a slash in a path cannot be taken for this one.
    if (option.size() > 2 && option[1] == '/') letter = option.substr(0, 1), option.erase(0, 2);
    std::vector<std::string> forms;
    // The position of the colon still tells a flag from an option with a value after the text was
    // cut, and it does so even when nothing stands behind the colon.
    if (colon == std::string::npos) {
        forms = {"--" + option};
        if (!letter.empty()) forms.push_back("-" + letter);
    } else {
        forms = {"--" + option + "=" + value, "--" + option + " " + value};
        // "@o/output:w.ent" becomes --output=w.ent, --output w.ent, -ow.ent and -o w.ent: four
        // spellings with a letter, two without.
        if (!letter.empty()) forms.insert(forms.end(), {"-" + letter + value, "-" + letter + " " + value});
    }
    std::vector<std::string> spelled;
    // What stands before and behind the option is kept, so its place among the other words stays
    // as the row has it.
    for (const std::string& form : forms) spelled.push_back(words.substr(0, at) + form + words.substr(end));
    return spelled;
}

// Every option of every subcommand by each of its spellings: each spelling
// gives the same status, output and written file, and what the row shows
// proves that the value reached its option (a range refused, a file
// written, a format used). "--" before a PROGRAM that begins with "-", a
// value missing at the end of the words, an optional value that never takes
// the next word, and the program's own words after PROGRAM that look like
// options.
TEST(ToolCli, EveryOptionTakesEachSpelling) {
    const std::string dir = TempPath("spellings");
    // The folder must exist before the WriteText calls below, which put files into it.
    mkdir(dir.c_str(), 0700);
    // The program prints its argument text, so "one " in the output shows which words reached it.
    // The function test_ok gives the test command something to run.
    WriteText("spellings/p.pasm",
              ".builtin print 8\n\n.function main\n    STORE_S argument_text, PARM0\n    CALL1   print\n"
              "    RETURN\n.end\n\n.function test_ok\n    RETURN\n.end\n");
    // A name that begins with "-" can be given as PROGRAM only behind "--".
    WriteText("spellings/-p.pasm", ".function main\n    RETURN\n.end\n.function test_dash\n    RETURN\n.end\n");
    WriteText("spellings/c.txt", "run\n");
    WriteText("spellings/e.ent", "{ }\n");
    // Running inside the folder keeps the names relative; a full path would begin with "/" and
    // could not stand for a name that begins with "-". The tool itself must therefore be found
    // from another folder too.
    const std::string in = "cd " + dir + " && ";
    ASSERT_EQ(RunCommand(in + Tool("asm p.pasm -o p.dat")).status, 0);
    // The word behind -o is taken as its value even though it begins with "-", while the input
    // needs the "--".
    ASSERT_EQ(RunCommand(in + Tool("asm -o -p.dat -- -p.pasm")).status, 0);
    // The middle of the messages about numbers: "--entities" in front and "1 to 16777216, found
    // '0'" behind give the whole text.
    const std::string range = ": expected a whole number from ";
    // The rows run in this order in one folder and share p.dat and -p.dat, so a row that changed
    // either of them would disturb those after it.
    const struct {
        const char* words;
        int status;
        std::string shows;     // in what is printed or written
        const char* file;      // the file the run writes, or null
    } cases[] = {
        {"run @max-statements:5000000 p.dat one", 0, "one ", nullptr},
        {"run @max-statements:1 p.dat", 1, "runaway loop error", nullptr},
        {"run @entities:0 p.dat", 2, "--entities" + range + "1 to 16777216, found '0'", nullptr},
        {"run @max-depth:0 p.dat", 2, "--max-depth" + range + "1 to 65536, found '0'", nullptr},
        {"run @max-locals:x p.dat", 2, "--max-locals" + range + "0 to 1048576, found 'x'", nullptr},
        {"run @coverage:c.info p.dat", 0, "end_of_record", "c.info"},
        {"run @source-dir:. p.dat one", 0, "one ", nullptr},
        {"run @lines p.dat one", 0, "one ", nullptr},
        {"run --lines=1 p.dat", 2, "--lines takes no value: '--lines=1'", nullptr},
        {"run --lines -xy p.dat", 2, "unknown option '-x'", nullptr},
        {"info --help=1 p.dat", 2, "--help takes no value: '--help=1'", nullptr},
        {"run @h/help p.dat", 0, "usage: progstool run", nullptr},
        {"run --profile p.dat", 0, "profile: statements charged", nullptr},  // the optional FILE only by =
        {"run --profile=prof.txt p.dat", 0, "profile: statements charged", "prof.txt"},
        {"run --profile= p.dat", 2, "--profile needs a value: --profile=FILE", nullptr},
        {"run --coverage p.dat", 2, "missing PROGRAM: --coverage took 'p.dat' as its FILE", nullptr},
        {"run --coverage", 2, "--coverage needs a value: --coverage=FILE", nullptr},
        {"run --cov=c.info p.dat", 0, "end_of_record", "c.info"},  // a beginning of one name
        {"run -- -p.dat", 0, "", nullptr},
        {"run p.dat --help -x --max-statements=1 -- -o", 0, "--help -x --max-statements=1 -- -o ", nullptr},
        {"profile @format:folded p.dat", 0, "main;print 1", nullptr},
        {"profile @format:bogus p.dat", 2, "unknown format 'bogus' (text, callgrind or folded)", nullptr},
        {"profile @o/output:prof.txt p.dat", 0, "the run ended normally", "prof.txt"},
        {"profile @source-dir:. --format=folded p.dat", 0, "main;print 1", nullptr},
        {"profile @lines --format=folded p.dat", 0, "main;print 1", nullptr},
        {"profile @max-depth:0 p.dat", 2, "--max-depth" + range + "1 to 65536, found '0'", nullptr},
        {"profile @h/help", 0, "usage: progstool profile", nullptr},
        {"profile -o", 2, "-o needs a value: -o FILE", nullptr},
        {"profile -- -p.dat", 0, "profile of -p.dat: 1 statement run", nullptr},
        {"profile p.dat --format=bogus -o", 0, "--format=bogus -o ", nullptr},
        {"test @filter:nomatch p.dat", 0, "0 passed, 0 failed, 1 skipped", nullptr},
        {"test @format:tap p.dat", 0, "TAP version 13", nullptr},
        {"test @format:bogus p.dat", 2, "unknown format 'bogus' (text, tap or junit)", nullptr},
        {"test @o/output:t.txt p.dat", 0, "ok   test_ok", "t.txt"},
        {"test @j/jobs:2 p.dat", 0, "1 passed, 0 failed", nullptr},
        {"test @j/jobs:0 p.dat", 2, "--jobs" + range + "1 to 1024, found '0'", nullptr},
        {"test @coverage:c.info p.dat", 0, "end_of_record", "c.info"},
        {"test @source-dir:. p.dat", 0, "1 passed, 0 failed", nullptr},
        {"test @lines p.dat", 0, "1 passed, 0 failed", nullptr},
        {"test @verbose p.dat", 0, "1 passed, 0 failed", nullptr},
        {"test @entities:0 p.dat", 2, "--entities" + range + "1 to 16777216, found '0'", nullptr},
        {"test @h/help", 0, "usage: progstool test", nullptr},
        {"test --f=x p.dat", 2, "ambiguous option '--f=x': --filter, --format", nullptr},
        {"test --jobs", 2, "--jobs needs a value: --jobs=N", nullptr},
        {"test -- -p.dat", 0, "ok   test_dash", nullptr},
        {"debug @commands:c.txt p.dat one", 0, "one Program exited normally.", nullptr},
        {"debug @commands:nothing.txt p.dat", 1, "cannot read nothing.txt", nullptr},
        {"debug @source-dir:. --commands=c.txt p.dat", 0, "Program exited normally.", nullptr},
        {"debug @max-statements:0 --commands=c.txt p.dat", 2,
         "--max-statements" + range + "1 to 2000000000 or none, found '0'", nullptr},
        {"debug @h/help", 0, "(progstool debug --dap --help)", nullptr},
        {"debug --commands", 2, "--commands needs a value: --commands=FILE", nullptr},
        {"debug --commands=c.txt -- -p.dat", 0, "Program exited normally.", nullptr},
        {"debug --commands=c.txt p.dat --dap -o", 0, "--dap -o Program exited normally.", nullptr},
        {"debug @dap --help", 0, "usage: progstool debug --dap", nullptr},
        {"debug --dap @source-dir:. --help", 0, "usage: progstool debug --dap", nullptr},
        {"debug --dap @max-locals:x", 2, "--max-locals" + range + "0 to 1048576, found 'x'", nullptr},
        {"debug --dap p.dat", 2, "--dap takes no PROGRAM ('p.dat')", nullptr},
        {"debug --dap --commands=c.txt", 2, "--commands does not go with --dap", nullptr},
        {"debug --dap --record", 2, "--record does not go with --dap: the launch's \"record\" asks for it", nullptr},
        {"spawn p.dat e.ent @globals:nothing.ent", 1, "cannot read nothing.ent", nullptr},
        {"spawn p.dat e.ent @o/output:w.ent", 0, "{\n}\n", "w.ent"},
        {"spawn @o/output:w.ent p.dat e.ent", 0, "{\n}\n", "w.ent"},
        {"spawn p.dat e.ent --globals", 2, "--globals needs a value: --globals=GLOBALSFILE", nullptr},
        {"spawn -- -p.dat e.ent", 0, "{\n}\n", nullptr},
        {"spawn @h/help", 0, "usage: progstool spawn", nullptr},
        {"asm p.pasm @o/output:q.dat", 0, "", "q.dat"},
        {"asm @o/output:q.dat p.pasm", 0, "", "q.dat"},
        {"asm @werror p.pasm -o q.dat", 0, "", "q.dat"},
        {"asm @no-lines p.pasm -o q.dat", 0, "", "q.dat"},
        {"asm -oq.dat -- -p.pasm", 0, "", "q.dat"},
        {"asm p.pasm -o", 2, "-o needs a value: -o FILE", nullptr},
        {"asm @h/help", 0, "usage: progstool asm", nullptr},
        {"stamp p.dat @o/output:s.dat", 0, "vars_check 41330 already", "s.dat"},
        {"stamp @o/output:s.dat p.dat", 0, "vars_check 41330 already", "s.dat"},
        {"stamp @in-place p.dat", 0, "vars_check 41330 already", nullptr},
        {"stamp -- -p.dat", 0, "vars_check 41330 already: -p.dat", nullptr},
        {"stamp @h/help", 0, "usage: progstool stamp", nullptr},
        {"run @unknown-opcodes:at-run p.dat one", 0, "one ", nullptr},
        {"run @no-jit p.dat one", 0, "one ", nullptr},
        {"test --no-jit=1 p.dat", 2, "--no-jit takes no value: '--no-jit=1'", nullptr},
        {"profile @unknown-opcodes:bogus p.dat", 2, "--unknown-opcodes: expected at-run, found 'bogus'", nullptr},
        {"debug --dap @unknown-opcodes:x", 2, "--unknown-opcodes: expected at-run, found 'x'", nullptr},
        {"info -- -p.dat", 0, "ok\n", nullptr},
        {"info @h/help", 0, "usage: progstool info", nullptr},
        {"dis -- -p.dat", 0, "; progstool dis: -p.dat", nullptr},
        {"dis p.dat @h/help", 0, "usage: progstool dis", nullptr},
    };
    for (const auto& c : cases) {
        std::string first;
        for (const std::string& words : Spellings(c.words)) {
            const std::string file = c.file ? dir + "/" + c.file : "";
            // A file left by the spelling or row before would otherwise pass for one written by
            // this run.
            if (c.file) remove(file.c_str());
            ProcessResult r = RunKeepingErrors(in + Tool(words));
            // Both streams and the written file are joined, so a row need not say where its text
            // appears.
            std::string seen = r.output + r.errors;
            if (c.file) {
                seen += ReadFile(file);
                EXPECT_NE(ReadFile(file), "") << words;
            }
            EXPECT_EQ(r.status, c.status) << words << "\n" << seen;
            EXPECT_NE(seen.find(c.shows), std::string::npos) << words << "\n" << seen;
            if (c.status == 2) {
                // A usage error must be found before anything is run or printed, also where the
                // program named is good.
                EXPECT_EQ(r.output, "") << words;
            }
            // The first spelling sets the measure. The text begins with the status, so it cannot
            // be empty, and later spellings do not replace it.
            if (first.empty()) first = std::to_string(r.status) + "\n" + seen;
            // Messages must not depend on the spelling used: -j0 has to complain about --jobs just
            // as --jobs=0 does. Output that differs from run to run, such as a time, would fail
            // here too.
            EXPECT_EQ(std::to_string(r.status) + "\n" + seen, first) << words;
        }
    }
}

}  // namespace
