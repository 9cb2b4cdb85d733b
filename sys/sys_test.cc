#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "page_toucher.h"
#include "memory.h"
#include "std_streams.h"
#include "text.h"
#include "write_all.h"

namespace {

TEST(WriteAll, WholeBufferThroughAPipeInPieces) {
    // More than a pipe holds at once, so the writer must go on after partial writes.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string bytes(1 << 20, 'x');
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        _exit(sys::write_all(fds[1], bytes.data(), bytes.size()));
    }
    close(fds[1]);
    std::string got;
    char buf[4096];
    for (ssize_t k; (k = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(k));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(got, bytes);
}

TEST(WriteAll, ReportsTheErrorOfAFailedWrite) {
    const int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(sys::write_all(fd, "abc", 3), EBADF);
    close(fd);
    EXPECT_EQ(sys::write_all(fd, "", 0), 0);  // nothing to write is no failure
}

TEST(GuardStandardStreams, AClosedStreamCannotBeTakenByAFile) {
    const pid_t pid = fork();
    if (pid == 0) {
        close(1);
        sys::guard_standard_streams();
        const int fd = open("/dev/null", O_RDONLY);
        _exit(fd > 2 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(GuardStandardStreams, GoneReaderFailsWriteNotProgram) {
    const pid_t pid = fork();
    if (pid == 0) {
        sys::guard_standard_streams();
        int fds[2];
        if (pipe(fds) != 0) _exit(2);
        close(fds[0]);
        _exit(sys::write_all(fds[1], "x", 1) == EPIPE ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(BigArray, ZeroedForSmallAndMappedSizes) {
    for (size_t count : {size_t{0}, size_t{100}, size_t{5} << 20, size_t{9} << 20}) {
        sys::BigArray<uint32_t> a = sys::big_array<uint32_t>(count);
        ASSERT_NE(a.get(), nullptr) << count;
        for (size_t i = 0; i < count; i += 997) ASSERT_EQ(a[i], 0u) << count;
        if (count > 0) {
            a[count - 1] = 7;  // the last element is ours to write
            EXPECT_EQ(a[count - 1], 7u);
        }
    }
}

TEST(BigArray, ImpossibleSizesGiveNothing) {
    EXPECT_EQ(sys::big_array<uint64_t>(SIZE_MAX / 4).get(), nullptr);  // size overflows
    EXPECT_EQ(sys::big_array<char>(size_t{1} << 62).get(), nullptr);   // more than any machine has
}

TEST(ReleasePages, WholePagesReadAsZeroAfterwards) {
    const size_t size = size_t{16} << 20;
    sys::BigArray<char> a = sys::big_array<char>(size);
    ASSERT_NE(a.get(), nullptr);
    for (size_t i = 0; i < size; ++i) a[i] = 'x';
    sys::release_pages(a.get() + 100, a.get() + size);
    EXPECT_EQ(a[99], 'x');       // before the range
    EXPECT_EQ(a[size - 1], 0);   // a whole page inside it
}

// The pages of the range are resident once the helper is waited for, and
// still read as zero; a range that is empty needs no helper.
TEST(PageToucher, PagesOfTheRangeResidentAndZero) {
    const size_t size = size_t{16} << 20;
    sys::BigArray<char> a = sys::big_array<char>(size);
    ASSERT_NE(a.get(), nullptr);
    const long page = sysconf(_SC_PAGESIZE);
    // Neither end on a page boundary: the pages the range only meets count too.
    char* begin = a.get() + 3 * page + 5;
    char* end = a.get() + size - 2 * page + 1;
    sys::PageToucher f;
    sys::start_touching_pages(f, begin, end);
    sys::finish_touching_pages(f);
    char* first = a.get() + 3 * page;
    std::vector<unsigned char> resident(static_cast<size_t>((end - first + page - 1) / page));
    ASSERT_EQ(mincore(first, static_cast<size_t>(end - first), resident.data()), 0);
    for (size_t k = 0; k < resident.size(); ++k) ASSERT_TRUE(resident[k] & 1) << "page " << k;
    for (char* p = begin; p < end; p += 4093) ASSERT_EQ(*p, 0);

    sys::PageToucher none;
    sys::start_touching_pages(none, end, begin);
    EXPECT_FALSE(none.started);
    sys::finish_touching_pages(none);
}

TEST(Text, CsvEnding) {
    struct Case {
        const char* name;
        bool csv;
    };
    for (const Case& c : {Case{"a.csv", true}, Case{"a.CSV", true}, Case{"a.CsV", true}, Case{".csv", true},
                          Case{"csv", false}, Case{"a.csvx", false}, Case{"a_csv", false}, Case{"", false},
                          Case{"a.tsv", false}})
        EXPECT_EQ(sys::has_csv_ending(c.name), c.csv) << c.name;
    EXPECT_EQ(sys::ascii_lower('Q'), 'q');
    EXPECT_EQ(sys::ascii_lower('q'), 'q');
    EXPECT_EQ(sys::ascii_lower('@'), '@');  // the byte before 'A'
    EXPECT_EQ(sys::ascii_lower('['), '[');  // the byte after 'Z'
}

}  // namespace
