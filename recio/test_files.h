// Shared by the record I/O tests: a scratch file connected to a unit.
#pragma once

#include <string>

#include "recio.h"
#include "run_program.h"

namespace recio_test {

// Writes bytes to a fresh file in the scratch directory and returns its path.
inline std::string put_file(const sorv_test::Scratch& dir, const std::string& name, const std::string& bytes) {
    dir.write(name, bytes);
    return (dir.dir / name).string();
}

// Extended regular expression matching exactly the given text (for the
// reports checked by death tests).
inline std::string exactly(const std::string& text) {
    std::string re = "^";
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) re += '\\';
        re += c;
    }
    return re + "$";
}

}  // namespace recio_test
