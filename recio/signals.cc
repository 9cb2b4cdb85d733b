// The signals that end a run: each handler writes its line on standard
// error, after every console line gathered before it, closes every unit and
// ends the process (status 1, or an abnormal termination). The handlers are
// installed with the unit table (run_end.cc), before anything else of the
// program runs.
#include "signals.h"

#include <unistd.h>

#include <cstring>

#include "unit_table.h"
#include "write_all.h"

namespace recio {

namespace {

void say(const char* text) { sys::write_all(2, text, std::strlen(text)); }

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

}  // namespace

void install_signal_handlers() {
    install(SIGFPE, on_floating_exception);
    install(SIGABRT, on_abort);
    install_unless_ignored(SIGINT, on_interrupt);
    install_unless_ignored(SIGHUP, on_hangup);
    install(SIGTERM, on_terminate);
}

}  // namespace recio
