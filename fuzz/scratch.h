// A scratch directory of the fuzz run, made once (by the tests' helper, so
// under $TMPDIR), and whole-file helpers.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "temp_files.h"

inline const std::string& scratch_dir() {
    static const std::string dir = sorv_test::new_temp_dir("sorv-fuzz").string();
    return dir;
}

// Replaces the file's whole content with bytes, creating it with mode 0644 if absent; failing to
// open or write ends the process with abort.
inline void put_file(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    // Loops because write may take fewer bytes than asked; a return of zero or less aborts rather
    // than spinning.
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w <= 0) std::abort();
        done += static_cast<std::size_t>(w);
    }
    ::close(fd);
}

inline std::string get_file(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened reads as empty, like an empty file.
    if (fd < 0) return bytes;
    char buf[65536];
    for (;;) {
        const ssize_t r = ::read(fd, buf, sizeof buf);
        // Stops at end of file or on a read error, keeping the bytes already read.
        if (r <= 0) break;
        bytes.append(buf, static_cast<std::size_t>(r));
    }
    ::close(fd);
    return bytes;
}
