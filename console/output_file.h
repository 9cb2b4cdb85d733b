// Output files written whole: the bytes go to a temporary file beside the
// final one, which is renamed into place once complete. A run that ends part
// way, even by a kill that nothing can catch, so never leaves a file under
// its final name that holds only part of its output. While a file is being
// written an interrupt removes it (interrupts.h).
//
// The temporary name is hidden and random: "." + the final name + "." + six
// letters or digits, made only where no file of that name exists.
#pragma once

#include <string>

#include "open_or_prompt.h"

struct OutputFile {
    std::string target;  // the name the complete file takes
    std::string temp;    // the temporary name; empty when written in place
    int fd = -1;         // where the bytes go
    bool regular = true; // in place: a regular file, emptied when given up
};

// Starts a new file at path, in a directory of the run's own where nothing
// else has that name. False (nothing made) when the temporary file cannot be
// created.
bool start_new_output(OutputFile& out, const std::string& path);

// Starts the output opened (and not truncated) at a prompt as `opened` under
// `name`; takes over its descriptor. The file keeps its content until the
// output takes its place; its permissions are kept, and a symbolic link
// keeps pointing to it. It is written in place instead (emptied first) when
// it cannot be replaced by renaming without changing more than its content:
// when it is no regular file (a device, a pipe), has other hard links or
// another owner, or no temporary file can be made beside it. False when
// emptying it for that failed.
bool start_output(OutputFile& out, const std::string& name, FileHandle& opened);

// Closes the complete file and puts it in place. False when closing or
// renaming failed: the temporary file is then removed, and the final name
// keeps what it held before.
bool finish_output(OutputFile& out);

// Gives the output up (a write failed): the temporary file is removed, or a
// regular file written in place is emptied; the descriptor is closed.
void abandon_output(OutputFile& out);
