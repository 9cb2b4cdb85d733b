// The test builds' fault seam (see io.h): SORV_FAULT="kind:N:ERROR" fails the
// Nth call of that kind with that error. Linked only into the programs of
// build/fault-bin.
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
    for (const auto& e : errors)
        if (std::strcmp(end + 1, e.name) == 0) f.error = e.error;
    f.armed = f.error != 0;
    return f;
}

const Fault fault = parse(std::getenv("SORV_FAULT"));
long calls[7];  // per kind, counted from the start of the process

}  // namespace

int injected_fault(Call call) {
    const long n = ++calls[static_cast<int>(call)];
    return fault.armed && call == fault.call && n == fault.nth ? fault.error : 0;
}

}  // namespace sys
