#include "output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "interrupts.h"
#include "io.h"
#include "memory.h"
#include "write_all.h"

namespace {

// Six letters or digits, different at every call.
std::string random_suffix() {
    static uint64_t counter = 0;
    uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        // No random source yet: the time, the process and a count still
        // differ from one name to the next.
        bits = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               (static_cast<uint64_t>(getpid()) << 40);
    }
    bits += ++counter * 0x9E3779B97F4A7C15ull;
    static const char digits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string suffix;
    for (int i = 0; i < 6; ++i) {
        suffix += digits[bits % 62];
        bits /= 62;
    }
    return suffix;
}

// Creates the temporary file "." + the name + "." + suffix in `directory`
// ("" or ending in "/"), set to be removed on an interrupt. It is open for
// reading too, so that it can be copied over a file that cannot be replaced.
// False when it cannot be made.
bool make_temp_in(OutputFile& out, const std::string& directory, const std::string& name) {
    // Cut so that the suffix still fits within the longest file name.
    const std::string base = name.substr(0, 200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = directory + "." + base + "." + random_suffix();
        InterruptsHeld held;
        const int fd = sys::open_file(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            undo_on_interrupt(Unfinished::partial_file, path);
            out.temp = path;
            out.fd = fd;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The temporary file beside out.target.
bool make_temp(OutputFile& out) { return make_temp_in(out, directory_of(out.target), name_of(out.target)); }

// The temporary directory, ending in "/".
std::string temporary_directory() {
    const char* dir = std::getenv("TMPDIR");
    std::string path = dir != nullptr && dir[0] == '/' ? dir : "/tmp";
    if (path.back() != '/') path += '/';
    return path;
}

// Removes the temporary file, which an interrupt then no longer needs to.
void remove_temp(OutputFile& out) {
    InterruptsHeld held;
    unlink(out.temp.c_str());
    forget_on_interrupt(Unfinished::partial_file);
}

// Copies the complete temporary file over the file that cannot be replaced:
// room for it set aside first, so that a full disk, a quota or the file-size
// limit refuses the copy before the file has changed; then its bytes in
// order from the start, and the file cut at their end. The signals that end
// a run wait meanwhile. Returns false when the copy was refused (the file
// unchanged) or a write failed during it (the file cut after the part
// copied).
bool copy_over(OutputFile& out) {
    const off_t size = lseek(out.fd, 0, SEEK_END);
    if (size < 0 || lseek(out.fd, 0, SEEK_SET) != 0) return false;
    InterruptsHeld held;
    if (sys::reserve_file_space(out.copy_over, static_cast<uint64_t>(size)) != 0) return false;
    if (lseek(out.copy_over, 0, SEEK_SET) != 0) return false;
    static constexpr std::size_t chunk = std::size_t{1} << 20;
    const std::unique_ptr<char, void (*)(void*)> buffer(static_cast<char*>(sys::allocate(chunk)), std::free);
    if (!buffer) return false;
    off_t copied = 0;
    bool touched = false;  // a write has reached the file
    bool ok = true;
    while (ok && copied < size) {
        const ssize_t n = sys::read_file(out.fd, buffer.get(), chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        touched = true;
        ok = sys::write_all(out.copy_over, buffer.get(), static_cast<std::size_t>(n)) == 0;
        if (ok) copied += n;
    }
    // The old bytes past the output's end go; after a failed write, which may
    // have put part of its bytes in, so do those past what was copied whole.
    if (touched && sys::truncate_file(out.copy_over, copied) != 0) ok = false;
    return ok;
}

}  // namespace

bool start_new_output(OutputFile& out, const std::string& path) {
    out = OutputFile{};
    out.target = path;
    return make_temp(out);
}

bool start_output(OutputFile& out, const std::string& name, FileHandle& opened) {
    out = OutputFile{};
    out.target = name;
    const int fd = opened.fd;
    opened.fd = -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        out.fd = fd;  // a device or a pipe takes the bytes as they come
        out.regular = false;
        return true;
    }
    bool replaceable = st.st_nlink == 1 && st.st_uid == geteuid();
    struct stat link;
    if (replaceable && lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // The link stays; the file it leads to is replaced.
        char resolved[PATH_MAX];
        if (realpath(name.c_str(), resolved) != nullptr) out.target = resolved;
        else replaceable = false;
    }
    if (replaceable && make_temp(out)) {
        fchmod(out.fd, st.st_mode & 07777);
        sys::close_file(fd);  // nothing was written through it
        return true;
    }
    // Copied over at the end: made beside it, else in the temporary directory.
    out.target = name;
    out.temp.clear();
    if (!make_temp(out) && !make_temp_in(out, temporary_directory(), name_of(name))) {
        out.copy_over = -1;
        sys::close_file(fd);
        return false;
    }
    out.copy_over = fd;
    return true;
}

bool finish_output(OutputFile& out) {
    if (out.temp.empty()) {  // a device or a pipe, written as the bytes came
        const bool ok = sys::close_file(out.fd) == 0;
        out.fd = -1;
        return ok;
    }
    bool ok;
    if (out.copy_over >= 0) {
        ok = copy_over(out);
        if (sys::close_file(out.copy_over) != 0) ok = false;
        out.copy_over = -1;
        sys::close_file(out.fd);  // only read since it was complete
        out.fd = -1;
        remove_temp(out);
    } else {
        ok = sys::close_file(out.fd) == 0;
        out.fd = -1;
        if (ok) {
            InterruptsHeld held;
            ok = sys::rename_file(out.temp.c_str(), out.target.c_str()) == 0;
            if (ok) forget_on_interrupt(Unfinished::partial_file);
        }
        if (!ok) remove_temp(out);
    }
    if (ok) {
        InterruptsHeld held;
        forget_on_interrupt(Unfinished::created_file);
    }
    return ok;
}

void abandon_output(OutputFile& out) {
    for (int* fd : {&out.fd, &out.copy_over}) {
        if (*fd >= 0) sys::close_file(*fd);
        *fd = -1;
    }
    if (!out.temp.empty()) remove_temp(out);
}
