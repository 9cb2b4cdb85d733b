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
    bool regular = true; // false: a device or a pipe, which takes the bytes in order
    // A file that cannot be replaced by renaming: it is open here, and the
    // complete temporary file is copied over it (-1: none).
    int copy_over = -1;
};

// Starts a new file at path, in a directory of the run's own where nothing
// else has that name. False (nothing made) when the temporary file cannot be
// created.
bool start_new_output(OutputFile& out, const std::string& path);

// Starts the output opened (and not truncated) at a prompt as `opened` under
// `name`; takes over its descriptor. The file keeps its content until the
// complete output takes its place; its permissions are kept, and a symbolic
// link keeps pointing to it.
//
// A regular file that cannot be replaced by renaming without changing more
// than its content (it has other hard links or another owner, or no file can
// be made beside it) is still made whole first, in a temporary file beside it
// or else in the temporary directory (TMPDIR, or /tmp), and copied over it in
// order once complete (finish_output). A device or a pipe takes the bytes as
// they come. False when no temporary file can be made anywhere: the file is
// left as it is.
bool start_output(OutputFile& out, const std::string& name, FileHandle& opened);

// Closes the complete file and puts it in place. False when that failed: the
// temporary file is then removed and the final name keeps what it held
// before, except where the system fails a write while the complete output is
// copied over a file (after setting the room for it aside): the file is then
// cut after the part copied, a beginning of the output.
bool finish_output(OutputFile& out);

// Gives the output up (a write failed): the temporary file is removed and
// the descriptors are closed; a file keeps what it held before.
void abandon_output(OutputFile& out);
