/*
 * Makes uniquely named temporary directories and files under one root and reads or writes whole
 * files as bytes. new_temp_dir and new_temp_file fill a "prefix-XXXXXX" pattern under temp_root().
 * Scratch owns one such directory and removes it, with all it holds, when destroyed.
 */
#include "temp_files.h"

#include <fcntl.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace sorv_test {

namespace fs = std::filesystem;

fs::path temp_root() {
    std::error_code ec;
    const fs::path root = fs::temp_directory_path(ec);  // TMPDIR first
    // temp_directory_path fails when the variable names no directory; /tmp is then used.
    return ec ? fs::path("/tmp") : root;
}

fs::path new_temp_dir(const std::string& prefix) {
    std::string pattern = (temp_root() / (prefix + "-XXXXXX")).string();
    // mkdtemp rewrites the six X's in place, so the pattern then holds the made path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a directory like " + pattern);
    return pattern;
}

int new_temp_file(const std::string& prefix, std::string* path) {
    std::string pattern = (temp_root() / (prefix + "-XXXXXX")).string();
    // Close-on-exec keeps this descriptor out of programs started later.
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot make a file like " + pattern);
    *path = pattern;
    return fd;
}

Scratch::Scratch(const std::string& prefix) : dir(new_temp_dir(prefix)) {}

Scratch::~Scratch() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(dir, ec);
}

void Scratch::write(const std::string& name, const std::string& bytes) const { write_file(dir / name, bytes); }
std::string Scratch::read(const std::string& name) const { return read_file(dir / name); }
bool Scratch::exists(const std::string& name) const { return fs::exists(dir / name); }

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace sorv_test
