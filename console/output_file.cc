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

#include "interrupts.h"
#include "io.h"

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

// Creates the temporary file beside out.target, set to be removed on an
// interrupt. False when it cannot be made.
bool make_temp(OutputFile& out) {
    const std::size_t slash = out.target.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : out.target.substr(0, slash + 1);
    // Cut so that the suffix still fits within the longest file name.
    const std::string base = out.target.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = directory + "." + base + "." + random_suffix();
        InterruptsHeld held;
        const int fd = sys::open_file(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            undo_on_interrupt(Unfinished::partial_file, name);
            out.temp = name;
            out.fd = fd;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// Removes the temporary file, which an interrupt then no longer needs to.
void remove_temp(OutputFile& out) {
    InterruptsHeld held;
    unlink(out.temp.c_str());
    forget_on_interrupt(Unfinished::partial_file);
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
    out.target = name;
    out.temp.clear();
    out.fd = fd;
    {
        InterruptsHeld held;
        empty_on_interrupt(fd);
    }
    return sys::truncate_file(fd, 0) == 0;
}

bool finish_output(OutputFile& out) {
    bool ok = sys::close_file(out.fd) == 0;
    out.fd = -1;
    if (out.temp.empty()) {
        InterruptsHeld held;
        empty_on_interrupt(-1);
        // A file written in place that did not close cleanly may have lost
        // bytes: it is emptied rather than left looking whole.
        if (!ok && out.regular) truncate(out.target.c_str(), 0);
        if (ok) forget_on_interrupt(Unfinished::created_file);
        return ok;
    }
    if (ok) {
        InterruptsHeld held;
        ok = sys::rename_file(out.temp.c_str(), out.target.c_str()) == 0;
        if (ok) {
            forget_on_interrupt(Unfinished::partial_file);
            forget_on_interrupt(Unfinished::created_file);
        }
    }
    if (!ok) remove_temp(out);
    return ok;
}

void abandon_output(OutputFile& out) {
    if (!out.temp.empty()) remove_temp(out);
    else if (out.regular && out.fd >= 0) sys::truncate_file(out.fd, 0);
    {
        InterruptsHeld held;
        empty_on_interrupt(-1);
    }
    if (out.fd >= 0) sys::close_file(out.fd);
    out.fd = -1;
}
