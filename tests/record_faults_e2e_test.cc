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

#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using sorv_test::RunResult;
using sorv_test::Scratch;

struct Program {
    const char* name;
    const char* input_name;
    int input_unit;
    std::string input;
    std::vector<std::string> outputs;  // in the order the program opens them
    std::vector<int> output_units;
};

// Cycles of 5 and 9 in 48 values: both are logged by the scan.
std::string scan_input(const char* settings) {
    std::string text = std::string(settings) + "\r\n";
    for (int i = 1; i <= 48; ++i) {
        char value[32];
        const double pi = 3.14159265358979;
        std::snprintf(value, sizeof value, "%.3f",
                      2 * std::sin(2 * pi * 5 * i / 48) + 0.7 * std::cos(2 * pi * 9 * i / 48) + 0.1 * (i % 3));
        text += value;
        text += i % 8 == 0 ? "\r\n" : ",";
    }
    return text;
}

const std::vector<Program>& programs() {
    static const std::vector<Program> list = {
        {"sorvreg", "regin.csv", 3, "2,5\r\n1,2,3.5\r\n2,1,4\r\n3,5,9.25\r\n4,3,8\r\n5,6,12.5\r\n",
         {"reglog.csv", "regout.csv"}, {13, 2}},
        {"sorvfactor", "factorin.csv", 11, "3,4\r\n1,2,3\r\n2,1,4\r\n3,5,2\r\n4,3,6\r\n",
         {"factorlog.csv", "factorout.csv"}, {13, 12}},
        {"sorvcanon", "canonin.csv", 11, "2,1,5\r\n2,5,3\r\n2,5,1\r\n1,7,2\r\n1,3,2\r\n0,5,3\r\n",
         {"canonlog.txt", "canonout.csv"}, {13, 12}},
        {"sorvspec", "specin.csv", 3, scan_input("48,1,2,12,1900,0.25"), {"specout.csv", "speclog.csv"}, {2, 4}},
        {"sorvhpfilt", "sorvextin.csv", 11, "1,6,1600\r\n1\r\n3\r\n2\r\n5\r\n4\r\n6\r\n", {"sorvextout.csv"},
         {12}},
    };
    return list;
}

// The content every output has before a run: lines no run of ours writes.
const std::string kOld = "line of an earlier run\r\nand another\r\n";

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
    };
    return list;
}

std::string fault_bin(const std::string& program) {
    return (fs::path(SORV_BIN_DIR).parent_path() / "fault-bin" / program).string();
}

// A run of the program in a directory holding its input and, when `old` is
// given, every output with that content.
RunResult run_in(const Scratch& dir, const Program& p, const std::string& program_path, const std::string& old,
                 const std::string& fault = "") {
    dir.write(p.input_name, p.input);
    if (!old.empty())
        for (const std::string& o : p.outputs) dir.write(o, old);
    sorv_test::RunOptions options;
    options.cwd = dir.dir;
    options.input = sorv_test::Input::file("/dev/null");
    if (!fault.empty()) options.environment = {{"SORV_FAULT", fault}};
    options.timeout = std::chrono::seconds(60);
    return sorv_test::run_program(program_path, options);
}

// What the program writes without faults, in an empty directory.
struct Clean {
    RunResult result;
    std::map<std::string, std::string> files;
};

const Clean& clean_run(const Program& p) {
    static std::map<std::string, Clean> done;
    auto it = done.find(p.name);
    if (it != done.end()) return it->second;
    Scratch dir;
    Clean c;
    c.result = run_in(dir, p, p.name, "");
    for (const std::string& o : p.outputs) c.files[o] = dir.read(o);
    return done.emplace(p.name, c).first->second;
}

bool starts(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// The fatal report at the end of standard error: what came before it, its
// message line, and the file its unit line names; `error` says what is wrong
// with its shape.
struct Report {
    std::string before, message, file, error;
    int unit = -1;
};

Report parse_report(const std::string& err) {
    Report r;
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < err.size()) {
        const std::size_t nl = err.find('\n', at);
        if (nl == std::string::npos) {
            r.error = "standard error does not end with a line end";
            return r;
        }
        lines.push_back(err.substr(at, nl - at));
        at = nl + 1;
    }
    static const std::regex state("lately (reading|writing) (direct|sequential) (formatted|unformatted) external IO");
    static const std::regex unit_line("apparent state: unit ([0-9]+) named (.+)");
    std::size_t k = lines.size();
    std::smatch m;
    if (k < 3 || !std::regex_match(lines[k - 1], state)) {
        r.error = "no state line at the end";
        return r;
    }
    --k;
    if (starts(lines[k - 1], "last format: ")) --k;
    if (k < 2 || !std::regex_match(lines[k - 1], m, unit_line)) {
        r.error = "no unit line";
        return r;
    }
    r.unit = std::stoi(m[1].str());
    r.file = m[2].str();
    r.message = lines[k - 2];
    for (std::size_t i = 0; i + 2 < k; ++i) r.before += lines[i] + "\n";
    return r;
}

std::string base_name(const std::string& path) { return fs::path(path).filename().string(); }

class RecordFaults : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(RecordFaults, NoFaultLosesData) {
    const Program& p = programs()[static_cast<std::size_t>(std::get<0>(GetParam()))];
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
        const RunResult r = run_in(dir, p, fault_bin(p.name), kOld, fault);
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
        EXPECT_EQ(report.file, failed_file) << r.err;
        EXPECT_TRUE(starts(clean.result.err, report.before)) << "console lines before the report:\n" << report.before;
        EXPECT_TRUE(starts(clean.result.out, r.out)) << r.out;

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
            const bool may_be_old = here > failing || (here == failing && (kind_name == "open" || kind_name == "truncate"));
            if (failed_at_close) {
                // Closing comes after every write: nothing may be missing.
                EXPECT_EQ(got, want) << o;
            } else if (got == kOld) {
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
    Call, RecordFaults, ::testing::Combine(::testing::Range(0, 5), ::testing::Range(0, 5)),
    [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
        return std::string(programs()[static_cast<std::size_t>(std::get<0>(info.param))].name) + "_" +
               kinds()[static_cast<std::size_t>(std::get<1>(info.param))].name;
    });

// An input file that exists but may only be written: the read-write and the
// read-only opens are refused (as the system refuses them to a user without
// read permission), the third open, for writing only, succeeds. The file is
// not cut; the first read meets the end of the file.
TEST(RecordFaultsInput, InputThatMayNotBeReadIsLeftAsItIs) {
    for (const Program& p : programs()) {
        SCOPED_TRACE(p.name);
        Scratch dir;
        const RunResult r = run_in(dir, p, fault_bin(p.name), kOld, "open:1-2:EACCES");
        EXPECT_EQ(r.signal, SIGABRT);
        EXPECT_EQ(r.err, "list in: end of file\napparent state: unit " + std::to_string(p.input_unit) + " named " +
                             p.input_name + "\nlast format: list io\nlately reading direct formatted external IO\n");
        EXPECT_EQ(dir.read(p.input_name), p.input);
        for (const std::string& o : p.outputs) EXPECT_EQ(dir.read(o), kOld) << o;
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
        const Program* known = nullptr;
        for (const Program& p : programs())
            if (std::string(p.name) == c.program) known = &p;
        ASSERT_NE(known, nullptr);
        Program p = *known;
        p.input = c.input;
        Scratch empty, earlier;
        const RunResult fresh = run_in(empty, p, p.name, "");
        const RunResult over = run_in(earlier, p, p.name, kOld);
        ASSERT_EQ(fresh.status, 0) << fresh.err;
        EXPECT_EQ(over.status, 0) << over.err;
        for (const std::string& o : p.outputs) EXPECT_EQ(earlier.read(o), empty.read(o)) << o;
        EXPECT_EQ(earlier.read(c.unwritten), "");
    }
}

}  // namespace
