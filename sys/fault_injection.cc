// The test builds' fault seam (see io.h): SORV_FAULT="kind:N:ERROR" fails the
// Nth call of that kind with that error. "kind:N:ERROR:FILE" also creates
// FILE at the moment the fault fires, so a test can tell a run that met its
// fault from one that made fewer calls than N. Linked only into the programs
// of build/fault-bin.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "io.h"

namespace sys {

namespace {

struct Fault {
    bool armed = false;
    Call call = Call::open;
    long nth = 0;
    int error = 0;
    const char* mark = nullptr;  // the file to create when the fault fires
};

// Read once, before main: the handlers of signals may reach the seam too.
Fault parse(const char* text) {
    Fault f;
    if (!text) return f;
    static const struct {
        const char* name;
        Call call;
    } kinds[] = {{"open", Call::open},   {"read", Call::read},     {"write", Call::write},
                 {"truncate", Call::truncate}, {"close", Call::close}, {"rename", Call::rename},
                 {"mkdir", Call::mkdir}};
    static const struct {
        const char* name;
        int error;
    } errors[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EACCES", EACCES}, {"EDQUOT", EDQUOT},
                  {"EFBIG", EFBIG},   {"EPERM", EPERM}, {"EROFS", EROFS}, {"EEXIST", EEXIST}};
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
    if (!known || f.nth < 1 || *end != ':') return f;
    const char* name = end + 1;
    const char* name_end = std::strchr(name, ':');
    const std::size_t length = name_end ? static_cast<std::size_t>(name_end - name) : std::strlen(name);
    for (const auto& e : errors)
        if (std::strlen(e.name) == length && std::strncmp(name, e.name, length) == 0) f.error = e.error;
    if (name_end && name_end[1] != '\0') f.mark = name_end + 1;
    f.armed = f.error != 0;
    return f;
}

const Fault fault = parse(std::getenv("SORV_FAULT"));
long calls[7];  // per kind, counted from the start of the process

}  // namespace

int injected_fault(Call call) {
    const long n = ++calls[static_cast<int>(call)];
    if (!(fault.armed && call == fault.call && n == fault.nth)) return 0;
    if (fault.mark) {
        const int fd = ::open(fault.mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) ::close(fd);
    }
    return fault.error;
}

}  // namespace sys
