// Units, files and the end of a run: the table of 100 units, connecting and
// disconnecting files, the statement starts, the fatal I/O report and the
// signal handlers. Built on file descriptors with the layer's own buffers, so
// the fatal and signal paths need nothing but write, lseek, ftruncate, close
// and abort.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "short_copy.h"
#include "std_streams.h"
#include "unit_table.h"
#include "units.h"
#include "write_all.h"

namespace recio {

Unit unit_table[kUnitCount];
StatementState statement_state;

namespace {

bool setup_done;
bool units_closed;      // the closing of every unit has run (once per process)
bool fatal_in_progress;

// --- Writing on the standard error stream without allocation ---------------

// Gathers the pieces of the fatal report and writes them in few calls.
struct ErrText {
    char buf[512];
    std::size_t len;
};

// Nowhere is left to report a failure of these writes to.
void raw_write(int fd, const char* p, std::size_t n) { sys::write_all(fd, p, n); }

void err_flush(ErrText& e) {
    raw_write(2, e.buf, e.len);
    e.len = 0;
}

void err_put(ErrText& e, const char* p, std::size_t n) {
    while (n > 0) {
        if (e.len == sizeof e.buf) err_flush(e);
        std::size_t k = sizeof e.buf - e.len;
        if (k > n) k = n;
        std::memcpy(e.buf + e.len, p, k);
        e.len += k;
        p += k;
        n -= k;
    }
}

void err_put(ErrText& e, std::string_view s) { err_put(e, s.data(), s.size()); }

void err_put_int(ErrText& e, int64_t v) {
    char digits[24];
    int n = 0;
    uint64_t m = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    do {
        digits[n++] = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m != 0);
    if (v < 0) err_put(e, "-", 1);
    while (n > 0) err_put(e, &digits[--n], 1);
}

// --- Abnormal termination ----------------------------------------------------

[[noreturn]] void abort_now() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGABRT, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGABRT);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::abort();
}

// --- Signals held back -------------------------------------------------------

// Blocks the interrupt and termination signals for its lifetime.
struct HoldSignals {
    sigset_t saved;
    HoldSignals() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        sigprocmask(SIG_BLOCK, &set, &saved);
    }
    ~HoldSignals() { sigprocmask(SIG_SETMASK, &saved, nullptr); }
    HoldSignals(const HoldSignals&) = delete;
    HoldSignals& operator=(const HoldSignals&) = delete;
};

// --- Buffered output ---------------------------------------------------------

// Writes the unit's gathered lines. A console that cannot be written (closed,
// or gone) loses them silently; a file that cannot be written ends the run.
//
// For a file the interrupt and termination signals wait meanwhile: their
// handlers write and cut every unit, and must not find a buffer already
// counted as written but not yet handed to the system (those lines would be
// lost). A console is not held: a write to it may block, and must stay
// interruptible.
void flush_unit(Unit& u) {
    std::optional<HoldSignals> hold;
    if (u.seekable) hold.emplace();
    const std::size_t n = u.out_len;
    u.out_len = 0;
    const int err = sys::write_all(u.fd, u.out_buf, n);
    if (err != 0 && u.name != nullptr) io_fatal(err, "write");
}

// Puts the file position back to the first byte not yet consumed by the
// reader and forgets the read-ahead, before the unit is written.
void drop_read_ahead(Unit& u) {
    if (u.in_pos != u.in_end) {
        ::lseek(u.fd, -static_cast<off_t>(u.in_end - u.in_pos), SEEK_CUR);
    }
    u.in_pos = u.in_end = u.in_buf ? u.in_buf + 1 : nullptr;
    u.in_eof = false;
}

void close_unit_now(int32_t number) {
    if (number < 0 || number >= kUnitCount) return;
    Unit& u = unit_table[number];
    if (!u.connected) return;
    if (u.out_len > 0) flush_unit(u);
    if (u.name == nullptr) return;  // the standard streams stay connected and uncut
    if (u.last_was_write && u.seekable) {
        const off_t pos = ::lseek(u.fd, 0, SEEK_CUR);
        if (pos < 0 || ::ftruncate(u.fd, pos) != 0) io_fatal(111, "endfile");
    }
    ::close(u.fd);
    // The buffers stay with the unit slot for its next connection; freeing is
    // not possible on the signal paths.
    u.connected = false;
    u.fd = -1;
    u.name = nullptr;
    u.can_read = u.can_write = u.last_was_write = u.at_end = u.seekable = false;
    u.in_pos = u.in_end = u.in_buf ? u.in_buf + 1 : nullptr;
    u.in_eof = false;
    u.out_len = 0;
}

// Kept apart from Unit::name so that the slot can be reused: the name store of
// each unit, grown as needed.
char* name_store[kUnitCount];
std::size_t name_store_cap[kUnitCount];

// The interrupt and termination signals wait while the units are closed: a
// handler arriving halfway would find them marked closed and end the run with
// the remaining files neither written out nor cut. Console lines go out first,
// with the signals free, since a console write may block.
void close_every_unit() {
    if (units_closed) return;
    for (Unit& u : unit_table) {
        if (u.connected && u.name == nullptr && u.out_len > 0) flush_unit(u);
    }
    const HoldSignals hold;
    if (units_closed) return;
    units_closed = true;
    for (int32_t i = 0; i < kUnitCount; ++i) close_unit_now(i);
}

void close_every_unit_at_exit() { close_every_unit(); }

// --- Signals -----------------------------------------------------------------

void say(const char* text) { raw_write(2, text, std::strlen(text)); }

void on_floating_exception(int) {
    say("Floating Exception\n");
    close_every_unit();
    abort_now();
}

void on_abort(int) {
    say("IOT Trap\n");
    close_every_unit();
    abort_now();
}

void on_interrupt(int) {
    say("Interrupt\n");
    close_every_unit();
    ::_exit(1);
}

void on_terminate(int) {
    say("Killed\n");
    close_every_unit();
    ::_exit(1);
}

void install(int sig, void (*handler)(int)) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

// Only a regular file has a position to be cut at: terminals, pipes and
// devices such as /dev/null are written but never cut.
bool can_be_cut(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

void connect_standard(int number, int fd, bool can_read, bool can_write) {
    Unit& u = unit_table[number];
    u.connected = true;
    u.fd = fd;
    u.name = nullptr;
    u.can_read = can_read;
    u.can_write = can_write;
    u.seekable = can_be_cut(fd);
}

// Runs before main: a program needs no set-up call.
struct SetUp {
    SetUp() { ensure_setup(); }
};
SetUp set_up;

Unit& unit_for_statement(int32_t number, std::string_view context) {
    ensure_setup();
    if (number < 0 || number >= kUnitCount) io_fatal(101, context);
    Unit& u = unit_table[number];
    if (!u.connected) io_fatal(114, context);
    return u;
}

// The wording of a system error number, as strerror gives it in the C locale
// (these programs never change the locale), from a static table that is safe
// to read on the fatal and signal paths. Null for an unknown number.
const char* system_message(int32_t code) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
    return strerrordesc_np(code);
#else
    return std::strerror(code);
#endif
}

const char* fixed_message(int32_t code) {
    switch (code) {
        case 100: return "error in format";
        case 101: return "illegal unit number";
        case 111: return "truncation failed in endfile";
        case 112: return "incomprehensible list input";
        case 113: return "out of free space";
        case 114: return "unit not connected";
        case 115: return "read unexpected character";
        case 127: return "can't write file";
        default: return nullptr;
    }
}

// --- The fatal report --------------------------------------------------------

// "context: message": the end of the file, the system's wording of its error
// numbers, or the layer's own message of a code above 99.
void put_message_line(ErrText& e, int32_t code, std::string_view context) {
    err_put(e, context);
    if (code < 0) {
        err_put(e, ": end of file");
    } else {
        const char* message = code > 99 ? fixed_message(code) : nullptr;
        if (!message) message = system_message(code);
        err_put(e, ": ");
        if (message) {
            err_put(e, message, std::strlen(message));
        } else {
            err_put(e, "Unknown error ");
            err_put_int(e, code);
        }
    }
    err_put(e, "\n");
}

// What the latest statement left: its unit, its format and its four words.
void put_state_lines(ErrText& e) {
    const StatementState& st = statement_state;
    if (st.current_unit >= 0) {
        err_put(e, "apparent state: unit ");
        err_put_int(e, st.current_unit);
        err_put(e, " ");
        const char* name = unit_table[st.current_unit].name;
        if (name) {
            err_put(e, "named ");
            err_put(e, name, std::strlen(name));
        } else {
            err_put(e, "(unnamed)");
        }
        err_put(e, "\n");
    } else {
        err_put(e, "apparent state: internal I/O\n");
    }
    if (st.format_kind == 1) {
        err_put(e, "last format: list io\n");
    } else if (st.format_kind == 2) {
        err_put(e, "last format: ");
        err_put(e, st.format_text, st.format_len);
        err_put(e, "\n");
    }
    err_put(e, "lately ");
    err_put(e, st.reading ? "reading " : "writing ");
    err_put(e, st.sequential ? "sequential " : "direct ");
    err_put(e, st.formatted ? "formatted " : "unformatted ");
    err_put(e, st.external ? "external" : "internal");
    err_put(e, " IO\n");
}

}  // namespace

void ensure_setup() {
    if (setup_done) return;
    setup_done = true;
    statement_state.current_unit = -1;
    statement_state.format_kind = 0;
    statement_state.reading = false;     // "writing"
    statement_state.sequential = false;  // "direct"
    statement_state.formatted = false;   // "unformatted"
    statement_state.external = false;    // "internal"
    for (Unit& u : unit_table) u.fd = -1;
    // A standard stream closed at the start would otherwise be taken by the
    // first file opened, and console output would go into that file. A
    // console that has gone (a closed pipe) makes its writes fail with EPIPE,
    // which loses console lines silently and ends the run through the report
    // for a file, instead of killing the run with outputs half made.
    sys::guard_standard_streams();
    connect_standard(0, 2, false, true);
    connect_standard(5, 0, true, false);
    connect_standard(6, 1, false, true);
    install(SIGFPE, on_floating_exception);
    install(SIGABRT, on_abort);
    struct sigaction old;
    if (sigaction(SIGINT, nullptr, &old) != 0 || old.sa_handler != SIG_IGN) install(SIGINT, on_interrupt);
    install(SIGTERM, on_terminate);
    std::atexit(close_every_unit_at_exit);
}

// --- Statement starts -----------------------------------------------------------

Unit& start_reading(int32_t number) {
    StatementState& st = statement_state;
    st.reading = true;
    st.formatted = true;
    st.external = true;
    Unit& u = unit_for_statement(number, "read start");
    if (u.at_end) io_fatal(-1, "read start");
    st.format_kind = 1;  // after the checks: a failing start shows the format before
    if (u.out_len > 0) flush_unit(u);
    u.last_was_write = false;
    return u;
}

Unit& start_writing(int32_t number, std::string_view context, bool list_directed) {
    StatementState& st = statement_state;
    st.reading = false;
    st.formatted = true;
    st.external = true;
    if (!list_directed) st.sequential = true;
    Unit& u = unit_for_statement(number, context);
    if (!u.can_write) {
        // Opened for reading only: reopened for reading and writing at the
        // same position, which fails for a file that may not be written.
        if (u.name == nullptr) io_fatal(127, context);
        const off_t pos = ::lseek(u.fd, 0, SEEK_CUR) - static_cast<off_t>(u.in_end - u.in_pos);
        const int fd = ::open(u.name, O_RDWR | O_CLOEXEC);
        if (fd < 0) io_fatal(127, context);
        if (pos > 0) ::lseek(fd, pos, SEEK_SET);
        ::close(u.fd);
        u.fd = fd;
        u.can_read = u.can_write = true;
        u.in_pos = u.in_end = u.in_buf ? u.in_buf + 1 : nullptr;
        u.in_eof = false;
    } else {
        drop_read_ahead(u);
    }
    u.last_was_write = true;
    return u;
}

// --- Reading and writing the bytes ------------------------------------------------

std::size_t refill(Unit& u) {
    if (!u.in_buf) {
        u.in_buf = static_cast<char*>(std::malloc(kInBufSize + 1));
        if (!u.in_buf) io_fatal(113, "malloc failure");
        u.in_buf[0] = '\0';
    } else {
        u.in_buf[0] = u.in_end > u.in_buf + 1 ? u.in_end[-1] : u.in_buf[0];
    }
    for (;;) {
        // A file created for writing only (a missing input) holds nothing to read.
        const ssize_t n = u.can_read ? ::read(u.fd, u.in_buf + 1, kInBufSize) : 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            io_fatal(errno, "list in");
        }
        u.in_pos = u.in_buf + 1;
        u.in_end = u.in_pos + n;
        if (n == 0) u.in_eof = true;
        return static_cast<std::size_t>(n);
    }
}

void emit_line(Unit& u, const char* text, std::size_t len) {
    const bool crlf = u.name != nullptr;  // files end lines with CR LF, the console with LF
    const std::size_t need = len + (crlf ? 2 : 1);
    if (!u.out_buf) {
        u.out_buf = static_cast<char*>(std::malloc(kOutBufSize));
        if (!u.out_buf) io_fatal(113, "malloc failure");
    }
    if (u.out_len + need > kOutBufSize) flush_unit(u);
    if (need > kOutBufSize) {
        // A line longer than the buffer goes out in one piece of its own.
        char* saved = u.out_buf;
        u.out_buf = const_cast<char*>(text);
        u.out_len = len;
        flush_unit(u);
        u.out_buf = saved;
        std::memcpy(u.out_buf, crlf ? "\r\n" : "\n", need - len);
        u.out_len = need - len;
        return;
    }
    char* p = u.out_buf + u.out_len;
    copy_bytes(p, text, len);
    p += len;
    if (crlf) *p++ = '\r';
    *p = '\n';
    u.out_len += need;
}

void finish_writing(Unit& u) {
    if (u.name == nullptr && u.out_len > 0) flush_unit(u);
}

}  // namespace recio

// --- The public operations ------------------------------------------------------

using namespace recio;

void open_unit(int32_t number, std::string_view file_name) {
    ensure_setup();
    statement_state.external = true;
    if (number < 0 || number >= kUnitCount) io_fatal(101, "open");
    Unit& u = unit_table[number];
    statement_state.current_unit = number;
    if (u.connected && u.name != nullptr && file_name == u.name) return;
    if (u.connected) close_unit_now(number);

    // The name, kept in the unit's own store (grown as needed).
    const std::size_t need = file_name.size() + 1;
    if (name_store_cap[number] < need) {
        char* p = static_cast<char*>(std::realloc(name_store[number], need));
        if (!p) io_fatal(113, "malloc failure");
        name_store[number] = p;
        name_store_cap[number] = need;
    }
    std::memcpy(name_store[number], file_name.data(), file_name.size());
    name_store[number][file_name.size()] = '\0';
    const char* path = name_store[number];

    u.can_read = u.can_write = u.last_was_write = false;
    int fd = ::open(path, O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        u.can_read = u.can_write = true;
    } else {
        fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            u.can_read = true;
        } else {
            fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd < 0) {
                // The report names the file that could not be opened.
                const int err = errno;
                u.name = name_store[number];
                io_fatal(err, "open");
            }
            u.can_write = true;
            u.last_was_write = true;
        }
    }
    u.connected = true;
    u.fd = fd;
    u.name = name_store[number];
    u.at_end = false;
    u.seekable = can_be_cut(fd);
    u.in_pos = u.in_end = u.in_buf ? u.in_buf + 1 : nullptr;
    u.in_eof = false;
    u.out_len = 0;
}

void close_unit(int32_t number) {
    ensure_setup();
    close_unit_now(number);
}

void end_file(int32_t number) {
    Unit& u = unit_for_statement(number, "endfile");
    if (u.name == nullptr) return;
    drop_read_ahead(u);
    if (u.out_len > 0) flush_unit(u);
    const off_t pos = ::lseek(u.fd, 0, SEEK_CUR);
    if (u.seekable && (pos < 0 || ::ftruncate(u.fd, pos) != 0)) io_fatal(111, "endfile");
    u.last_was_write = true;
}

void stop_run() {
    ensure_setup();
    close_every_unit();
    std::exit(0);
}

void io_fatal(int32_t code, std::string_view context) {
    ensure_setup();
    Unit& err_unit = unit_table[0];
    if (err_unit.out_len > 0) flush_unit(err_unit);

    ErrText e;
    e.len = 0;
    put_message_line(e, code, context);
    if (fatal_in_progress) {
        err_flush(e);
        abort_now();
    }
    fatal_in_progress = true;
    put_state_lines(e);
    err_flush(e);

    close_every_unit();
    abort_now();
}
