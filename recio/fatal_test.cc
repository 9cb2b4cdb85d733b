// Every failure of a read statement ends the run with the fatal report: its
// message line, the unit, the last format and the statement words, then an
// abnormal termination. Each case runs in a fresh process (the statement
// words are process-wide).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>

#include "test_files.h"

namespace {

using recio_test::exactly;
using recio_test::put_file;

class Fatal : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    sorv_test::Scratch dir;
};

// The scratch directory differs in the re-executed child: only the last part
// of a file name is matched exactly.
std::string report(const std::string& message, int unit, const std::string& path, const std::string& rest) {
    const std::string base = path.substr(path.rfind('/'));
    std::string re = exactly(message + "\napparent state: unit " + std::to_string(unit) + " named ");
    re.pop_back();  // the "$"
    return re + "[^\n]*" + exactly(base + "\n" + rest).substr(1);
}

std::string read_report(const std::string& message, const std::string& path) {
    return report(message, 21, path, "last format: list io\nlately reading direct formatted external IO\n");
}

void read_reals(const std::string& path, int count) {
    open_unit(21, path);
    std::vector<double> v(static_cast<std::size_t>(count));
    read_list(21, {std::span<double>(v)});
}

void read_ints(const std::string& path, int count) {
    open_unit(21, path);
    std::vector<int32_t> v(static_cast<std::size_t>(count));
    read_list(21, {std::span<int32_t>(v)});
}

TEST_F(Fatal, ReaderFailures) {
    struct FailCase {
        const char* input;
        bool integers;
        int count;
        const char* message;
    };
    const FailCase cases[] = {
        {"1,2\n", false, 3, "list in: end of file"},
        {"", false, 1, "list in: end of file"},
        {"\n\n  \n", true, 1, "list in: end of file"},
        {"3*5", true, 3, "list in: end of file"},
        {"year,quarter,realgdp\n", false, 1, "invalid number: incomprehensible list input"},
        {"1,2,x\n", false, 3, "invalid number: incomprehensible list input"},
        {"12abc 4\n", true, 2, "invalid number: incomprehensible list input"},
        {"\"5\"\n", false, 1, "invalid number: incomprehensible list input"},
        {"1.5\n", true, 1, "invalid integer: read unexpected character"},
        {"1e3\n", true, 1, "invalid integer: read unexpected character"},
        {"2D1\n", true, 1, "invalid integer: read unexpected character"},
        {"1e\n", false, 1, "exponent field: incomprehensible list input"},
        {"1e+x\n", false, 1, "exponent field: incomprehensible list input"},
        {"5-\n", true, 1, "exponent field: incomprehensible list input"},
        {"1e100000000\n", false, 1, "exponent field: incomprehensible list input"},
        {"0*5\n", false, 1, "bad repetition count: incomprehensible list input"},
        {"-2*5\n", false, 1, "bad repetition count: incomprehensible list input"},
        {"*5\n", false, 1, "bad repetition count: incomprehensible list input"},
        {"11111111111111111111111111111111111111111*5\n", false, 1,
         "bad repetition count: incomprehensible list input"},
    };
    for (const FailCase& c : cases) {
        // Malformed values fail alike where plain numbers take the short way
        // (with lines after them in the buffer) and at the end of the file.
        const bool at_end_only = std::string_view(c.message).starts_with("list in");
        for (const bool tail : {false, true}) {
            if (tail && at_end_only) continue;
            SCOPED_TRACE(c.input);
            SCOPED_TRACE(tail ? "with lines after" : "at the end of the file");
            const std::string path =
                put_file(dir, "in.csv", std::string(c.input) + (tail ? std::string(100, ' ') + "\n" : ""));
            const std::string expected = (read_report(c.message, path));
            if (c.integers) {
                EXPECT_EXIT(read_ints(path, c.count), ::testing::KilledBySignal(SIGABRT), expected);
            } else {
                EXPECT_EXIT(read_reals(path, c.count), ::testing::KilledBySignal(SIGABRT), expected);
            }
        }
    }
}

TEST_F(Fatal, ReadAfterTheEnd) {
    const std::string path = put_file(dir, "in.csv", "1,2");
    auto twice = [&] {
        open_unit(21, path);
        int32_t a = 0, b = 0, c = 0;
        read_list(21, {&a, &b});
        read_list(21, {&c});
    };
    EXPECT_EXIT(twice(), ::testing::KilledBySignal(SIGABRT), (read_report("read start: end of file", path)));
}

TEST_F(Fatal, ReadErrorOfTheSystem) {
    // A directory opens for reading but cannot be read.
    const std::string path = (dir.dir / "sub").string();
    mkdir(path.c_str(), 0755);
    EXPECT_EXIT(read_reals(path, 1), ::testing::KilledBySignal(SIGABRT),
                (read_report(std::string("list in: ") + std::strerror(EISDIR), path)));
}

TEST_F(Fatal, ReportBeforeAnyStatement) {
    // No unit, no format yet: the words are those of the start of the run.
    EXPECT_EXIT(io_fatal(113, "malloc failure"), ::testing::KilledBySignal(SIGABRT),
                exactly("malloc failure: out of free space\napparent state: internal I/O\n"
                        "lately writing direct unformatted internal IO\n"));
}

TEST_F(Fatal, SystemErrorNumbersAreWordedAsStrerror) {
    const std::string tail = "apparent state: internal I/O\nlately writing direct unformatted internal IO\n";
    EXPECT_EXIT(io_fatal(ENOSPC, "write"), ::testing::KilledBySignal(SIGABRT),
                exactly(std::string("write: ") + std::strerror(ENOSPC) + "\n" + tail));
    EXPECT_EXIT(io_fatal(1234, "list in"), ::testing::KilledBySignal(SIGABRT),
                exactly(std::string("list in: ") + std::strerror(1234) + "\n" + tail));
}

TEST_F(Fatal, OpenThatFails) {
    const std::string path = (dir.dir / "missing" / "out.csv").string();
    EXPECT_EXIT(open_unit(12, path), ::testing::KilledBySignal(SIGABRT),
                report(std::string("open: ") + std::strerror(ENOENT), 12, path,
                       "lately writing direct unformatted external IO\n"));
}

TEST_F(Fatal, OutputThatMayNotBeWrittenFailsAtItsOpen) {
    // A directory opens for reading only: as an output it could not be
    // emptied, so the run ends at the open with the system's error.
    const std::string path = (dir.dir / "out.csv").string();
    mkdir(path.c_str(), 0755);
    EXPECT_EXIT(open_output_unit(12, path), ::testing::KilledBySignal(SIGABRT),
                report(std::string("open: ") + std::strerror(EISDIR), 12, path,
                       "lately writing direct unformatted external IO\n"));
}

TEST_F(Fatal, WriteToFileThatMayNotBeWritten) {
    // A directory is opened for reading only and refuses the reopening for
    // writing at the first write statement. The statement's format becomes
    // current only after its start succeeded: no format line here.
    const std::string path = (dir.dir / "out.csv").string();
    mkdir(path.c_str(), 0755);
    const auto fmt = parse_format("(F10.4)");
    EXPECT_EXIT((open_unit(12, path), write_formatted(12, fmt, {1.0})), ::testing::KilledBySignal(SIGABRT),
                report("write start: can't write file", 12, path,
                       "lately writing sequential formatted external IO\n"));
    EXPECT_EXIT((open_unit(12, path), write_list(12, {1.0})), ::testing::KilledBySignal(SIGABRT),
                report("list output start: can't write file", 12, path,
                       "lately writing direct formatted external IO\n"));
}

TEST_F(Fatal, FormattedStatementShowsItsFormat) {
    const std::string in = put_file(dir, "in.csv", "x\n");
    auto run = [&] {
        write_formatted(6, parse_format("(' MEANS'/(8F10.4))"), {});
        open_unit(21, in);
        int32_t a = 0;
        read_list(21, {&a});
    };
    // The format line is "list io" again, the second word stays "sequential".
    EXPECT_EXIT(run(), ::testing::KilledBySignal(SIGABRT),
                report("invalid number: incomprehensible list input", 21, in,
                       "last format: list io\nlately reading sequential formatted external IO\n"));
    auto fail_in_format = [&] {
        write_formatted(6, parse_format("(' MEANS'/(8F10.4))"), {});
        io_fatal(127, "write start");
    };
    EXPECT_EXIT(fail_in_format(), ::testing::KilledBySignal(SIGABRT),
                "write start: can't write file\napparent state: internal I/O\n"
                "last format: \\(' MEANS'/\\(8F10.4\\)\\)\nlately writing sequential formatted external IO\n$");
}

}  // namespace
