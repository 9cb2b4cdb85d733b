// Units on real files: opening without truncation, cutting on close, files
// opened but not written, missing inputs, reopening, and the line ends.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "test_files.h"
#include "unit_table.h"

namespace {

using recio_test::put_file;

TEST(Units, WrittenFileIsCutAtItsEndOnClose) {
    sorv_test::Scratch dir;
    // An older and longer file of the same name: cut to the new length.
    const std::string path = put_file(dir, "out.csv", std::string(1000, 'o'));
    open_unit(30, path);
    write_list(30, {1.5, ","});
    write_list(30, {2});
    close_unit(30);
    EXPECT_EQ(dir.read("out.csv"), "  1.5,\r\n 2\r\n");

    // A shorter one grows.
    put_file(dir, "short.csv", "x");
    open_unit(30, (dir.dir / "short.csv").string());
    write_list(30, {"abc"});
    close_unit(30);
    EXPECT_EQ(dir.read("short.csv"), " abc\r\n");
}

TEST(Units, FileOpenedButNotWrittenKeepsItsContent) {
    sorv_test::Scratch dir;
    const std::string old = "1,2,3\r\nold lines\r\n";
    const std::string path = put_file(dir, "keep.csv", old);
    open_unit(31, path);
    close_unit(31);
    EXPECT_EQ(dir.read("keep.csv"), old);

    // Read, not written: nothing is cut either.
    open_unit(31, path);
    int32_t a = 0;
    read_list(31, {&a});
    close_unit(31);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(dir.read("keep.csv"), old);
}

TEST(Units, OutputIsEmptiedWhenOpened) {
    // Whether or not anything is written, nothing of an older file stays:
    // not even while the unit is still open, so that a run that is killed
    // leaves none of it either.
    struct Case {
        const char* name;
        const char* old;  // null: no file before
        bool write;
        const char* after;
    };
    const Case cases[] = {
        {"older longer file, written", "1,2,3\r\nold lines\r\n", true, " 7\r\n"},
        {"older file, not written", "1,2,3\r\nold lines\r\n", false, ""},
        {"missing file, not written", nullptr, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sorv_test::Scratch dir;
        const std::string path = (dir.dir / "out.csv").string();
        if (c.old) put_file(dir, "out.csv", c.old);
        open_output_unit(37, path);
        EXPECT_EQ(dir.read("out.csv"), "");
        if (c.write) write_list(37, {7});
        close_unit(37);
        EXPECT_EQ(dir.read("out.csv"), c.after);
    }
}

TEST(Units, MissingInputIsCreatedEmpty) {
    sorv_test::Scratch dir;
    open_unit(32, (dir.dir / "new.csv").string());
    close_unit(32);
    ASSERT_TRUE(dir.exists("new.csv"));
    EXPECT_EQ(dir.read("new.csv"), "");
}

TEST(Units, ReopeningTheSameNameKeepsThePosition) {
    sorv_test::Scratch dir;
    const std::string path = put_file(dir, "in.csv", "1\n2\n3\n");
    open_unit(33, path);
    int32_t a = 0, b = 0;
    read_list(33, {&a});
    open_unit(33, path);
    read_list(33, {&b});
    close_unit(33);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
}

TEST(Units, OpeningAnotherNameClosesAndCutsTheOldFile) {
    sorv_test::Scratch dir;
    const std::string first = put_file(dir, "first.csv", "long old content\r\n");
    open_unit(34, first);
    write_list(34, {7});
    open_unit(34, (dir.dir / "second.csv").string());
    EXPECT_EQ(dir.read("first.csv"), " 7\r\n");
    write_list(34, {8});
    close_unit(34);
    EXPECT_EQ(dir.read("second.csv"), " 8\r\n");
}

TEST(Units, ClosingUnitsNeverOpenedAndStoppingReportNothing) {
    // stop_run prints nothing and exits with status 0.
    auto run = [] {
        close_unit(1);
        close_unit(-1);
        close_unit(100);
        close_unit(0);  // a standard stream stays connected
        stop_run();
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "^$");
}

TEST(Units, ConsoleLinesEndWithLineFeed) {
    auto run = [] {
        write_list(0, {"one", 1});
        static const FormatPtr f = parse_format("(F4.1)");
        write_formatted(0, f, {2.0});
        stop_run();
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "^ one 1\n 2\\.0\n$");
}

TEST(Units, EndFileLeavesTheFileEmpty) {
    sorv_test::Scratch dir;
    const std::string path = put_file(dir, "out.csv", "old\r\n");
    open_unit(35, path);
    end_file(35);
    close_unit(35);
    EXPECT_EQ(dir.read("out.csv"), "");
}

TEST(Units, LongLinesAndManyLines) {
    // A line longer than the unit's buffer, then enough lines to fill it many times.
    sorv_test::Scratch dir;
    const std::string path = (dir.dir / "big.csv").string();
    const std::vector<double> wide(20000, 0.5);
    static const FormatPtr f = parse_format("(20000F4.1)");
    open_unit(36, path);
    write_formatted(36, f, {std::span<const double>(wide)});
    for (int i = 0; i < 20000; ++i) write_list(36, {i});
    close_unit(36);
    std::string expected;
    for (int i = 0; i < 20000; ++i) expected += " 0.5";
    expected += "\r\n";
    for (int i = 0; i < 20000; ++i) {
        expected.push_back(' ');
        expected.append(std::to_string(i));
        expected.append("\r\n");
    }
    EXPECT_EQ(dir.read("big.csv"), expected);
}

}  // namespace

namespace {

// Every way a run ends closes every unit, so a written file holds exactly
// what was written. The statement runs in a forked child sharing the
// scratch directory with the test.
TEST(RunEnd, EveryEndClosesAndCutsTheUnits) {
    struct Case {
        const char* name;
        void (*end)();
        bool aborts;
        int status;
        const char* stderr_re;
    };
    const Case cases[] = {
        {"terminate", [] { raise(SIGTERM); }, false, 1, "^Killed\n$"},
        {"interrupt", [] { raise(SIGINT); }, false, 1, "^Interrupt\n$"},
        {"hang-up", [] { raise(SIGHUP); }, false, 1, "^Hangup\n$"},
        {"floating-point exception", [] { raise(SIGFPE); }, true, 0, "^Floating Exception\n$"},
        {"abort", [] { std::abort(); }, true, 0, "^IOT Trap\n$"},
        {"stop_run", [] { stop_run(); }, false, 0, "^$"},
        {"exit", [] { std::exit(0); }, false, 0, "^$"},
        {"fatal report", [] { io_fatal(112, "invalid number"); }, true, 0, "^invalid number: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sorv_test::Scratch dir;
        const std::string path = put_file(dir, "out.csv", std::string(500, 'o'));
        const std::string kept = put_file(dir, "kept.csv", "unchanged\r\n");
        auto run = [&] {
            open_unit(40, path);
            open_unit(41, kept);
            write_list(40, {1.5, ","});
            c.end();
        };
        if (c.aborts) {
            EXPECT_EXIT(run(), ::testing::KilledBySignal(SIGABRT), c.stderr_re);
        } else {
            EXPECT_EXIT(run(), ::testing::ExitedWithCode(c.status), c.stderr_re);
        }
        EXPECT_EQ(dir.read("out.csv"), "  1.5,\r\n");
        EXPECT_EQ(dir.read("kept.csv"), "unchanged\r\n");
    }
}

// A console line gathered but not yet written when a signal comes goes out
// before the signal's line: a host reading the last line of standard error
// finds the signal's line there.
TEST(RunEnd, TheSignalsLineComesAfterEveryConsoleLine) {
    const struct {
        int sig;
        const char* stderr_re;
    } cases[] = {{SIGTERM, "^ MEANS\nKilled\n$"}, {SIGINT, "^ MEANS\nInterrupt\n$"}, {SIGHUP, "^ MEANS\nHangup\n$"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sig);
        EXPECT_EXIT(
            {
                recio::emit_line(recio::unit_table[0], " MEANS", 6);  // a statement's line, not yet written
                raise(c.sig);
            },
            ::testing::ExitedWithCode(1), c.stderr_re);
    }
}

// Set by a static initializer of this file, which is linked ahead of the
// layer and so runs before the layer's initializers of ordinary priority.
const bool handler_before_other_initializers = [] {
    struct sigaction now;
    return sigaction(SIGTERM, nullptr, &now) == 0 && now.sa_handler != SIG_DFL;
}();

// The handlers are in place before any other initializer of the program
// runs: a signal in the first moments of a run finds them.
TEST(RunStart, TheHandlersComeBeforeEveryOtherInitializer) { EXPECT_TRUE(handler_before_other_initializers); }

}  // namespace
