// The units' buffers: what a file gives is read a block at a time, and the
// lines written are gathered and handed to the system in large writes. A
// write that fails part way goes back to the last whole line, so that the
// cut on close leaves whole lines only.
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "io.h"
#include "line_buffer.h"
#include "memory.h"
#include "short_copy.h"
#include "signals.h"
#include "unit_table.h"

namespace recio {

namespace {

// Writes n bytes of the unit. `open_line` bytes of an unfinished line are
// already in the file just before them. When a write fails partway, the file
// position goes back to the end of the last whole line in the file, so that
// the cut on close leaves whole lines only. Returns 0 or the error number.
int write_bytes(Unit& u, const char* p, std::size_t n, std::size_t open_line) {
    std::size_t done = 0;
    int err = 0;
    while (done < n) {
        const ssize_t k = sys::write_file(u.fd, p + done, n - done);
        if (k < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        done += static_cast<std::size_t>(k);
    }
    if (err != 0 && u.seekable) {
        std::size_t whole = done;
        while (whole > 0 && p[whole - 1] != '\n') --whole;
        const std::size_t partial = done - whole + (whole == 0 ? open_line : 0);
        if (partial > 0) ::lseek(u.fd, -static_cast<off_t>(partial), SEEK_CUR);
    }
    return err;
}

}  // namespace

// For a file the interrupt, hang-up and termination signals wait meanwhile:
// their handlers write and cut every unit, and must not find a buffer
// already counted as written but not yet handed to the system (those lines
// would be lost). A console is not held: a write to it may block, and must
// stay interruptible.
int write_out(Unit& u) {
    std::optional<HoldSignals> hold;
    if (u.seekable) hold.emplace();
    const std::size_t n = u.out_len;
    u.out_len = 0;
    const int err = write_bytes(u, u.out_buf, n, 0);
    return u.name != nullptr ? err : 0;
}

// The same inside a statement: a file that cannot be written ends the run.
void flush_unit(Unit& u) {
    assert(line_buffer.in_place != &u && "a line is being built in place on this unit");
    const int err = write_out(u);
    if (err != 0) fail_on(unit_number(u), err, "write");
}

// Puts the file position back to the first byte not yet consumed by the
// reader and forgets the read-ahead, before the unit is written.
void drop_read_ahead(Unit& u) {
    if (u.in_pos != u.in_end) {
        ::lseek(u.fd, -static_cast<off_t>(u.in_end - u.in_pos), SEEK_CUR);
    }
    empty_read_buffer(u);
}

}  // namespace recio

int64_t unit_read_offset(int32_t number) {
    using namespace recio;
    if (number < 0 || number >= kUnitCount) return -1;
    const Unit& u = unit_table[number];
    if (!u.connected || u.name == nullptr) return -1;
    const off_t pos = ::lseek(u.fd, 0, SEEK_CUR);
    if (pos < 0) return -1;
    return static_cast<int64_t>(pos) - static_cast<int64_t>(u.in_end - u.in_pos);
}

namespace recio {

std::size_t refill(Unit& u) {
    if (!u.in_buf) {
        u.in_buf = static_cast<char*>(sys::allocate(kInBufSize + 1));
        if (!u.in_buf) io_fatal(113, "malloc failure");
        u.in_buf[0] = '\0';
    } else {
        u.in_buf[0] = u.in_end > u.in_buf + 1 ? u.in_end[-1] : u.in_buf[0];
    }
    for (;;) {
        // A file created for writing only (a missing input) holds nothing to read.
        const ssize_t n = u.can_read ? sys::read_file(u.fd, u.in_buf + 1, kInBufSize) : 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            fail_on(unit_number(u), errno, "list in");
        }
        u.in_pos = u.in_buf + 1;
        u.in_end = u.in_pos + n;
        if (n == 0) u.in_eof = true;
        return static_cast<std::size_t>(n);
    }
}

void emit_line(Unit& u, const char* text, std::size_t len) {
    assert(line_buffer.in_place != &u && "a line is being built in place on this unit");
    const bool crlf = u.name != nullptr;  // files end lines with CR LF, the console with LF
    const std::size_t need = len + (crlf ? 2 : 1);
    if (!u.out_buf) {
        u.out_buf = static_cast<char*>(sys::allocate(kOutBufSize));
        if (!u.out_buf) io_fatal(113, "malloc failure");
    }
    if (u.out_len + need > kOutBufSize) flush_unit(u);
    if (need > kOutBufSize) {
        // A line longer than the buffer goes out at once, with its line end.
        std::optional<HoldSignals> hold;
        if (u.seekable) hold.emplace();
        int err = write_bytes(u, text, len, 0);
        if (err == 0) err = write_bytes(u, crlf ? "\r\n" : "\n", need - len, len);
        if (err != 0 && u.name != nullptr) fail_on(unit_number(u), err, "write");
        return;
    }
    char* p = u.out_buf + u.out_len;
    copy_bytes(p, text, len);
    p += len;
    if (crlf) *p++ = '\r';
    *p = '\n';
    u.out_len += need;
}

}  // namespace recio
