// Opening the files and directories a user names, asking again until one works.
#pragma once

#include <string>
#include <string_view>

enum class OpenMode { read = 1, write = 2, make_directory = 3 };

// An open file: a descriptor, -1 when closed.
struct FileHandle {
    int fd = -1;
    bool created = false;  // write: the file did not exist before
};

void close_file(FileHandle& handle);

// The first item of a typed line: leading blanks and tabs skipped; either the
// text between a double quote and the next one, or everything up to the
// first comma; at most 4096 characters.
std::string first_item(std::string_view line);

// Opens the named file (read: an existing file; write: created if it does
// not exist, and never truncated) or creates the named directory. An empty
// name is asked for with the prompt; a name that fails gives "Failed to open
// file: " + name (and, for a directory that exists already, the line
// "Directory already exists: " + name) and is asked for again. Returns with
// name holding the name that worked. A file or directory created here is
// removed again if the run is interrupted before it is finished
// (interrupts.h).
//
// When keep_intact is given (write only), a name that designates that open
// file, by whatever path or link, is refused with a console line and asked
// for again, and the file is left untouched.
//
// When console input ends while a name is being asked for, prints one
// console line saying so and returns false: no name can come any more.
[[nodiscard]] bool open_or_prompt(std::string& name, FileHandle& handle, OpenMode mode, std::string_view prompt,
                    const FileHandle* keep_intact = nullptr);
