// Writing a whole buffer to a file descriptor.
#pragma once

#include <cstddef>

namespace sys {

// Writes all n bytes, going on after partial writes and interruptions.
// Returns 0, or the error number of the write that failed (the caller says
// what a failure means: a lost console line, a failed file, a fatal report).
// Uses nothing but write, so it may be called from a signal handler.
int write_all(int fd, const char* p, std::size_t n);

}  // namespace sys
