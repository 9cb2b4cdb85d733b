// Temporary files and directories for the tests and benchmarks, all in one
// place: under $TMPDIR when it is set (as the system's temporary-directory
// lookup has it), else under /tmp; each made fresh with a unique name.
#pragma once

#include <filesystem>
#include <string>

namespace sorv_test {

// Where temporary files go.
std::filesystem::path temp_root();

// A new, empty directory under temp_root() whose name begins with prefix.
// Throws when it cannot be made.
std::filesystem::path new_temp_dir(const std::string& prefix);

// A new, empty file under temp_root() whose name begins with prefix, open
// for reading and writing; its path goes to *path. Throws when it cannot be
// made.
int new_temp_file(const std::string& prefix, std::string* path);

// A fresh directory under temp_root(), removed with all it holds at the end.
struct Scratch {
    std::filesystem::path dir;
    explicit Scratch(const std::string& prefix = "sorv-test");
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;  // throws if missing
    bool exists(const std::string& name) const;
};

// A whole file's bytes; throws when it cannot be read.
std::string read_file(const std::filesystem::path& path);
// Creates or truncates the file with the bytes; throws when it cannot.
void write_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace sorv_test
