// The fault seam of the test builds, armed by the test's environment with
// SORV_FAULT=write:2:ENOSPC:<mark file>: exactly the second write fails, with that error,
// reaches no file, and leaves the mark naming the file it was about.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "io.h"
#include "temp_files.h"
#include "write_all.h"

namespace {

TEST(FaultInjection, TheArmedCallFailsOnceWithItsError) {
    const std::string fault = std::getenv("SORV_FAULT") ? std::getenv("SORV_FAULT") : "";
    ASSERT_TRUE(fault.starts_with("write:2:ENOSPC:")) << fault;
    const std::string mark_file = fault.substr(15);
    const char* mark = mark_file.c_str();
    std::string path;
    const int fd = sorv_test::new_temp_file("sorv-fault", &path);
    unlink(path.c_str());
    unlink(mark);
    EXPECT_EQ(sys::write_file(fd, "a", 1), 1);
    EXPECT_NE(access(mark, F_OK), 0);  // not fired yet
    errno = 0;
    EXPECT_EQ(sys::write_file(fd, "b", 1), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(access(mark, F_OK), 0);  // the mark tells that it fired
    {
        // and holds the name of the file written to (unlinked above, so the
        // system may add a note after the name)
        char named[256] = {};
        const int m = open(mark, O_RDONLY);
        ASSERT_GE(m, 0);
        ASSERT_GT(read(m, named, sizeof named - 1), 0);
        close(m);
        EXPECT_TRUE(std::string(named).starts_with(path)) << named;
    }
    unlink(mark);
    EXPECT_EQ(sys::write_all(fd, "cd", 2), 0);  // the third and later writes go through
    EXPECT_EQ(sys::read_file(fd, nullptr, 0), 0);  // other kinds are not armed
    char got[8] = {};
    EXPECT_EQ(pread(fd, got, sizeof got, 0), 3);
    EXPECT_STREQ(got, "acd");
    close(fd);
}

}  // namespace
