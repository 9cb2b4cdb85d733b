// For the tests of the series files: an anonymous temporary file, read back
// as bytes.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

namespace split_test {

struct TempFile {
    std::FILE* file = std::tmpfile();
    int fd = fileno(file);
    ~TempFile() { std::fclose(file); }
    std::string bytes() const {
        std::string text;
        char buffer[4096];
        ssize_t n;
        for (off_t at = 0; (n = pread(fd, buffer, sizeof buffer, at)) > 0; at += n)
            text.append(buffer, static_cast<size_t>(n));
        return text;
    }
};

}  // namespace split_test
