// Units, files and the end of a run: the table of 100 units, connecting and
// disconnecting files, the statement starts, the fatal I/O report and the
// signal handlers. Built on file descriptors with the layer's own buffers, so
// the fatal and signal paths need nothing but write, lseek, ftruncate, close
// and abort. Every file call goes through the system layer (sys/io.h).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "io.h"
#include "short_copy.h"
#include "std_streams.h"
#include "unit_table.h"
#include "units.h"
#include "write_all.h"

namespace recio {

Unit unit_table[kUnitCount];
StatementState statement_state;
bool setup_done;

namespace {

bool units_closed;      // the closing of every unit has run (once per process)
bool fatal_in_progress;

// The report of an output that is the same file as the run's input or as
// another of its outputs names that other file (code kSameFile).
constexpr int32_t kSameFile = 128;
const char* same_file_name;
bool same_file_is_input;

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

// Blocks the interrupt, hang-up and termination signals for its lifetime.
struct HoldSignals {
    sigset_t saved;
    HoldSignals() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGHUP);
        sigaddset(&set, SIGTERM);
        sigprocmask(SIG_BLOCK, &set, &saved);
    }
    ~HoldSignals() { sigprocmask(SIG_SETMASK, &saved, nullptr); }
    HoldSignals(const HoldSignals&) = delete;
    HoldSignals& operator=(const HoldSignals&) = delete;
};

// --- Buffered output ---------------------------------------------------------

int unit_number(const Unit& u) { return static_cast<int>(&u - unit_table); }

// A failure met while a unit was being closed, kept until every other unit
// has been closed too (unit < 0: none).
struct Failure {
    int unit = -1;
    int32_t code = 0;
    const char* context = nullptr;
};

// Makes the unit whose operation failed the current one, so that the report
// names its file, and ends the run.
[[noreturn]] void fail_on(int unit, int32_t code, std::string_view context) {
    statement_state.current_unit = unit;
    io_fatal(code, context);
}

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

// Writes the unit's gathered lines; returns 0 or the error number. A console
// that cannot be written (closed, or gone) loses them silently.
//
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

}  // namespace

// The same inside a statement: a file that cannot be written ends the run.
void flush_unit(Unit& u) {
    const int err = write_out(u);
    if (err != 0) fail_on(unit_number(u), err, "write");
}

namespace {

// Puts the file position back to the first byte not yet consumed by the
// reader and forgets the read-ahead, before the unit is written.
void drop_read_ahead(Unit& u) {
    if (u.in_pos != u.in_end) {
        ::lseek(u.fd, -static_cast<off_t>(u.in_end - u.in_pos), SEEK_CUR);
    }
    empty_read_buffer(u);
}

// Writes out, cuts and closes the unit, going on to the end whatever fails,
// and returns the first failure. A failed close is a failure only for a file
// that was opened as an output or written: its last data may not have reached
// the file. The unit of a failure keeps its name for the report.
Failure close_unit_now(int32_t number) {
    Failure f;
    if (number < 0 || number >= kUnitCount) return f;
    Unit& u = unit_table[number];
    if (!u.connected) return f;
    if (u.name == nullptr) {  // the standard streams stay connected and uncut
        if (u.out_len > 0) write_out(u);
        return f;
    }
    // A signal arriving halfway would close the unit a second time.
    const HoldSignals hold;
    if (u.out_len > 0) {
        const int err = write_out(u);
        if (err != 0) f = {number, err, "write"};
    }
    if (u.last_was_write && u.seekable) {
        const off_t pos = ::lseek(u.fd, 0, SEEK_CUR);
        if ((pos < 0 || sys::truncate_file(u.fd, pos) != 0) && f.unit < 0) f = {number, 111, "endfile"};
    }
    const bool written = u.output || u.last_was_write;
    if (sys::close_file(u.fd) != 0 && errno != EINTR && written && f.unit < 0) f = {number, errno, "close"};
    // The buffers stay with the unit slot for its next connection; freeing is
    // not possible on the signal paths.
    u.connected = false;
    u.fd = -1;
    if (f.unit < 0) u.name = nullptr;
    u.can_read = u.can_write = u.last_was_write = u.at_end = u.seekable = u.output = false;
    empty_read_buffer(u);
    u.out_len = 0;
    return f;
}

// Kept apart from Unit::name so that the slot can be reused: the name store of
// each unit, grown as needed.
char* name_store[kUnitCount];
std::size_t name_store_cap[kUnitCount];

// The interrupt, hang-up and termination signals wait while the units are
// closed: a handler arriving halfway would find them marked closed and end
// the run with the remaining files neither written out nor cut. Console lines
// go out first, with the signals free, since a console write may block.
// A unit that fails to close does not stop the others: every unit is
// closed, and the first failure is returned for the caller to report.
Failure close_every_unit() {
    if (units_closed) return {};
    for (Unit& u : unit_table) {
        if (u.connected && u.name == nullptr && u.out_len > 0) write_out(u);
    }
    const HoldSignals hold;
    if (units_closed) return {};
    units_closed = true;
    Failure first;
    for (int32_t i = 0; i < kUnitCount; ++i) {
        const Failure f = close_unit_now(i);
        if (first.unit < 0) first = f;
    }
    return first;
}

// The normal ends of a run: every unit closed, or the report of the first
// unit that failed to close.
void close_every_unit_or_fail() {
    const Failure f = close_every_unit();
    if (f.unit >= 0) fail_on(f.unit, f.code, f.context);
}

void close_every_unit_at_exit() { close_every_unit_or_fail(); }

// --- Signals -----------------------------------------------------------------

void say(const char* text) { raw_write(2, text, std::strlen(text)); }

// The signal's line, every unit closed, then the signal's end; a unit that
// failed to close ends the run through the report instead.
[[noreturn]] void end_by_signal(const char* line, bool abnormal) {
    // Console lines gathered before the signal go out first: a host reading
    // the last line of standard error must find the signal's line there.
    for (Unit& u : unit_table) {
        if (u.connected && u.name == nullptr && u.out_len > 0) write_out(u);
    }
    say(line);
    close_every_unit_or_fail();
    if (abnormal) abort_now();
    ::_exit(1);
}

void on_floating_exception(int) { end_by_signal("Floating Exception\n", true); }
void on_abort(int) { end_by_signal("IOT Trap\n", true); }
void on_interrupt(int) { end_by_signal("Interrupt\n", false); }
void on_hangup(int) { end_by_signal("Hangup\n", false); }
void on_terminate(int) { end_by_signal("Killed\n", false); }

void install(int sig, void (*handler)(int)) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

// A signal ignored when the run started (a program started in the background
// or with hang-ups ignored) stays ignored.
void install_unless_ignored(int sig, void (*handler)(int)) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_IGN) install(sig, handler);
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

// Runs before main, and before the static initializers of the rest of the
// program (the highest priority a program may take), so that a signal in the
// first moments of a run already finds its handler: a program needs no
// set-up call.
[[gnu::constructor(101)]] void set_up_early() { ensure_setup(); }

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
    } else if (code == kSameFile) {
        err_put(e, same_file_is_input ? ": same file as the input " : ": same file as the output ");
        err_put(e, same_file_name, std::strlen(same_file_name));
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
    install_unless_ignored(SIGINT, on_interrupt);
    install_unless_ignored(SIGHUP, on_hangup);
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

namespace {

// A unit opened for reading only is reopened for reading and writing at the
// same position, which fails for a file that may not be written. Apart, so
// that the statement's common path stays short.
[[gnu::noinline]] void reopen_for_writing(Unit& u, int32_t number, std::string_view context) {
    if (u.name == nullptr) io_fatal(127, context);
    const off_t pos = ::lseek(u.fd, 0, SEEK_CUR) - static_cast<off_t>(u.in_end - u.in_pos);
    const int fd = sys::open_file(u.name, O_RDWR | O_CLOEXEC);
    if (fd < 0) fail_on(number, 127, context);
    if (pos > 0) ::lseek(fd, pos, SEEK_SET);
    sys::close_file(u.fd);  // read only: nothing of it can be lost
    u.fd = fd;
    u.can_read = u.can_write = true;
    empty_read_buffer(u);
}

}  // namespace

// The checks and resets of a write statement's start, in full.
[[gnu::noinline]] Unit& start_writing_in_full(int32_t number, std::string_view context) {
    Unit& u = unit_for_statement(number, context);
    if (!u.can_write) {
        reopen_for_writing(u, number, context);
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
    const bool crlf = u.name != nullptr;  // files end lines with CR LF, the console with LF
    const std::size_t need = len + (crlf ? 2 : 1);
    if (!u.out_buf) {
        u.out_buf = static_cast<char*>(std::malloc(kOutBufSize));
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

// --- The public operations ------------------------------------------------------

using namespace recio;

namespace {

// The file last connected to each unit, kept after the unit is closed (its
// name stays in name_store until the unit is connected again): an output
// must not be the run's input, nor another of its outputs, whether or not
// that file is still open.
struct RunFile {
    sys::FileId id;
    bool output;
};
RunFile run_files[kUnitCount];

// The outputs the program will write, when it has said so (declare_outputs):
// checked all together before the first one is emptied.
std::span<const DeclaredOutput> declared_outputs;
bool declared_outputs_checked;

// Ends the run through the report on the unit's output, which is the file
// `other` of the run: nothing of it is emptied or written. The unit, which
// need not be connected yet, shows the output's name in the report.
[[noreturn]] void refuse_same_file(int32_t number, const char* name, const char* other, bool other_is_input) {
    if (!unit_table[number].connected) unit_table[number].name = const_cast<char*>(name);
    same_file_name = other;
    same_file_is_input = other_is_input;
    fail_on(number, kSameFile, "open");
}

// The unit's output `id` against every file the run has read or written
// under another unit.
void check_against_run_files(int32_t number, const char* name, const sys::FileId& id, int fd = -1) {
    for (int32_t i = 0; i < kUnitCount; ++i) {
        if (i != number && sys::same_file(id, run_files[i].id)) {
            if (fd >= 0) sys::close_file(fd);  // opened, and left untouched
            refuse_same_file(number, name, name_store[i], !run_files[i].output);
        }
    }
}

// Before the first output is emptied: every declared output that exists
// already is compared with the files of the run, and every one with the
// declared outputs before it, by the file it is (another name or a hard
// link) or by the name it leads to (a symbolic link to an output not made
// yet), so that one designating another ends the run before any of them has
// lost its content or taken another's.
void check_declared_outputs() {
    if (declared_outputs_checked) return;
    declared_outputs_checked = true;
    for (std::size_t i = 0; i < declared_outputs.size(); ++i) {
        const DeclaredOutput& out = declared_outputs[i];
        const sys::FileId id = sys::file_id(out.name);
        if (id.known) check_against_run_files(out.unit, out.name, id);
        const std::string path = sys::final_path(out.name);
        for (std::size_t j = 0; j < i; ++j) {
            const char* other = declared_outputs[j].name;
            if (sys::same_file(id, sys::file_id(other)) || (!path.empty() && path == sys::final_path(other)))
                refuse_same_file(out.unit, out.name, other, false);
        }
    }
}

// Connects the file to the unit: read-write without truncation, else read
// only, else created (or opened) for writing only; an existing file is never
// cut here. An output must be writable, and is then emptied, so that it holds
// only what this run writes, whatever ends the run.
void connect_file(int32_t number, std::string_view file_name, bool output) {
    ensure_setup();
    statement_state.external = true;
    if (number < 0 || number >= kUnitCount) io_fatal(101, "open");
    Unit& u = unit_table[number];
    statement_state.current_unit = number;
    if (u.connected && u.name != nullptr && file_name == u.name) return;
    if (u.connected) {
        const Failure f = close_unit_now(number);
        if (f.unit >= 0) fail_on(f.unit, f.code, f.context);
    }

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

    // A failed open reports the name of the file it could not open.
    auto refuse = [&](int err) {
        u.name = name_store[number];
        io_fatal(err, "open");
    };
    if (output) check_declared_outputs();
    u.can_read = u.can_write = u.last_was_write = false;
    run_files[number] = RunFile{};
    int fd;
    if (sys::is_fifo(path)) {
        // A FIFO is opened one way only. Open for reading and writing, an
        // input would count the program among its own writers and never
        // reach the end of its data; an output would fill up and wait for
        // ever once nobody reads it.
        fd = sys::open_file(path, (output ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
        if (fd < 0) refuse(errno);
        (output ? u.can_write : u.can_read) = true;
    } else if ((fd = sys::open_file(path, O_RDWR | O_CLOEXEC)) >= 0) {
        u.can_read = u.can_write = true;
    } else {
        const int write_refused = errno;
        fd = sys::open_file(path, O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            // An output that may not be written could not be emptied either.
            if (output) {
                sys::close_file(fd);
                refuse(write_refused);
            }
            u.can_read = true;
        } else {
            // No O_TRUNC: an existing file that may only be written (an
            // input that cannot be read) stays as it is.
            fd = sys::open_file(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0) refuse(errno);
            u.can_write = true;
        }
    }
    const sys::FileId id = sys::file_id(fd);
    if (output) check_against_run_files(number, path, id, fd);
    run_files[number] = RunFile{id, output};
    u.connected = true;
    u.fd = fd;
    u.name = name_store[number];
    u.at_end = false;
    u.seekable = can_be_cut(fd);
    u.output = output;
    empty_read_buffer(u);
    u.out_len = 0;
    if (output && u.seekable && sys::truncate_file(fd, 0) != 0) io_fatal(111, "endfile");
}

}  // namespace

void open_unit(int32_t number, std::string_view file_name) { connect_file(number, file_name, false); }

void open_output_unit(int32_t number, std::string_view file_name) { connect_file(number, file_name, true); }

void declare_outputs(std::span<const DeclaredOutput> outputs) {
    declared_outputs = outputs;
    declared_outputs_checked = false;
}

void close_unit(int32_t number) {
    ensure_setup();
    const Failure f = close_unit_now(number);
    if (f.unit >= 0) fail_on(f.unit, f.code, f.context);
}

void end_file(int32_t number) {
    Unit& u = unit_for_statement(number, "endfile");
    if (u.name == nullptr) return;
    drop_read_ahead(u);
    if (u.out_len > 0) flush_unit(u);
    const off_t pos = ::lseek(u.fd, 0, SEEK_CUR);
    if (u.seekable && (pos < 0 || sys::truncate_file(u.fd, pos) != 0)) fail_on(number, 111, "endfile");
    u.last_was_write = true;
}

void stop_run() {
    ensure_setup();
    close_every_unit_or_fail();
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

    // A unit that then fails to close (its cut, say) adds the message line
    // of its own report, after every unit has been closed.
    const Failure f = close_every_unit();
    if (f.unit >= 0) {
        put_message_line(e, f.code, f.context);
        err_flush(e);
    }
    abort_now();
}
