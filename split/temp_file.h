// For the tests of the series files: an anonymous temporary file (its name
// removed at once), read back as bytes.
#pragma once

#include <unistd.h>

#include <string>

#include "temp_files.h"

namespace split_test {

struct TempFile {
    int fd;
    TempFile() {
        std::string path;
        fd = sorv_test::new_temp_file("sorv-split", &path);
        unlink(path.c_str());
    }
    ~TempFile() { close(fd); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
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
