// A unit that fails while the units are being closed does not stop the
// others: every other file is still written out, cut and closed, and then the
// run ends through the report naming the file that failed. The failures come
// from the system layer's fault seam, armed in the forked child of each case
// once the files are written, so the calls counted are those of the closing.
// A write that the system takes only in part leaves whole lines in the file.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fault_injection.h"
#include "test_files.h"

namespace {

using recio_test::exactly;
using recio_test::put_file;

// The last three lines of a report on a unit named `path`, after a list-directed write.
std::string state_lines(int unit, const std::string& path) {
    return "apparent state: unit " + std::to_string(unit) + " named " + path +
           "\nlast format: list io\nlately writing direct formatted external IO\n";
}

TEST(CloseFailure, EveryOtherUnitIsStillClosedAndCut) {
    // Closing in ascending order: unit 40 (a.csv) first, then 41 (b.csv);
    // each makes one write, one cut and one close.
    struct Case {
        const char* name;
        const char* fault;
        void (*end)();
        std::string before;  // what standard error holds before the report
        std::string message;
        int failing_unit;
        const char* a_after;
        bool nested;  // the failure comes during another report: its message line only
    };
    const std::string eio = std::strerror(EIO);
    const Case cases[] = {
        {"stop_run, write", "write:1:ENOSPC", [] { stop_run(); }, "", std::string("write: ") + std::strerror(ENOSPC),
         40, "", false},
        {"stop_run, cut", "truncate:1:EIO", [] { stop_run(); }, "", "endfile: truncation failed in endfile", 40,
         " 1\r\n", false},
        {"stop_run, close", "close:1:EIO", [] { stop_run(); }, "", "close: " + eio, 40, " 1\r\n", false},
        {"stop_run, close of the second", "close:2:EIO", [] { stop_run(); }, "", "close: " + eio, 41, " 1\r\n",
         false},
        {"exit, cut of the second", "truncate:2:EIO", [] { std::exit(0); }, "",
         "endfile: truncation failed in endfile", 41, " 1\r\n", false},
        {"close_unit", "close:1:EIO", [] { close_unit(40); }, "", "close: " + eio, 40, " 1\r\n", false},
        {"termination signal", "close:1:EIO", [] { raise(SIGTERM); }, "Killed\n", "close: " + eio, 40, " 1\r\n",
         false},
        // The first write is the signal's line on standard error.
        {"hang-up signal", "write:2:ENOSPC", [] { raise(SIGHUP); }, "Hangup\n",
         std::string("write: ") + std::strerror(ENOSPC), 40, "", false},
        {"abort", "truncate:1:EIO", [] { std::abort(); }, "IOT Trap\n", "endfile: truncation failed in endfile", 40,
         " 1\r\n", false},
        {"fatal report", "close:1:EIO", [] { io_fatal(112, "invalid number"); },
         "invalid number: incomprehensible list input\n", "close: " + eio, 41, " 1\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sorv_test::Scratch dir;
        const std::string a = put_file(dir, "a.csv", std::string(300, 'a'));
        const std::string b = put_file(dir, "b.csv", std::string(300, 'b'));
        auto run = [&] {
            open_output_unit(40, a);
            open_output_unit(41, b);
            write_list(40, {1});
            write_list(41, {2});
            sys::arm_fault(c.fault);
            c.end();
        };
        // The report's unit is the failing one, except in the nested report,
        // whose first report names the unit last opened.
        const std::string failing = c.failing_unit == 40 ? a : b;
        const std::string expected =
            c.nested ? c.before + state_lines(41, b) + c.message + "\n"
                     : c.before + c.message + "\n" + state_lines(c.failing_unit, failing);
        EXPECT_EXIT(run(), ::testing::KilledBySignal(SIGABRT), exactly(expected));
        EXPECT_EQ(dir.read("a.csv"), c.a_after);
        EXPECT_EQ(dir.read("b.csv"), " 2\r\n");
    }
}

TEST(CloseFailure, PartWrittenLineIsCutAway) {
    // A file size limit makes the system take a write only in part, and
    // refuse the next one (EFBIG). The limit leaves room for the report on
    // standard error, which the death test also keeps in a file.
    constexpr rlim_t kLimit = 1000;
    std::string lines;  // " 1" to " 300", one a line: 1692 bytes
    for (int i = 1; i <= 300; ++i) {
        lines += ' ';
        lines += std::to_string(i);
        lines += "\r\n";
    }
    const std::string whole_within_limit = lines.substr(0, lines.rfind('\n', kLimit - 1) + 1);
    struct Case {
        const char* name;
        void (*write)();
        const char* format;  // of the failing statement
        const char* order;   // its second state word
        std::string after;
    };
    const Case cases[] = {
        {"short lines, written out together",
         [] {
             for (int i = 1; i <= 300; ++i) write_list(40, {i});
         },
         "list io", "direct", whole_within_limit},
        {"a line longer than the unit's buffer",
         [] {
             write_list(40, {1});
             write_list(40, {2});
             static const FormatPtr f = parse_format("(20000F4.1)");
             static const std::vector<double> wide(20000, 0.5);
             write_formatted(40, f, {std::span<const double>(wide)});
         },
         "(20000F4.1)", "sequential", " 1\r\n 2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sorv_test::Scratch dir;
        const std::string a = put_file(dir, "a.csv", std::string(300, 'a'));
        auto run = [&] {
            open_output_unit(40, a);
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{kLimit, kLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
            c.write();
            stop_run();
        };
        EXPECT_EXIT(run(), ::testing::KilledBySignal(SIGABRT),
                    exactly(std::string("write: ") + std::strerror(EFBIG) + "\napparent state: unit 40 named " + a +
                            "\nlast format: " + c.format + "\nlately writing " + c.order +
                            " formatted external IO\n"));
        EXPECT_EQ(dir.read("a.csv"), c.after);
    }
}

}  // namespace
