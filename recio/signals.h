// The signals of the record layer: the set of those that end a run, held
// back while a file unit's buffer is written out or a file unit closed.
#pragma once

#include <signal.h>

namespace recio {

// Blocks the interrupt, hang-up and termination signals for its lifetime:
// their handlers write out and close every unit, and must not find one half
// changed (run_state.h).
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

}  // namespace recio
