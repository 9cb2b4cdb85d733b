// The standard streams of a console program, made safe to use.
#pragma once

namespace sys {

// Points every closed standard descriptor (0, 1, 2) at /dev/null, so that no
// file the program opens later can take its number and receive console
// output; and ignores SIGPIPE and SIGXFSZ, so that a console that has gone
// (a closed pipe) or a file that reaches the size limit of the process makes
// the write fail (EPIPE, EFBIG) like a full disk, instead of killing the
// program with its files half made. Safe to call more than once.
void guard_standard_streams();

}  // namespace sys
