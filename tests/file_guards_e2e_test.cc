// The analysis programs against files set up to harm them:
// - an output that is a link (symbolic or hard) to the input, or to another
//   output: the run ends through the report before anything is emptied, and
//   every file keeps its content;
// - a limit on the size of the files the process writes: it fails the write
//   like a full disk, through the report, leaving whole lines that begin the
//   output; a file-size signal sent from outside changes nothing;
// - an input that is a FIFO: read to its end when its writer closes it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "analysis_runs.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using sorv_test::AnalysisProgram;
using sorv_test::analysis_programs;
using sorv_test::kOldOutput;
using sorv_test::RunResult;
using sorv_test::Scratch;

enum class Link { symbolic, hard };

void link_to(const Scratch& dir, const std::string& target, const std::string& name, Link kind) {
    if (kind == Link::symbolic) fs::create_symlink(target, dir.dir / name);
    else fs::create_hard_link(dir.dir / target, dir.dir / name);
}

std::string report_start(const std::string& message, int unit, const std::string& file) {
    return message + "\napparent state: unit " + std::to_string(unit) + " named " + file + "\n";
}

TEST(SameFile, OutputLinkedToTheInputRefused) {
    int cases = 0;
    for (const AnalysisProgram& p : analysis_programs()) {
        for (std::size_t i = 0; i < p.outputs.size(); ++i) {
            for (const Link kind : {Link::symbolic, Link::hard}) {
                SCOPED_TRACE(std::string(p.name) + " " + p.outputs[i] + (kind == Link::hard ? " hard" : " symbolic"));
                Scratch dir;
                dir.write(p.input_name, p.input);
                for (std::size_t j = 0; j < p.outputs.size(); ++j)
                    if (j != i) dir.write(p.outputs[j], kOldOutput);
                link_to(dir, p.input_name, p.outputs[i], kind);
                const RunResult r = sorv_test::run_analysis(dir, p, p.name, "");
                EXPECT_EQ(r.signal, SIGABRT);
                EXPECT_TRUE(r.err.starts_with(report_start(std::string("open: same file as the input ") + p.input_name,
                                                           p.output_units[i], p.outputs[i])))
                    << r.err;
                EXPECT_EQ(dir.read(p.input_name), p.input);
                for (std::size_t j = 0; j < p.outputs.size(); ++j) {
                    if (j != i) {
                        EXPECT_EQ(dir.read(p.outputs[j]), kOldOutput) << p.outputs[j];
                    }
                }
                ++cases;
            }
        }
    }
    EXPECT_EQ(cases, 18);
}

// Either output a link to the other, which exists already or not yet: the
// second output is refused before either has been emptied or written.
TEST(SameFile, OutputLinkedToAnotherOutputRefused) {
    for (const AnalysisProgram& p : analysis_programs()) {
        if (p.outputs.size() < 2) continue;
        const std::string& first = p.outputs[0];
        const std::string& second = p.outputs[1];
        const struct {
            std::string link, target;
            Link kind;
            bool target_exists;
        } cases[] = {
            {second, first, Link::symbolic, true}, {second, first, Link::hard, true},
            {first, second, Link::symbolic, true}, {first, second, Link::hard, true},
            {second, first, Link::symbolic, false}, {first, second, Link::symbolic, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(p.name) + ": " + c.link + " to " + c.target +
                         (c.kind == Link::hard ? " hard" : " symbolic") + (c.target_exists ? "" : ", missing"));
            Scratch dir;
            dir.write(p.input_name, p.input);
            if (c.target_exists) dir.write(c.target, kOldOutput);
            link_to(dir, c.target, c.link, c.kind);
            const RunResult r = sorv_test::run_analysis(dir, p, p.name, "");
            EXPECT_EQ(r.signal, SIGABRT);
            EXPECT_TRUE(r.err.starts_with(report_start("open: same file as the output " + first, p.output_units[1], second)))
                << r.err;
            EXPECT_EQ(dir.read(p.input_name), p.input);
            if (c.target_exists) {
                EXPECT_EQ(dir.read(c.target), kOldOutput);
            } else {
                EXPECT_FALSE(dir.exists(c.target));
            }
        }
    }
}

// Inputs whose outputs run to tens of kilobytes, so that a limit can fall in
// the middle of any of them; generated values, varied and correlated.
std::string generated_table(const std::string& counts, int rows, int cols) {
    std::string text = counts + "\r\n";
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            char value[32];
            std::snprintf(value, sizeof value, "%.4f",
                          std::sin(0.37 * i + 1.3 * j) + 0.01 * ((i * 7 + j * 3) % 11) + 0.2 * j);
            text += value;
            text += j + 1 < cols ? "," : "\r\n";
        }
    }
    return text;
}

std::vector<AnalysisProgram> large_runs() {
    std::vector<AnalysisProgram> runs = analysis_programs();
    for (AnalysisProgram& p : runs) {
        const std::string name = p.name;
        if (name == "sorvreg") p.input = generated_table("30,100", 100, 31);
        if (name == "sorvfactor") p.input = generated_table("30,100", 100, 30);
        if (name == "sorvcanon") p.input = generated_table("15,15,100", 100, 30);
        if (name == "sorvspec") p.input = sorv_test::scan_input("48,10,1,200,1900,0.25");
        if (name == "sorvhpfilt") p.input = generated_table("1,2000,1600", 2000, 1);
    }
    return runs;
}

// A limit on the size of every file the run writes makes the write that
// reaches it fail like a full disk: the report names the file ("write: File
// too large"), and every output holds whole lines that begin its output. The
// limit holds for standard error too, which is captured in a file: the
// limits stay above what the console lines and the report need there.
TEST(FileSizeLimit, ReportLeavesWholeLines) {
    for (const AnalysisProgram& p : large_runs()) {
        Scratch clean_dir;
        const RunResult clean = sorv_test::run_analysis(clean_dir, p, p.name, "");
        ASSERT_EQ(clean.status, 0) << p.name << clean.err;
        std::size_t largest = 0;
        for (const std::string& o : p.outputs) largest = std::max(largest, clean_dir.read(o).size());
        const std::size_t least = clean.err.size() + 256;
        ASSERT_LT(least, largest - 1) << p.name;
        int failed = 0;
        for (const std::size_t limit : {least, (least + largest) / 2, largest - 1, largest}) {
            SCOPED_TRACE(std::string(p.name) + " limit " + std::to_string(limit));
            Scratch dir;
            dir.write(p.input_name, p.input);
            sorv_test::RunOptions options;
            options.cwd = dir.dir;
            options.input = sorv_test::Input::file("/dev/null");
            options.out = sorv_test::Output::kNull;  // a console the size of the log may meet the limit too
            options.file_size = limit;
            const RunResult r = sorv_test::run_program(p.name, options);
            EXPECT_EQ(dir.read(p.input_name), p.input);
            if (limit >= largest) {
                EXPECT_EQ(r.status, 0) << r.err;
                for (const std::string& o : p.outputs) EXPECT_EQ(dir.read(o), clean_dir.read(o)) << o;
                continue;
            }
            ++failed;
            EXPECT_EQ(r.signal, SIGABRT);
            // A unit that then fails to close, its last lines meeting the
            // limit too, adds its own message line after the report.
            std::string err = r.err;
            const std::string closing = "write: File too large\n";
            if (!err.ends_with(" IO\n") && err.ends_with(closing)) err.resize(err.size() - closing.size());
            const sorv_test::FatalReport report = sorv_test::parse_fatal_report(err);
            ASSERT_EQ(report.error, "") << r.err;
            EXPECT_EQ(report.message, "write: File too large");
            EXPECT_NE(std::find(p.outputs.begin(), p.outputs.end(), report.file), p.outputs.end()) << report.file;
            for (const std::string& o : p.outputs) {
                if (!dir.exists(o)) continue;
                const std::string got = dir.read(o), whole = clean_dir.read(o);
                EXPECT_LE(got.size(), limit) << o;
                EXPECT_TRUE(whole.starts_with(got)) << o;
                EXPECT_TRUE(got.empty() || got.ends_with("\r\n")) << o << " ends in a broken line";
            }
        }
        EXPECT_EQ(failed, 3) << p.name;
    }
}

// The file-size signal sent from outside at any moment is ignored: the run
// ends as it would have.
TEST(FileSizeLimit, TheSignalFromOutsideChangesNothing) {
    for (const AnalysisProgram& p : large_runs()) {
        Scratch clean_dir;
        const RunResult clean = sorv_test::run_analysis(clean_dir, p, p.name, "");
        ASSERT_EQ(clean.status, 0) << p.name;
        // From the moment the first output has its first byte: a program
        // that has not yet started cannot have set the signal aside.
        for (const auto pause : {0ms, 1ms, 3ms, 10ms}) {
            SCOPED_TRACE(std::string(p.name) + " after " + std::to_string(pause.count()) + " ms");
            Scratch dir;
            dir.write(p.input_name, p.input);
            sorv_test::RunOptions options;
            options.cwd = dir.dir;
            options.input = sorv_test::Input::file("/dev/null");
            options.signals.numbers = {SIGXFSZ};
            options.signals.once_file_written = p.outputs[0];
            options.signals.pause = pause;
            const RunResult r = sorv_test::run_program(p.name, options);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.signal, 0);
            EXPECT_EQ(r.out, clean.out);
            EXPECT_EQ(r.err, clean.err);
            for (const std::string& o : p.outputs) EXPECT_EQ(dir.read(o), clean_dir.read(o)) << o;
        }
    }
}

// A FIFO input ends when its writer closes it: a whole input gives the
// outputs of a run on a file, a short one the end-of-file report.
TEST(FifoInput, EndsWhenItsWriterCloses) {
    for (const AnalysisProgram& p : analysis_programs()) {
        Scratch clean_dir;
        const RunResult clean = sorv_test::run_analysis(clean_dir, p, p.name, "");
        ASSERT_EQ(clean.status, 0) << p.name;
        const std::string short_input = p.input.substr(0, p.input.find("\r\n") + 2);
        for (const bool whole : {true, false}) {
            SCOPED_TRACE(std::string(p.name) + (whole ? " whole" : " short"));
            Scratch dir;
            const fs::path fifo = dir.dir / p.input_name;
            ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
            const std::string& data = whole ? p.input : short_input;
            std::thread writer([&] {
                const int fd = open(fifo.c_str(), O_WRONLY);  // waits for the program to open it
                if (fd < 0) return;
                if (write(fd, data.data(), data.size()) < 0) {
                    // the program went away: its run shows why
                }
                close(fd);
            });
            sorv_test::RunOptions options;
            options.cwd = dir.dir;
            options.input = sorv_test::Input::file("/dev/null");
            options.timeout = 30s;
            const RunResult r = sorv_test::run_program(p.name, options);
            writer.join();
            ASSERT_FALSE(r.timed_out) << "the run waited for the end of its own writer";
            if (whole) {
                EXPECT_EQ(r.status, 0) << r.err;
                EXPECT_EQ(r.out, clean.out);
                for (const std::string& o : p.outputs) EXPECT_EQ(dir.read(o), clean_dir.read(o)) << o;
            } else {
                EXPECT_EQ(r.signal, SIGABRT);
                EXPECT_TRUE(r.err.starts_with(report_start("list in: end of file", p.input_unit, p.input_name))) << r.err;
            }
        }
    }
}

}  // namespace
