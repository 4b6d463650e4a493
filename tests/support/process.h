// tests/support/process.h: the tests' process helpers: a temporary folder
// for the files they write, and running the built programs as processes.
#pragma once

#include <string>

// A fresh path under the test temporary folder.
std::string TempPath(const std::string& name);

struct ProcessResult {
    int status;          // exit status
    std::string output;  // standard output
    std::string errors;  // standard error, where the runner keeps it
};

// Runs [command] through the shell, standard error discarded, input from /dev/null.
ProcessResult RunCommand(const std::string& command);

// Runs [command] as RunCommand does, standard error kept in [errors].
ProcessResult RunKeepingErrors(const std::string& command);

// Runs build/progsvm with [args] (already quoted as needed).
ProcessResult RunProgsvm(const std::string& args);
