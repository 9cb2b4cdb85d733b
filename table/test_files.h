// Helpers for the loader tests: a file holding given bytes, loaded as a table.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "load.h"
#include "temp_files.h"

namespace table_test {

// A temporary file with the given bytes, removed at the end.
struct TempFile {
    std::string path;
    explicit TempFile(const std::string& bytes) {
        const int fd = sorv_test::new_temp_file("sorv-table", &path);
        if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
        close(fd);
    }
    ~TempFile() { unlink(path.c_str()); }
};

// The bytes loaded from a file, with the warning counts and the status.
inline LoadResult load_file_bytes(const std::string& bytes) {
    TempFile file(bytes);
    const int fd = open(file.path.c_str(), O_RDONLY);
    if (fd < 0) std::abort();
    LoadResult loaded = load_table(fd);
    close(fd);
    return loaded;
}

// The warnings of one pass, in order.
inline std::vector<FieldWarning> kinds(const WarningList& list) {
    std::vector<FieldWarning> all;
    for (uint64_t i = 0; i < list.size; ++i) all.push_back(list.at(i));
    return all;
}

// The table of the bytes; every test input loads.
inline TextTable load_bytes(const std::string& bytes) {
    LoadResult loaded = load_file_bytes(bytes);
    if (loaded.status != LoadStatus::ok) std::abort();
    return std::move(loaded.table);
}

}  // namespace table_test
