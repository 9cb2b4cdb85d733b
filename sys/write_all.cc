/*
 * Writes a buffer by calling write_file in a loop until nothing is left or a call fails.
 */
#include "write_all.h"

#include "io.h"

#include <unistd.h>

#include <cerrno>

namespace sys {

int write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t k = write_file(fd, p, n);
        if (k < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return 0;
}

}  // namespace sys
