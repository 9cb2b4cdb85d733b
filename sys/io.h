// The system calls through which the programs touch their files, in one
// place, so that tests can make any one of them fail.
//
// Each wrapper behaves exactly as the system call it names. In the test
// builds of the programs (build/fault-bin, linked with fault_injection.cc) the
// environment variable SORV_FAULT can make one call fail instead: "write:3:ENOSPC"
// fails the third write of the process with ENOSPC, without calling the
// system. The kinds are open, read, write, truncate, close, rename, mkdir
// and reserve (the calls below of those names, with "_file", "_dir" or
// "_file_space"), and alloc: every allocation of memory, through the
// layer's allocators (memory.h) or the language's `new`, from the start of
// main on; the error is a name such as ENOSPC, EIO, EACCES or ENOMEM; "write:3:ENOSPC:FILE" also creates FILE when the fault
// fires, holding the name of the file the failed call was about. "open:1-2:EACCES"
// fails the first and the second open. The programs in build/bin have no
// such seam.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace sys {

enum class Call { open, read, write, truncate, close, rename, mkdir, reserve, alloc };

// The error number to fail this call with, or 0 to make it. Always 0 outside
// the test builds. Safe in a signal handler. `fd` or `path` says which file
// the call is about (-1 and null for none).
int injected_fault(Call call, int fd = -1, const char* path = nullptr);

int open_file(const char* path, int flags, mode_t mode = 0);
ssize_t read_file(int fd, void* buffer, std::size_t n);
ssize_t write_file(int fd, const void* buffer, std::size_t n);
int truncate_file(int fd, off_t length);
int close_file(int fd);
int rename_file(const char* from, const char* to);
int make_dir(const char* path, mode_t mode);
// Makes sure the file can grow to `length` bytes without running out of
// room: the space is set aside (the file's size and content stay as they
// are), and a length beyond the process's file-size limit is refused.
// Returns 0, or the error number (ENOSPC, EDQUOT, EFBIG, ...). Where the
// file system cannot set space aside, nothing is reserved and 0 returned.
int reserve_file_space(int fd, uint64_t length);

// Which file a descriptor or a name designates: the same for every name and
// every link of one file (its device and its number there). Not `known`
// when the system cannot say, as for a name that does not exist.
struct FileId {
    uint64_t device = 0;
    uint64_t number = 0;
    bool known = false;
};
FileId file_id(int fd);
// Symbolic links are followed, as an open of the name follows them.
FileId file_id(const char* path);
inline bool same_file(const FileId& a, const FileId& b) {
    return a.known && b.known && a.device == b.device && a.number == b.number;
}

// True when the name designates a FIFO (links followed).
bool is_fifo(const char* path);

// The absolute name of the file a name designates once its symbolic links
// are followed, also when that file does not exist yet (a link to a missing
// file gives the missing file's name): two names that give the same one
// designate one file once it is created. Empty when it cannot be told.
std::string final_path(const char* path);

}  // namespace sys
