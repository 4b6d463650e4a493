// LoadWholeFile: a regular file whole with zero slack behind it; anything
// else (a FIFO without a writer, a device, a folder) refused at once, and
// progsvm's fixed message for each.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "host/host.h"
#include "progs/progs.h"
#include "support/process.h"
#include "support/progwriter.h"

namespace {

TEST(HostLoad, RegularFileComesWholeWithZeroSlack) {
    std::string path = TempPath("load-regular.bin");
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    fputs("abc", f);
    fclose(f);
    uint8_t* buffer = LoadWholeFile(path.c_str());
    ASSERT_TRUE(buffer);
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
        EXPECT_EQ(LoadWholeFile(path.c_str()), nullptr) << path;
        ProcessResult r = RunProgsvm("'" + path + "'");
        EXPECT_EQ(r.status, 1) << path;
        EXPECT_EQ(r.output, "Error:PR_LoadProgs: couldn't load " + path + "\n");
    }
}

// A file larger than any program is refused by its size, before it is read.
TEST(HostLoad, FileOverTwoGigabytesIsRefusedBySize) {
    std::string big = TempPath("load-big");
    fclose(fopen(big.c_str(), "wb"));
    ASSERT_EQ(truncate(big.c_str(), int64_t{1} << 31), 0);
    EXPECT_EQ(LoadWholeFile(big.c_str()), nullptr);
    remove(big.c_str());
}

}  // namespace
