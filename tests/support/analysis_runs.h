// The five analysis programs on small inputs, as the whole-program tests of
// their files run them (fault loops, links between files, size limits,
// FIFOs): each program's input, its outputs and units, a run in a scratch
// directory, and the fatal report at the end of standard error taken apart.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "run_program.h"

namespace sorv_test {

struct AnalysisProgram {
    const char* name;
    const char* input_name;
    int input_unit;
    std::string input;
    std::vector<std::string> outputs;  // in the order the program opens them
    std::vector<int> output_units;
};

// sorvreg, sorvfactor, sorvcanon, sorvspec and sorvhpfilt, each with an input
// that writes every one of its outputs.
const std::vector<AnalysisProgram>& analysis_programs();

// A scan input: the settings line, then 48 values with cycles of 5 and 9.
std::string scan_input(const char* settings);

// The content every output has before a run that starts over old outputs:
// lines no run of ours writes.
extern const std::string kOldOutput;

// The program at build/fault-bin, with the fault seam.
std::string fault_bin(const std::string& program);

// A run of the program in `dir` holding its input and, when `old` is not
// empty, every output with that content; SORV_FAULT set to `fault` when
// given. Standard input is /dev/null.
RunResult run_analysis(const Scratch& dir, const AnalysisProgram& p, const std::string& program_path,
                       const std::string& old, const std::string& fault = "");

// The fatal report at the end of standard error: what came before it, its
// message line, and the unit and file its unit line names (unit -1 and no
// file for "apparent state: internal I/O", before any file was opened);
// `error` says what is wrong with its shape (empty when it is a report).
struct FatalReport {
    std::string before, message, file, error;
    int unit = -1;
};
FatalReport parse_fatal_report(const std::string& err);

// Every regular file under dir by its path relative to dir, with its bytes.
std::map<std::string, std::string> files_under(const std::filesystem::path& dir);

}  // namespace sorv_test
