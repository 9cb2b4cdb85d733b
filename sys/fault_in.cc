#include "fault_in.h"

#include <signal.h>
#include <unistd.h>

#include <cstdint>

namespace sys {

namespace {

void* touch_pages(void* arg) {
    const FaultIn& f = *static_cast<const FaultIn*>(arg);
    const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    // A byte of every page the range meets: its first, then each next page's start.
    for (uintptr_t p = reinterpret_cast<uintptr_t>(f.begin), end = reinterpret_cast<uintptr_t>(f.end); p < end;
         p = (p / page + 1) * page) {
        *reinterpret_cast<volatile char*>(p) = 0;
    }
    return nullptr;
}

}  // namespace

void start_fault_in(FaultIn& f, void* begin, void* end) {
    f.begin = static_cast<char*>(begin);
    f.end = static_cast<char*>(end);
    if (f.begin >= f.end) return;
    // The helper takes no signal: they stay with the thread that handles them.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    f.started = pthread_create(&f.thread, nullptr, touch_pages, &f) == 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void finish_fault_in(FaultIn& f) {
    if (f.started) pthread_join(f.thread, nullptr);
    f.started = false;
}

}  // namespace sys
