// The five analysis programs under failing system calls. The programs of
// build/fault-bin fail the Nth call of one kind (open, read, write, truncate,
// close) when asked (sys/io.h); each program, on a small input and over the
// outputs of an earlier run, is run with the 1st, 2nd, ... call of a kind
// failing, until a run makes fewer calls than N and meets no fault. Whatever
// fails:
// - the input file is left byte for byte as it was;
// - the run ends normally with the files of a run without faults, or ends
//   through the fatal report, whose unit line names the file of the failed
//   call, and an abnormal termination; never with status 0 and a damaged file;
// - every output holds whole lines that begin the output of a run without
//   faults, or, if the run never got as far as opening it, its old content;
//   an output opened before the failing file holds nothing of its old content.
//
// Also: an input that may not be read is left as it is, and a run over the
// outputs of an earlier run leaves what a run in an empty directory leaves.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "analysis_runs.h"

namespace {

namespace fs = std::filesystem;
using sorv_test::RunResult;
using sorv_test::Scratch;

using sorv_test::AnalysisProgram;
using sorv_test::fault_bin;
using sorv_test::kOldOutput;
using sorv_test::run_analysis;
using sorv_test::scan_input;

const std::vector<AnalysisProgram>& programs() { return sorv_test::analysis_programs(); }

// A failing call of each kind, with an error that fits it, and the first
// line of the report it must end with.
struct Kind {
    const char* name;
    const char* error;
    std::string message;
};

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> list = {
        {"open", "EACCES", std::string("open: ") + std::strerror(EACCES)},
        {"read", "EIO", std::string("list in: ") + std::strerror(EIO)},
        {"write", "ENOSPC", std::string("write: ") + std::strerror(ENOSPC)},
        {"truncate", "EIO", "endfile: truncation failed in endfile"},
        {"close", "EIO", std::string("close: ") + std::strerror(EIO)},
        {"alloc", "ENOMEM", "malloc failure: out of free space"},
    };
    return list;
}

// What the program writes without faults, in an empty directory.
struct Clean {
    RunResult result;
    std::map<std::string, std::string> files;
};

const Clean& clean_run(const AnalysisProgram& p) {
    static std::map<std::string, Clean> done;
    auto it = done.find(p.name);
    if (it != done.end()) return it->second;
    Scratch dir;
    Clean c;
    c.result = run_analysis(dir, p, p.name, "");
    for (const std::string& o : p.outputs) c.files[o] = dir.read(o);
    return done.emplace(p.name, c).first->second;
}

bool starts(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

using Report = sorv_test::FatalReport;
Report parse_report(const std::string& err) { return sorv_test::parse_fatal_report(err); }

std::string base_name(const std::string& path) { return fs::path(path).filename().string(); }

class RecordFaults : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(RecordFaults, NoFaultLosesData) {
    const AnalysisProgram& p = programs()[static_cast<std::size_t>(std::get<0>(GetParam()))];
    const Kind& kind = kinds()[static_cast<std::size_t>(std::get<1>(GetParam()))];
    const Clean& clean = clean_run(p);
    ASSERT_EQ(clean.result.status, 0) << clean.result.err;

    int faults = 0;
    for (int n = 1;; ++n) {
        ASSERT_LE(n, 1000) << "the runs never stopped meeting their fault";
        Scratch dir;
        const std::string mark = (dir.dir / "fault.mark").string();
        const std::string fault = std::string(kind.name) + ":" + std::to_string(n) + ":" + kind.error + ":" + mark;
        SCOPED_TRACE(fault);
        const RunResult r = run_analysis(dir, p, fault_bin(p.name), kOldOutput, fault);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(dir.read(p.input_name), p.input) << "the input was changed";

        if (!fs::exists(mark)) {
            // Fewer calls than n: a run like the clean one, over old outputs.
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.signal, 0);
            EXPECT_EQ(r.out, clean.result.out);
            EXPECT_EQ(r.err, clean.result.err);
            for (const std::string& o : p.outputs) EXPECT_EQ(dir.read(o), clean.files.at(o)) << o;
            break;
        }
        ++faults;
        // Memory belongs to no file: the report names the file of the
        // statement under way, or the file last opened.
        const bool memory = std::string(kind.name) == "alloc";
        const std::string failed_file = base_name(sorv_test::read_file(mark));

        if (r.signal == 0) {
            // A fault the run could go past (a console line lost, the input
            // opened for reading only, the input's close): the same files.
            EXPECT_EQ(r.status, 0) << r.err;
            for (const std::string& o : p.outputs) EXPECT_EQ(dir.read(o), clean.files.at(o)) << o;
            if (HasFailure()) break;
            continue;
        }
        EXPECT_EQ(r.signal, SIGABRT) << "status " << r.status;
        const Report report = parse_report(r.err);
        ASSERT_EQ(report.error, "") << r.err;
        EXPECT_EQ(report.message, kind.message) << r.err;
        if (!memory) {
            EXPECT_EQ(report.file, failed_file) << r.err;
        }
        EXPECT_TRUE(starts(clean.result.err, report.before)) << "console lines before the report:\n" << report.before;
        EXPECT_TRUE(starts(clean.result.out, r.out)) << r.out;

        if (report.unit < 0) {
            // Before any file was opened (memory for the first name): nothing changed.
            EXPECT_TRUE(memory) << r.err;
            for (const std::string& o : p.outputs) EXPECT_EQ(dir.read(o), kOldOutput) << o;
            if (HasFailure()) break;
            continue;
        }
        // The files in the order the program opens them: the input first.
        std::vector<std::string> order{p.input_name};
        order.insert(order.end(), p.outputs.begin(), p.outputs.end());
        std::vector<int> units{p.input_unit};
        units.insert(units.end(), p.output_units.begin(), p.output_units.end());
        const auto failing = std::find(order.begin(), order.end(), report.file);
        ASSERT_NE(failing, order.end()) << report.file;
        EXPECT_EQ(report.unit, units[static_cast<std::size_t>(failing - order.begin())]) << r.err;
        const bool failed_at_close = std::string(kind.name) == "close";
        for (std::size_t i = 1; i < order.size(); ++i) {
            const std::string& o = order[i];
            const std::string got = dir.read(o);
            const std::string& want = clean.files.at(o);
            const auto here = order.begin() + static_cast<std::ptrdiff_t>(i);
            // Left as it was: never opened (after the failing file), or the
            // failing file itself when its open or its emptying failed.
            const std::string kind_name = kind.name;
            const bool may_be_old =
                here > failing || (here == failing && (kind_name == "open" || kind_name == "truncate" || memory));
            if (failed_at_close) {
                // Closing comes after every write: nothing may be missing.
                EXPECT_EQ(got, want) << o;
            } else if (got == kOldOutput) {
                EXPECT_TRUE(may_be_old) << o << " keeps the old content although it was opened";
            } else {
                EXPECT_TRUE(starts(want, got)) << o << " is not a beginning of the clean output:\n" << got;
                EXPECT_TRUE(got.empty() || got.ends_with("\r\n")) << o << " ends in a broken line";
            }
        }
        if (HasFailure()) break;
    }
    EXPECT_GT(faults, 0) << "no " << kind.name << " call of the program went through the fault seam";
    std::cout << p.name << ", " << kind.name << " calls: " << faults << " injected faults, none lost data\n";
}

INSTANTIATE_TEST_SUITE_P(
    Call, RecordFaults, ::testing::Combine(::testing::Range(0, 5), ::testing::Range(0, 6)),
    [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
        return std::string(programs()[static_cast<std::size_t>(std::get<0>(info.param))].name) + "_" +
               kinds()[static_cast<std::size_t>(std::get<1>(info.param))].name;
    });

// An input file that exists but may only be written: the read-write and the
// read-only opens are refused (as the system refuses them to a user without
// read permission), the third open, for writing only, succeeds. The file is
// not cut; the first read meets the end of the file.
TEST(RecordFaultsInput, InputThatMayNotBeReadIsLeftAsItIs) {
    for (const AnalysisProgram& p : programs()) {
        SCOPED_TRACE(p.name);
        Scratch dir;
        const RunResult r = run_analysis(dir, p, fault_bin(p.name), kOldOutput, "open:1-2:EACCES");
        EXPECT_EQ(r.signal, SIGABRT);
        EXPECT_EQ(r.err, "list in: end of file\napparent state: unit " + std::to_string(p.input_unit) + " named " +
                             p.input_name + "\nlast format: list io\nlately reading direct formatted external IO\n");
        EXPECT_EQ(dir.read(p.input_name), p.input);
        for (const std::string& o : p.outputs) EXPECT_EQ(dir.read(o), kOldOutput) << o;
    }
}

// Runs whose input leaves one output unwritten: over the outputs of an
// earlier run they leave the same files as in an empty directory, that one
// output empty.
TEST(RecordFaultsInput, OutputsOfAnEarlierRunAreNotLeftBehind) {
    struct Case {
        const char* program;
        std::string input;
        const char* unwritten;
    };
    const Case cases[] = {
        {"sorvspec", scan_input("48,1,1,2,1900,0.25"), "speclog.csv"},      // no cycle retained
        {"sorvfactor", "0,3\r\n1\r\n2\r\n3\r\n", "factorout.csv"},            // no variables
        {"sorvcanon", "2,0,3\r\n1,2\r\n3,4\r\n5,7\r\n", "canonout.csv"},     // no right-hand variables
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const AnalysisProgram* known = nullptr;
        for (const AnalysisProgram& p : programs())
            if (std::string(p.name) == c.program) known = &p;
        ASSERT_NE(known, nullptr);
        AnalysisProgram p = *known;
        p.input = c.input;
        Scratch empty, earlier;
        const RunResult fresh = run_analysis(empty, p, p.name, "");
        const RunResult over = run_analysis(earlier, p, p.name, kOldOutput);
        ASSERT_EQ(fresh.status, 0) << fresh.err;
        EXPECT_EQ(over.status, 0) << over.err;
        for (const std::string& o : p.outputs) EXPECT_EQ(earlier.read(o), empty.read(o)) << o;
        EXPECT_EQ(earlier.read(c.unwritten), "");
    }
}

}  // namespace
