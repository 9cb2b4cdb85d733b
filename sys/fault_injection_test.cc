// The fault seam of the test builds, armed by the test's environment with
// SORV_FAULT=write:2:ENOSPC: exactly the second write fails, with that error,
// and reaches no file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "io.h"
#include "write_all.h"

namespace {

TEST(FaultInjection, TheArmedCallFailsOnceWithItsError) {
    ASSERT_STREQ(std::getenv("SORV_FAULT"), "write:2:ENOSPC");
    char path[] = "/tmp/sorv-fault-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    unlink(path);
    EXPECT_EQ(sys::write_file(fd, "a", 1), 1);
    errno = 0;
    EXPECT_EQ(sys::write_file(fd, "b", 1), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(sys::write_all(fd, "cd", 2), 0);  // the third and later writes go through
    EXPECT_EQ(sys::read_file(fd, nullptr, 0), 0);  // other kinds are not armed
    char got[8] = {};
    EXPECT_EQ(pread(fd, got, sizeof got, 0), 3);
    EXPECT_STREQ(got, "acd");
    close(fd);
}

}  // namespace
