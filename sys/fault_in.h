// Fresh memory made resident on a second thread while the caller goes on:
// the first touch of each page of a large new block costs the system a page
// clear (and, on a virtual machine, possibly the host's own work to back it),
// which otherwise falls on the caller when it first writes the block.
#pragma once

#include <pthread.h>

namespace sys {

struct FaultIn {
    char* begin = nullptr;
    char* end = nullptr;
    pthread_t thread{};
    bool started = false;
};

// Starts touching every page of [begin, end), which must hold zeros (as
// fresh memory does) and stay untouched by the caller until finish_fault_in
// returns: the helper writes a zero into each page. Only a hint: with no
// thread to be had, nothing happens.
void start_fault_in(FaultIn& f, void* begin, void* end);
// Waits for the helper, if any.
void finish_fault_in(FaultIn& f);

}  // namespace sys
