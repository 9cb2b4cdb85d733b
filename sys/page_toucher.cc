#include "page_toucher.h"

#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace sys {

namespace {

constexpr std::size_t kStack = std::size_t{64} << 10;

void* touch_pages(void* arg) {
    const PageToucher& f = *static_cast<const PageToucher*>(arg);
    const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    // A byte of every page the range meets: its first, then each next page's start.
    for (uintptr_t p = reinterpret_cast<uintptr_t>(f.begin), end = reinterpret_cast<uintptr_t>(f.end); p < end;
         p = (p / page + 1) * page) {
        *reinterpret_cast<volatile char*>(p) = 0;
    }
    return nullptr;
}

}  // namespace

void start_touching_pages(PageToucher& f, void* begin, void* end) {
    f.begin = static_cast<char*>(begin);
    f.end = static_cast<char*>(end);
    if (f.begin >= f.end) return;
    // The helper takes no signal: they stay with the thread that handles them.
    sigset_t all, before;
    sigfillset(&all);
    // A small stack: the helper needs next to none, and a run near its
    // address-space limit should not lose 8 MB of it to a thread.
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return;
    pthread_attr_setstacksize(&attr, kStack);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    f.started = pthread_create(&f.thread, &attr, touch_pages, &f) == 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    pthread_attr_destroy(&attr);
}

void finish_touching_pages(PageToucher& f) {
    if (f.started) pthread_join(f.thread, nullptr);
    f.started = false;
}

}  // namespace sys
