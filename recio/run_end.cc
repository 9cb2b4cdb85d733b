// The run's start and end: the unit table set up with the standard streams
// and the signal handlers before anything else of the program runs, and
// every way a run ends closing every unit once, in ascending order.
#include <cerrno>
#include <cstdlib>
#include <new>

#include "io.h"
#include "signals.h"
#include "std_streams.h"
#include "unit_table.h"
#include "units.h"

namespace recio {

namespace {

void connect_standard(int number, int fd, bool can_read, bool can_write) {
    Unit& u = unit_table[number];
    u.connected = true;
    u.fd = fd;
    u.name = nullptr;
    u.can_read = can_read;
    u.can_write = can_write;
    u.seekable = can_be_cut(fd);
}

void close_every_unit_at_exit() { close_every_unit_or_fail(); }

// Runs before main, and before the static initializers of the rest of the
// program (the highest priority a program may take), so that a signal in the
// first moments of a run already finds its handler: a program needs no
// set-up call.
[[gnu::constructor(101)]] void set_up_early() { ensure_setup(); }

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
    install_signal_handlers();
    // Memory the language cannot find ends the run as the layer's own does.
    std::set_new_handler([] { io_fatal(113, "malloc failure"); });
    std::atexit(close_every_unit_at_exit);
}

// Goes on to the end whatever fails, and returns the first failure. A failed close is a failure only for a file
// that was opened as an output or written: its last data may not have reached
// the file.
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
    // The name stays: a later report that finds this unit current (memory
    // running out after the input was closed, say) names its file.
    u.connected = false;
    u.fd = -1;
    u.can_read = u.can_write = u.last_was_write = u.at_end = u.seekable = u.output = false;
    empty_read_buffer(u);
    u.out_len = 0;
    return f;
}

// The interrupt, hang-up and termination signals wait while the units are
// closed: a handler arriving halfway would find them marked closed and end
// the run with the remaining files neither written out nor cut. Console lines
// go out first, with the signals free, since a console write may block.
// A unit that fails to close does not stop the others: every unit is
// closed, and the first failure is returned for the caller to report.
Failure close_every_unit() {
    if (run_end.units_closed) return {};
    for (Unit& u : unit_table) {
        if (u.connected && u.name == nullptr && u.out_len > 0) write_out(u);
    }
    const HoldSignals hold;
    if (run_end.units_closed) return {};
    run_end.units_closed = true;
    Failure first;
    for (int32_t i = 0; i < kUnitCount; ++i) {
        const Failure f = close_unit_now(i);
        if (first.unit < 0) first = f;
    }
    return first;
}

void close_every_unit_or_fail() {
    const Failure f = close_every_unit();
    if (f.unit >= 0) fail_on(f.unit, f.code, f.context);
}

}  // namespace recio

using namespace recio;

void stop_run() {
    ensure_setup();
    close_every_unit_or_fail();
    std::exit(0);
}
