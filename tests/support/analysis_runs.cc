/*
 * Builds the inputs and runs for the analysis-program tests. scan_input makes a numeric input, and
 * analysis_programs holds a fixed table of programs with their inputs, output names and units.
 * run_analysis lays one program's input, and optionally stale outputs, into a scratch directory
 * and runs it through run_program. parse_fatal_report takes the end of standard error apart, and
 * files_under snapshots every file a run left behind.
 */
#include "analysis_runs.h"

#include <cmath>
#include <cstdio>
#include <regex>

namespace sorv_test {

namespace fs = std::filesystem;

std::string scan_input(const char* settings) {
    // The settings line comes first, then 48 values, eight to a line, each line ending in CR LF,
    // so a scan input has six data lines.
    std::string text = std::string(settings) + "\r\n";
    for (int i = 1; i <= 48; ++i) {
        char value[32];
        const double pi = 3.14159265358979;
        // Three decimals. For i = 48 the sine term is 0 up to rounding, the cosine term is 0.7 and
        // i % 3 is 0, so the last value reads 0.700 and ends its line.
        std::snprintf(value, sizeof value, "%.3f",
                      2 * std::sin(2 * pi * 5 * i / 48) + 0.7 * std::cos(2 * pi * 9 * i / 48) + 0.1 * (i % 3));
        text += value;
        text += i % 8 == 0 ? "\r\n" : ",";
    }
    return text;
}

const std::vector<AnalysisProgram>& analysis_programs() {
    // Built on the first call and kept for the process, so every caller gets a reference to the
    // same vector.
    static const std::vector<AnalysisProgram> list = {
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

const std::string kOldOutput = "line of an earlier run\r\nand another\r\n";

std::string fault_bin(const std::string& program) {
    // The fault build sits beside the directory SORV_BIN_DIR names: for a/b/bin and sorvreg this
    // gives a/b/fault-bin/sorvreg.
    return (fs::path(SORV_BIN_DIR).parent_path() / "fault-bin" / program).string();
}

RunResult run_analysis(const Scratch& dir, const AnalysisProgram& p, const std::string& program_path,
                       const std::string& old, const std::string& fault) {
    dir.write(p.input_name, p.input);
    // Every output gets the same old content, so any file still holding it after the run was not
    // rewritten.
    if (!old.empty())
        for (const std::string& o : p.outputs) dir.write(o, old);
    RunOptions options;
    options.cwd = dir.dir;
    options.input = Input::file("/dev/null");
    if (!fault.empty()) options.environment = {{"SORV_FAULT", fault}};
    options.timeout = std::chrono::seconds(60);
    return run_program(program_path, options);
}

FatalReport parse_fatal_report(const std::string& err) {
    FatalReport r;
    std::vector<std::string> lines;
    std::size_t at = 0;
    // Lines are cut at '\n' only, so a '\r' before it stays in the line. A last line without '\n'
    // fails the whole parse.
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
    // Reading upward from the end: the state line, an optional last format line, then the unit
    // line, with the message just above it. Example: a, boom, apparent state: unit 5 named
    // out.csv, lately writing sequential formatted external IO gives before "a\n", message boom,
    // unit 5 and file out.csv.
    if (k < 3 || !std::regex_match(lines[k - 1], state)) {
        r.error = "no state line at the end";
        return r;
    }
    --k;
    if (lines[k - 1].starts_with("last format: ")) --k;
    if (k >= 2 && lines[k - 1] == "apparent state: internal I/O") {
        r.unit = -1;  // no file opened yet
    } else if (k < 2 || !std::regex_match(lines[k - 1], m, unit_line)) {
        r.error = "no unit line";
        return r;
    } else {
        r.unit = std::stoi(m[1].str());
        r.file = m[2].str();
    }
    r.message = lines[k - 2];
    for (std::size_t i = 0; i + 2 < k; ++i) r.before += lines[i] + "\n";
    return r;
}

std::map<std::string, std::string> files_under(const fs::path& dir) {
    std::map<std::string, std::string> files;
    // Only regular files are kept, keyed by their path relative to dir, so the map orders them by
    // that path.
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), dir).string()] = read_file(entry.path());
    return files;
}

}  // namespace sorv_test
