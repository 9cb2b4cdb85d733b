// The test builds' fault seam (see io.h): SORV_FAULT="kind:N:ERROR" fails the
// Nth call of that kind with that error, "kind:N-M:ERROR" the Nth to the Mth.
// "kind:N:ERROR:FILE" also creates FILE at the moment the fault fires, so a
// test can tell a run that met its fault from one that made fewer calls than
// N; FILE then holds the name of the file the failed call was about (the
// path opened, or the path of the descriptor). Linked only into the programs
// of build/fault-bin.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "fault_injection.h"
#include "io.h"

namespace sys {

namespace {

struct Fault {
    bool armed = false;
    Call call = Call::open;
    long nth = 0;
    long last = 0;  // the calls nth to last fail
    int error = 0;
    const char* mark = nullptr;  // the file to create when the fault fires
};

// Read before main (or armed by a test before the calls it is about): the
// handlers of signals may reach the seam too.
Fault parse(const char* text) {
    Fault f;
    if (!text) return f;
    static const struct {
        const char* name;
        Call call;
    } kinds[] = {{"open", Call::open},   {"read", Call::read},     {"write", Call::write},
                 {"truncate", Call::truncate}, {"close", Call::close}, {"rename", Call::rename},
                 {"mkdir", Call::mkdir}, {"reserve", Call::reserve}, {"alloc", Call::alloc}};
    static const struct {
        const char* name;
        int error;
    } errors[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EACCES", EACCES}, {"EDQUOT", EDQUOT},
                  {"EFBIG", EFBIG},   {"EPERM", EPERM}, {"EROFS", EROFS}, {"EEXIST", EEXIST},
                  {"ENOMEM", ENOMEM}};
    const char* colon = std::strchr(text, ':');
    if (!colon) return f;
    bool known = false;
    for (const auto& k : kinds) {
        if (std::strlen(k.name) == static_cast<std::size_t>(colon - text) &&
            std::strncmp(k.name, text, static_cast<std::size_t>(colon - text)) == 0) {
            f.call = k.call;
            known = true;
        }
    }
    char* end = nullptr;
    f.nth = std::strtol(colon + 1, &end, 10);
    f.last = f.nth;
    if (*end == '-') f.last = std::strtol(end + 1, &end, 10);
    if (!known || f.nth < 1 || f.last < f.nth || *end != ':') return f;
    const char* name = end + 1;
    const char* name_end = std::strchr(name, ':');
    const std::size_t length = name_end ? static_cast<std::size_t>(name_end - name) : std::strlen(name);
    for (const auto& e : errors)
        if (std::strlen(e.name) == length && std::strncmp(name, e.name, length) == 0) f.error = e.error;
    if (name_end && name_end[1] != '\0') f.mark = name_end + 1;
    f.armed = f.error != 0;
    return f;
}

Fault fault = parse(std::getenv("SORV_FAULT"));

// Allocations are counted from the program's own start on: those of the
// language's run-time libraries before it are none of the program's.
bool program_started;
[[gnu::constructor(102)]] void start_counting_allocations() { program_started = true; }
long calls[9];  // per kind, counted from the start of the process (or the arming)

}  // namespace

namespace {

// The name of the file the call is about, into `name` (at most `size`
// bytes); its length. Only calls that are safe in a signal handler.
std::size_t name_of(int fd, const char* path, char* name, std::size_t size) {
    if (path) {
        const std::size_t n = std::strlen(path);
        const std::size_t k = n < size ? n : size;
        std::memcpy(name, path, k);
        return k;
    }
    if (fd < 0) return 0;
    char link[32] = "/proc/self/fd/";
    char digits[12];
    int nd = 0;
    do {
        digits[nd++] = static_cast<char>('0' + fd % 10);
        fd /= 10;
    } while (fd > 0);
    std::size_t at = std::strlen(link);
    while (nd > 0) link[at++] = digits[--nd];
    link[at] = '\0';
    const ssize_t n = ::readlink(link, name, size);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

}  // namespace

void arm_fault(const char* setting) {
    fault = parse(setting);
    for (long& n : calls) n = 0;
}

int injected_fault(Call call, int fd, const char* path) {
    if (call == Call::alloc && !program_started) return 0;
    const long n = ++calls[static_cast<int>(call)];
    if (!(fault.armed && call == fault.call && n >= fault.nth && n <= fault.last)) return 0;
    if (fault.mark) {
        char name[4096];
        const std::size_t len = name_of(fd, path, name, sizeof name);
        const int mark = ::open(fault.mark, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (mark >= 0) {
            if (len > 0 && ::write(mark, name, len) < 0) {
                // the mark still tells that the fault fired
            }
            ::close(mark);
        }
    }
    return fault.error;
}

}  // namespace sys

// The language's allocations in the test builds go through the seam too: a
// failing one calls the program's new-handler, as the language's own would,
// or throws when there is none.
void* operator new(std::size_t n) {
    for (;;) {
        if (sys::injected_fault(sys::Call::alloc) == 0) {
            if (void* p = std::malloc(n ? n : 1)) return p;
        }
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return operator new(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept { return operator new(n, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
