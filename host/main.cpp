// host/main.cpp: the interpreter's entry: progsvm [PROGRAM [ARGS...]].
// Every argument belongs to the compiled program; there are no options.
#include "exec/exec.h"
#include "host/host.h"
#include "host/startup.h"

int main(int argc, char** argv) {
    HOST_StartProcess("progsvm");
    const char* path = argc >= 2 ? argv[1] : "progs.dat";
    int count = argc > 2 ? argc - 2 : 0;
    int32_t start = HOST_StartProgram(path, count, count ? argv + 2 : nullptr);
    PR_ExecuteProgram(start);
    return 0;
}
