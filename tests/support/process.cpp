// tests/support/process.cpp: the tests' temporary folder and the running of
// the built programs, whose paths the test build passes in.
#include "support/process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

std::string temp_dir;     // the folder TempPath made, empty until then
pid_t temp_dir_owner = 0;  // the process that made it: only it removes it

// Removes the temporary folder and what the test left in it, at the end of
// the process that made it (a forked child that exits leaves it alone).
void RemoveTempDir() {
    if (temp_dir.empty() || getpid() != temp_dir_owner) return;
    std::error_code ignored;
    std::filesystem::remove_all(temp_dir, ignored);
}

}  // namespace

// The path [name] in a folder made once per test process and removed when
// that process ends.
std::string TempPath(const std::string& name) {
    if (temp_dir.empty()) {
        char pattern[] = "/tmp/progsvm-test-XXXXXX";
        if (mkdtemp(pattern)) {
            temp_dir = pattern;
            temp_dir_owner = getpid();
            atexit(RemoveTempDir);
        } else {
            temp_dir = "/tmp";
        }
    }
    return temp_dir + "/" + name;
}

// Runs [command] by popen and collects its standard output and exit status;
// a death by signal n counts as status 128 + n.
ProcessResult RunCommand(const std::string& command) {
    std::string full = command + " </dev/null 2>/dev/null";
    FILE* pipe = popen(full.c_str(), "r");
    ProcessResult result{-1, "", ""};
    if (!pipe) return result;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) result.output.append(chunk, n);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// Runs [command] with its standard error sent to a file of the temporary
// folder, read into [errors] and removed.
ProcessResult RunKeepingErrors(const std::string& command) {
    static int serial = 0;
    std::string errors_path = TempPath("stderr-" + std::to_string(serial++) + ".txt");
    ProcessResult result = RunCommand("{ { " + command + " ; } 2>" + errors_path + " ; }");
    FILE* f = fopen(errors_path.c_str(), "rb");
    if (f) {
        char chunk[4096];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) result.errors.append(chunk, n);
        fclose(f);
    }
    remove(errors_path.c_str());
    return result;
}

// Runs the interpreter of this build with [args].
ProcessResult RunProgsvm(const std::string& args) { return RunCommand(std::string(PROGSVM_BIN) + " " + args); }
