// LoadWholeFile: a regular file whole with zero slack behind it; anything
// else (a FIFO without a writer, a device, a folder) refused at once, and
// progsvm's fixed message for each.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "host/host.h"
#include "progs/progs.h"
#include "support/process.h"
#include "support/progwriter.h"

namespace {

// The descriptor the next open gets: a refused load that left its own open
// moves it.
int NextDescriptor() {
    int fd = dup(0);
    close(fd);
    return fd;
}

TEST(HostLoad, RegularFileComesWholeWithZeroSlack) {
    std::string path = TempPath("load-regular.bin");
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    fputs("abc", f);
    fclose(f);
    const int next = NextDescriptor();
    uint8_t* buffer = LoadWholeFile(path.c_str());
    ASSERT_TRUE(buffer);
    EXPECT_EQ(NextDescriptor(), next);
    EXPECT_EQ(loaded_file_size, 3u);
    EXPECT_EQ(memcmp(buffer, "abc", 3), 0);
    for (uint32_t i = 0; i < LOAD_SLACK_BYTES; i++) ASSERT_EQ(buffer[3 + i], 0) << i;
    free(buffer);
}

// Before, a FIFO without a writer kept the open waiting forever and
// /dev/zero was read without end.
TEST(HostLoad, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
    std::string fifo = TempPath("load-fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string folder = TempPath("load-folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::string empty = TempPath("load-empty");
    fclose(fopen(empty.c_str(), "wb"));
    for (const std::string& path : {fifo, folder, empty, std::string("/dev/zero"), std::string("/dev/null"),
                                    TempPath("load-missing")}) {
        const int next = NextDescriptor();
        EXPECT_EQ(LoadWholeFile(path.c_str()), nullptr) << path;
        EXPECT_EQ(NextDescriptor(), next) << path << ": the refused file is left open";
        ProcessResult r = RunProgsvm("'" + path + "'");
        EXPECT_EQ(r.status, 1) << path;
        EXPECT_EQ(r.output, "Error:PR_LoadProgs: couldn't load " + path + "\n");
    }
}

// A file larger than any program is refused by its size, before it is read
// (the files are sparse): 2 GB, and 2,147,352,576 bytes, the first size
// whose data and the 131,072 zero bytes behind them pass 2147483647 bytes.
TEST(HostLoad, FileOverTwoGigabytesIsRefusedBySize) {
    std::string big = TempPath("load-big");
    fclose(fopen(big.c_str(), "wb"));
    for (int64_t size : {int64_t{1} << 31, int64_t{2147352576}}) {
        ASSERT_EQ(truncate(big.c_str(), size), 0);
        const int next = NextDescriptor();
        EXPECT_EQ(LoadWholeFile(big.c_str()), nullptr) << size;
        EXPECT_EQ(NextDescriptor(), next) << size << ": the refused file is left open";
        ProcessResult r = RunProgsvm("'" + big + "'");
        EXPECT_EQ(r.status, 1) << size;
        EXPECT_EQ(r.output, "Error:PR_LoadProgs: couldn't load " + big + "\n") << size;
    }
    remove(big.c_str());
}

// The readers' test of a regular file whose size is 0: an empty file on an
// ordinary file system is empty; a file under /proc is a kernel file, and
// so is /proc/kmsg, whose reads would wait for the kernel's log or take it.
// Nothing is read to tell: a byte waiting in a pipe is still there after.
TEST(HostLoad, KernelFilesAreToldByTheirFileSystemUnread) {
    std::string empty = TempPath("load-size-zero");
    fclose(fopen(empty.c_str(), "wb"));
    struct stat st;
    int fd = HOST_OpenWithoutWaiting(empty.c_str(), &st);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(HOST_IsKernelFile(fd));
    close(fd);
    for (const char* kernel : {"/proc/self/status", "/proc/kmsg"}) {
        fd = HOST_OpenWithoutWaiting(kernel, &st);
        if (fd < 0) continue;  // /proc/kmsg needs the right to read the log
        EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_size == 0) << kernel;
        EXPECT_TRUE(HOST_IsKernelFile(fd)) << kernel;
        close(fd);
    }
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], "x", 1), 1);
    EXPECT_FALSE(HOST_IsKernelFile(ends[0]));
    char byte = 0;
    EXPECT_EQ(read(ends[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'x');
    close(ends[0]);
    close(ends[1]);
}

// A file that reads fewer bytes than its size says (a sysfs file gives 4096
// and holds a few) is refused, not loaded with bytes that were never read.
TEST(HostLoad, FileThatReadsShorterThanItsSizeIsRefused) {
    const std::string path = "/sys/devices/system/cpu/online";
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 64)
        GTEST_SKIP() << path << " is not a sysfs file with a size here";
    const int next = NextDescriptor();
    EXPECT_EQ(LoadWholeFile(path.c_str()), nullptr);
    EXPECT_EQ(NextDescriptor(), next);
    ProcessResult r = RunProgsvm(path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "Error:PR_LoadProgs: couldn't load " + path + "\n");
}

}  // namespace
