// Helpers for the loader tests: a file holding given bytes, loaded as a table.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "table.h"

namespace table_test {

// A temporary file with the given bytes, removed at the end.
struct TempFile {
    std::string path;
    explicit TempFile(const std::string& bytes) {
        char name[] = "/tmp/sorv-table-XXXXXX";
        int fd = mkstemp(name);
        path = name;
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
        close(fd);
    }
    ~TempFile() { unlink(path.c_str()); }
};

inline TextTable load_bytes(const std::string& bytes) {
    TempFile file(bytes);
    FileHandle handle;
    handle.fd = open(file.path.c_str(), O_RDONLY);
    if (handle.fd < 0) std::abort();
    TextTable table = load_table(handle);
    close_file(handle);
    return table;
}

}  // namespace table_test
