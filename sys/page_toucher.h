// A page toucher: fresh memory made resident on a second thread while the
// caller goes on. The first touch of each page of a large new block costs
// the system a page clear (and, on a virtual machine, possibly the host's
// own work to back it), which otherwise falls on the caller when it first
// writes the block.
#pragma once

#include <pthread.h>

namespace sys {

struct PageToucher {
    char* begin = nullptr;
    char* end = nullptr;
    pthread_t thread{};
    bool started = false;
};

// Starts touching every page of [begin, end), which must hold zeros (as
// fresh memory does) and stay untouched by the caller until
// finish_touching_pages returns: the helper writes a zero into each page.
// Only a hint: with no thread to be had, nothing happens.
void start_touching_pages(PageToucher& t, void* begin, void* end);
// Waits for the helper, if any.
void finish_touching_pages(PageToucher& t);

}  // namespace sys
