// The diagnosis of one input file: what the program would read from it, in
// plain words with lines and columns, and the status sorvcheck gives it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "inspect.h"

namespace check {

enum class Severity { Note, Warning, Error };

struct Finding {
    Severity severity;
    int64_t line = 0;    // 0: the file as a whole
    int64_t column = 0;
    std::string text;
};

struct Diagnosis {
    std::string file;
    const ProgramInfo* program = nullptr;
    std::vector<Finding> findings;
    std::string verdict;  // the last line: runs as meant, runs with warnings, would fail
    int status = 0;       // 0 runs as meant, 1 warnings, 2 the program would fail
    // Statements where the walk of the text (layout.h) ended elsewhere than
    // the reader did: 0, or the positions given are not to be trusted.
    int walk_disagreements = 0;
};

Diagnosis diagnose(const ProgramInfo& program, const std::string& path);

// "file:line:column: warning: text" lines, then "file: verdict".
std::string render(const Diagnosis& d);

}  // namespace check
