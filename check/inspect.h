// Reads an input file as one of the five analysis programs reads it: the same
// read statements, in the same order, into stores of the same sizes, through
// the same reader (read_list.h). A failure that would end the program's run
// ends only this reading, and says what the report's first line would be and
// which statement was under way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace check {

enum class Program { Reg, Factor, Canon, Spectral, Hpfilt };

struct ProgramInfo {
    Program program;
    const char* name;   // "sorvreg"
    const char* input;  // "regin.csv"
};
// The five, in the order of their names in the manual.
const std::vector<ProgramInfo>& programs();
// The program whose input has this file name (its last path component), or null.
const ProgramInfo* program_for_file(const std::string& path);
const ProgramInfo* program_named(const std::string& name);

// One read statement: where it began and ended in the file, and its items.
struct ReadStatement {
    int64_t begin = 0;
    int64_t end = -1;             // -1: the statement failed
    std::vector<bool> integer;    // per item: an integer is required
    int64_t first_value = -1;     // data statements: the index of their first value; -1 for the header
};

struct Reading {
    Program program = Program::Reg;
    bool failed = false;
    bool open_failed = false;       // the file could not be opened (failure_line says why)
    std::string failure_line;       // the first line of the program's report
    int32_t failure_code = 0;
    std::vector<ReadStatement> statements;  // each one begun; the last failed when `failed`
    std::vector<double> header;     // the counts and settings, as read (until a failure: as far as read)
    int64_t rows = 0, cols = 0;     // the data the counts call for: rows x cols values
    std::vector<double> data;       // row-major, as read (zeros where nothing was read)
    int64_t expected_values = 0;    // rows * cols, saturated
};

// Reads the file as the program would. Never writes or creates a file.
Reading read_as(Program program, const std::string& path);

}  // namespace check
