/*
 * Each file operation first asks injected_fault whether to fail; the weak definition here always
 * answers 0, so the programs' own builds go straight to the system call. A strong definition
 * linked into a test build may return an error number instead, and then the wrapper fails with
 * that errno without touching the system. File identity comes from the device and inode that stat
 * reports, and final_path follows links by hand so that a missing final file can still be named.
 */
#include "io.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace sys {

// The programs' own builds make every call; the test builds link a strong
// definition that may fail one (fault_injection.cc).
__attribute__((weak)) int injected_fault(Call, int, const char*) { return 0; }

namespace {

// True (errno set) when the call is to fail.
bool fails(Call call, int fd, const char* path = nullptr) {
    // Storing the seam's error in errno lets each wrapper return -1 exactly as the failed system
    // call would.
    const int err = injected_fault(call, fd, path);
    if (err == 0) return false;
    errno = err;
    return true;
}

}  // namespace

int open_file(const char* path, int flags, mode_t mode) {
    if (fails(Call::open, -1, path)) return -1;
    return ::open(path, flags, mode);
}

ssize_t read_file(int fd, void* buffer, std::size_t n) {
    if (fails(Call::read, fd)) return -1;
    return ::read(fd, buffer, n);
}

ssize_t write_file(int fd, const void* buffer, std::size_t n) {
    if (fails(Call::write, fd)) return -1;
    return ::write(fd, buffer, n);
}

int truncate_file(int fd, off_t length) {
    if (fails(Call::truncate, fd)) return -1;
    return ::ftruncate(fd, length);
}

int close_file(int fd) {
    if (fails(Call::close, fd)) {
        ::close(fd);  // the descriptor is gone either way, as after a failed close
        return -1;
    }
    return ::close(fd);
}

int rename_file(const char* from, const char* to) {
    if (fails(Call::rename, -1, from)) return -1;
    return ::rename(from, to);
}

int make_dir(const char* path, mode_t mode) {
    if (fails(Call::mkdir, -1, path)) return -1;
    return ::mkdir(path, mode);
}

int reserve_file_space(int fd, uint64_t length) {
    // Unlike the other wrappers, this one returns the error number itself rather than -1, so the
    // seam's errno is returned.
    if (fails(Call::reserve, fd)) return errno;
    struct rlimit limit;
    // Only the soft limit is checked. With a soft limit of 1000 bytes, a length of 1001 gives
    // EFBIG before any space is set aside.
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && length > limit.rlim_cur)
        return EFBIG;
    if (length == 0) return 0;
    for (;;) {
        // FALLOC_FL_KEEP_SIZE sets blocks aside from offset 0 and leaves the file's size and
        // content unchanged.
        if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) == 0) return 0;
        if (errno == EINTR) continue;
        // EINTR is retried. A file system without the operation counts as success with nothing
        // reserved.
        return errno == EOPNOTSUPP || errno == ENOSYS ? 0 : errno;
    }
}

namespace {

FileId id_of(const struct stat& st) { return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), true}; }

}  // namespace

FileId file_id(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 ? id_of(st) : FileId{};
}

FileId file_id(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0 ? id_of(st) : FileId{};
}

bool is_fifo(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISFIFO(st.st_mode);
}

std::string final_path(const char* path) {
    std::string name = path;
    // As many links as the system itself follows before it gives up.
    for (int hops = 0;; ++hops) {
        char target[PATH_MAX];
        const ssize_t n = ::readlink(name.c_str(), target, sizeof target);
        if (n < 0) break;  // not a link: the file itself, or a missing one
        // A result that fills the whole buffer may be cut short, so it gives up as it does after
        // 40 hops.
        if (hops == 40 || n == static_cast<ssize_t>(sizeof target)) return {};
        const std::string link(target, static_cast<std::size_t>(n));
        const std::size_t slash = name.rfind('/');
        // A relative target is taken from the link's own directory: "a/b" linking to "c" becomes
        // "a/c".
        name = link.starts_with('/') || slash == std::string::npos ? link : name.substr(0, slash + 1) + link;
    }
    const std::size_t slash = name.rfind('/');
    // "/x" splits into "/" and "x", and a bare "x" into "." and "x".
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    char resolved[PATH_MAX];
    // Only the directory goes through realpath, so the last name need not exist yet. An empty last
    // name, ".", or ".." cannot be joined this way.
    if (last.empty() || last == "." || last == ".." || ::realpath(directory.c_str(), resolved) == nullptr) return {};
    std::string full = resolved;
    if (!full.ends_with('/')) full += '/';
    return full + last;
}

}  // namespace sys
