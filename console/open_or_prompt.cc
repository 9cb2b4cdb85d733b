#include "open_or_prompt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "console.h"
#include "interrupts.h"
#include "io.h"

namespace {

constexpr size_t max_item_length = 4096;

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

enum class Attempt { opened, failed, refused, directory_exists };

Attempt try_open(const std::string& name, FileHandle& handle, OpenMode mode, const FileHandle* keep_intact) {
    // A name holding a NUL byte cannot be passed to the system intact.
    if (name.find('\0') != std::string::npos) return Attempt::failed;
    switch (mode) {
        case OpenMode::read: {
            int fd = sys::open_file(name.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return Attempt::failed;
            struct stat st;
            if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {  // a directory is not a text file
                close(fd);
                return Attempt::failed;
            }
            handle.fd = fd;
            return Attempt::opened;
        }
        case OpenMode::write: {
            // Never truncated here: an existing file keeps its content until
            // the complete output takes its place (output_file.h), and a name
            // designating the file we must keep is refused untouched. A file
            // created here is removed again if the run is interrupted before
            // its output is in place.
            InterruptsHeld held;
            int fd = sys::open_file(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            const bool created = fd >= 0;
            if (!created && errno == EEXIST) fd = sys::open_file(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0) return Attempt::failed;
            struct stat st;
            struct stat kept;
            if (fstat(fd, &st) != 0) {
                close(fd);
                if (created) unlink(name.c_str());
                return Attempt::failed;
            }
            if (keep_intact && keep_intact->fd >= 0 && fstat(keep_intact->fd, &kept) == 0 && same_file(st, kept)) {
                close(fd);
                return Attempt::refused;
            }
            if (created) undo_on_interrupt(Unfinished::created_file, name);
            handle.fd = fd;
            handle.created = created;
            return Attempt::opened;
        }
        case OpenMode::make_directory: {
            InterruptsHeld held;
            if (sys::make_dir(name.c_str(), 0777) != 0) {
                struct stat st;
                const bool exists = errno == EEXIST && stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
                return exists ? Attempt::directory_exists : Attempt::failed;
            }
            undo_on_interrupt(Unfinished::created_directory, name);
            return Attempt::opened;
        }
    }
    return Attempt::failed;
}

}  // namespace

void close_file(FileHandle& handle) {
    if (handle.fd >= 0) close(handle.fd);
    handle.fd = -1;
}

std::string first_item(std::string_view line) {
    size_t p = 0;
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
    size_t end;
    if (p < line.size() && line[p] == '"') {
        ++p;
        end = line.find('"', p);  // no closing quote: the item runs to the end of the line
    } else {
        end = line.find(',', p);
    }
    if (end == std::string_view::npos) end = line.size();
    std::string_view item = line.substr(p, end - p);
    return std::string(item.substr(0, max_item_length));
}

bool open_or_prompt(std::string& name, FileHandle& handle, OpenMode mode, std::string_view prompt,
                    const FileHandle* keep_intact) {
    start_console();  // no file may take the place of a closed console descriptor
    for (;;) {
        if (name.empty()) {
            print_prompt(prompt);
            std::string line;
            if (!read_typed_line(line)) {
                print_line("");  // end the prompt's line, so the message stands on its own
                print_line("Console input ended while a name was asked for");
                return false;
            }
            name = first_item(line);
        }
        switch (try_open(name, handle, mode, keep_intact)) {
            case Attempt::opened:
                return true;
            case Attempt::failed:
                print_line("Failed to open file: " + name);
                break;
            case Attempt::refused:
                print_line("Output file is the input file: " + name);
                break;
            case Attempt::directory_exists:
                // The output directory must be new: say why the name failed.
                print_line("Failed to open file: " + name);
                print_line("Directory already exists: " + name);
                break;
        }
        name.clear();
    }
}
