#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "io.h"
#include "load.h"

// The whole file from its start, however it grows while being read, up to
// the limit. For a regular file the buffer is sized once from its length.
LoadStatus read_whole_file(int fd, sys::BigArray<char>& text, size_t& text_size, uint64_t limit) {
    const off_t file_end = lseek(fd, 0, SEEK_END);
    if (file_end >= 0) lseek(fd, 0, SEEK_SET);  // a pipe is read from where it stands
    if (file_end > 0 && static_cast<uint64_t>(file_end) > limit) return LoadStatus::too_large;
    // One byte more than the limit can be read: a file that fills it is too large.
    if (limit >= std::numeric_limits<size_t>::max()) return LoadStatus::out_of_memory;
    const size_t most = static_cast<size_t>(limit) + 1;
    size_t capacity = std::min<size_t>(file_end > 0 ? static_cast<size_t>(file_end) + 1 : 65536, most);
    sys::BigArray<char> buffer = sys::big_array<char>(capacity);
    if (!buffer) return LoadStatus::out_of_memory;
    size_t size = 0;
    for (;;) {
        if (size == capacity) {
            if (capacity == most) return LoadStatus::too_large;
            const size_t larger = capacity > most / 2 ? most : capacity * 2;
            sys::BigArray<char> grown = sys::big_array<char>(larger);
            if (!grown) return LoadStatus::out_of_memory;
            std::memcpy(grown.get(), buffer.get(), size);
            buffer = std::move(grown);
            capacity = larger;
        }
        ssize_t k = sys::read_file(fd, buffer.get() + size, capacity - size);
        if (k == 0) break;
        if (k < 0) {
            if (errno == EINTR) continue;
            // Going on with part of the file would pass off a cut table as whole.
            return LoadStatus::cannot_read;
        }
        size += static_cast<size_t>(k);
    }
    text = std::move(buffer);
    text_size = size;
    return LoadStatus::ok;
}
