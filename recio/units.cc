// The units: connecting a file to a unit (and refusing an output that is a
// file the run already reads or writes), disconnecting it, and the checks at
// the start of every statement. Every file call goes through the system
// layer (sys/io.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "io.h"
#include "memory.h"
#include "unit_table.h"
#include "units.h"

namespace recio {

bool can_be_cut(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

Unit& unit_for_statement(int32_t number, std::string_view context) {
    ensure_setup();
    if (number < 0 || number >= kUnitCount) io_fatal(101, context);
    Unit& u = unit_table[number];
    if (!u.connected) io_fatal(114, context);
    return u;
}

// --- Statement starts -----------------------------------------------------------

Unit& start_reading(int32_t number) {
    StatementState& st = statement_state;
    st.reading = true;
    st.formatted = true;
    st.external = true;
    Unit& u = unit_for_statement(number, "read start");
    if (u.at_end) io_fatal(-1, "read start");
    st.format_kind = 1;  // after the checks: a failing start shows the format before
    if (u.out_len > 0) flush_unit(u);
    u.last_was_write = false;
    return u;
}

namespace {

// A unit opened for reading only is reopened for reading and writing at the
// same position, which fails for a file that may not be written. Apart, so
// that the statement's common path stays short.
[[gnu::noinline]] void reopen_for_writing(Unit& u, int32_t number, std::string_view context) {
    if (u.name == nullptr) io_fatal(127, context);
    const off_t pos = ::lseek(u.fd, 0, SEEK_CUR) - static_cast<off_t>(u.in_end - u.in_pos);
    const int fd = sys::open_file(u.name, O_RDWR | O_CLOEXEC);
    if (fd < 0) fail_on(number, 127, context);
    if (pos > 0) ::lseek(fd, pos, SEEK_SET);
    sys::close_file(u.fd);  // read only: nothing of it can be lost
    u.fd = fd;
    u.can_read = u.can_write = true;
    empty_read_buffer(u);
}

}  // namespace

// The checks and resets of a write statement's start, in full.
[[gnu::noinline]] Unit& start_writing_in_full(int32_t number, std::string_view context) {
    Unit& u = unit_for_statement(number, context);
    if (!u.can_write) {
        reopen_for_writing(u, number, context);
    } else {
        drop_read_ahead(u);
    }
    u.last_was_write = true;
    return u;
}

}  // namespace recio

// --- Connecting and disconnecting files ------------------------------------------

using namespace recio;

namespace {

// Kept apart from Unit::name so that the slot can be reused: the name store of
// each unit, grown as needed.
char* name_store[kUnitCount];
std::size_t name_store_cap[kUnitCount];

// The file last connected to each unit, kept after the unit is closed (its
// name stays in name_store until the unit is connected again): an output
// must not be the run's input, nor another of its outputs, whether or not
// that file is still open.
struct RunFile {
    sys::FileId id;
    bool output;
};
RunFile run_files[kUnitCount];

// The outputs the program will write, when it has said so (declare_outputs):
// checked all together before the first one is emptied.
std::span<const DeclaredOutput> declared_outputs;
bool declared_outputs_checked;

// Ends the run through the report on the unit's output, which is the file
// `other` of the run: nothing of it is emptied or written. The unit, which
// need not be connected yet, shows the output's name in the report.
[[noreturn]] void refuse_same_file(int32_t number, const char* name, const char* other, bool other_is_input) {
    if (!unit_table[number].connected) unit_table[number].name = const_cast<char*>(name);
    same_file = SameFile{other, other_is_input};
    fail_on(number, kSameFile, "open");
}

// The unit's output `id` against every file the run has read or written
// under another unit.
void check_against_run_files(int32_t number, const char* name, const sys::FileId& id, int fd = -1) {
    for (int32_t i = 0; i < kUnitCount; ++i) {
        if (i != number && sys::same_file(id, run_files[i].id)) {
            if (fd >= 0) sys::close_file(fd);  // opened, and left untouched
            refuse_same_file(number, name, name_store[i], !run_files[i].output);
        }
    }
}

// Before the first output is emptied: every declared output that exists
// already is compared with the files of the run, and every one with the
// declared outputs before it, by the file it is (another name or a hard
// link) or by the name it leads to (a symbolic link to an output not made
// yet), so that one designating another ends the run before any of them has
// lost its content or taken another's.
void check_declared_outputs() {
    if (declared_outputs_checked) return;
    declared_outputs_checked = true;
    for (std::size_t i = 0; i < declared_outputs.size(); ++i) {
        const DeclaredOutput& out = declared_outputs[i];
        const sys::FileId id = sys::file_id(out.name);
        if (id.known) check_against_run_files(out.unit, out.name, id);
        const std::string path = sys::final_path(out.name);
        for (std::size_t j = 0; j < i; ++j) {
            const char* other = declared_outputs[j].name;
            if (sys::same_file(id, sys::file_id(other)) || (!path.empty() && path == sys::final_path(other)))
                refuse_same_file(out.unit, out.name, other, false);
        }
    }
}

// Connects the file to the unit: read-write without truncation, else read
// only, else created (or opened) for writing only; an existing file is never
// cut here. An output must be writable, and is then emptied, so that it holds
// only what this run writes, whatever ends the run.
void connect_file(int32_t number, std::string_view file_name, bool output, bool read_only = false) {
    ensure_setup();
    statement_state.external = true;
    if (number < 0 || number >= kUnitCount) io_fatal(101, "open");
    Unit& u = unit_table[number];
    if (u.connected && u.name != nullptr && file_name == u.name) {
        statement_state.current_unit = number;
        return;
    }
    if (u.connected) {
        const Failure f = close_unit_now(number);
        if (f.unit >= 0) fail_on(f.unit, f.code, f.context);
    }

    // The name, kept in the unit's own store (grown as needed).
    const std::size_t need = file_name.size() + 1;
    if (name_store_cap[number] < need) {
        char* p = static_cast<char*>(sys::reallocate(name_store[number], need));
        if (!p) io_fatal(113, "malloc failure");
        name_store[number] = p;
        name_store_cap[number] = need;
    }
    std::memcpy(name_store[number], file_name.data(), file_name.size());
    name_store[number][file_name.size()] = '\0';
    const char* path = name_store[number];
    // From here the unit opened is the current one, and a failure names its
    // file (until then, as when memory runs out for the name, the report
    // names the unit before it).
    statement_state.current_unit = number;
    u.name = name_store[number];

    auto refuse = [&](int err) { io_fatal(err, "open"); };
    if (output) check_declared_outputs();
    u.can_read = u.can_write = u.last_was_write = false;
    run_files[number] = RunFile{};
    int fd;
    if (read_only) {
        fd = sys::open_file(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) refuse(errno);
        u.can_read = true;
    } else if (sys::is_fifo(path)) {
        // A FIFO is opened one way only. Open for reading and writing, an
        // input would count the program among its own writers and never
        // reach the end of its data; an output would fill up and wait for
        // ever once nobody reads it.
        fd = sys::open_file(path, (output ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
        if (fd < 0) refuse(errno);
        (output ? u.can_write : u.can_read) = true;
    } else if ((fd = sys::open_file(path, O_RDWR | O_CLOEXEC)) >= 0) {
        u.can_read = u.can_write = true;
    } else {
        const int write_refused = errno;
        fd = sys::open_file(path, O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            // An output that may not be written could not be emptied either.
            if (output) {
                sys::close_file(fd);
                refuse(write_refused);
            }
            u.can_read = true;
        } else {
            // No O_TRUNC: an existing file that may only be written (an
            // input that cannot be read) stays as it is.
            fd = sys::open_file(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0) refuse(errno);
            u.can_write = true;
        }
    }
    const sys::FileId id = sys::file_id(fd);
    if (output) check_against_run_files(number, path, id, fd);
    run_files[number] = RunFile{id, output};
    u.connected = true;
    u.fd = fd;
    u.name = name_store[number];
    u.at_end = false;
    u.seekable = can_be_cut(fd);
    u.output = output;
    empty_read_buffer(u);
    u.out_len = 0;
    if (output && u.seekable && sys::truncate_file(fd, 0) != 0) io_fatal(111, "endfile");
}

}  // namespace

void open_unit(int32_t number, std::string_view file_name) { connect_file(number, file_name, false); }

void open_output_unit(int32_t number, std::string_view file_name) { connect_file(number, file_name, true); }

void open_input_unit(int32_t number, std::string_view file_name) { connect_file(number, file_name, false, true); }

void declare_outputs(std::span<const DeclaredOutput> outputs) {
    declared_outputs = outputs;
    declared_outputs_checked = false;
}

void close_unit(int32_t number) {
    ensure_setup();
    const Failure f = close_unit_now(number);
    if (f.unit >= 0) fail_on(f.unit, f.code, f.context);
}

void end_file(int32_t number) {
    Unit& u = unit_for_statement(number, "endfile");
    if (u.name == nullptr) return;
    drop_read_ahead(u);
    if (u.out_len > 0) flush_unit(u);
    const off_t pos = ::lseek(u.fd, 0, SEEK_CUR);
    if (u.seekable && (pos < 0 || sys::truncate_file(u.fd, pos) != 0)) fail_on(number, 111, "endfile");
    u.last_was_write = true;
}
