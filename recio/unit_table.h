// Inside the record layer: the byte-level operations the statements are
// built on, over the unit table and the statement state (run_state.h), and
// the stages' operations on units, each in a file of its own: opening and
// the statement starts (units.cc), the units' buffers (unit_buffers.cc), the
// run's start and end (run_end.cc), the fatal report (fatal_report.cc) and
// the signals (signals.cc).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "run_state.h"
#include "units.h"

namespace recio {

// Makes sure the table and the handlers are in place (idempotent).
void ensure_setup();

// Nothing read ahead, and the end of the file not yet met.
inline void empty_read_buffer(Unit& u) {
    u.in_pos = u.in_end = u.in_buf ? u.in_buf + 1 : nullptr;
    u.in_eof = false;
}

// Statement starts: the unit checks, the reading/writing switch of the file,
// and the statement words of the fatal report.
Unit& start_reading(int32_t unit);
Unit& start_writing_in_full(int32_t unit, std::string_view context);
inline Unit& start_writing(int32_t number, std::string_view context, bool list_directed) {
    StatementState& st = statement_state;
    st.reading = false;
    st.formatted = true;
    st.external = true;
    if (!list_directed) st.sequential = true;
    // The common case, a connected unit that is being written and holds
    // nothing read ahead, inline, so that a statement of one short line costs
    // little more than its text.
    if (setup_done && number >= 0 && number < kUnitCount) [[likely]] {
        Unit& u = unit_table[number];
        if (u.connected && u.can_write && u.in_pos == u.in_end) [[likely]] {
            empty_read_buffer(u);
            u.last_was_write = true;
            return u;
        }
    }
    return start_writing_in_full(number, context);
}

// Reading: fills the unit's input buffer again; returns the number of bytes
// now at [in_pos, in_end), 0 at the end of the file. The byte before the old
// in_end is kept at in_buf[0].
std::size_t refill(Unit& u);

// Writing: one complete line, followed by the unit's line end.
void emit_line(Unit& u, const char* text, std::size_t len);
// The same for a line of len bytes already built at u.out_buf + u.out_len,
// with room for its line end.
inline void end_line_in_place(Unit& u, std::size_t len) {
    char* p = u.out_buf + u.out_len + len;
    if (u.name != nullptr) *p++ = '\r';  // files end lines with CR LF, the console with LF
    *p++ = '\n';
    u.out_len = static_cast<std::size_t>(p - u.out_buf);
}
// Writes out the unit's gathered lines; a failure ends the run through the
// fatal report.
void flush_unit(Unit& u);
// End of a write statement: console units are written out at once.
inline void finish_writing(Unit& u) {
    if (u.name == nullptr && u.out_len > 0) flush_unit(u);
}

// --- The stages' operations on units -----------------------------------------

inline int unit_number(const Unit& u) { return static_cast<int>(&u - unit_table); }

// The unit of a statement, which must be connected (else the fatal report).
Unit& unit_for_statement(int32_t number, std::string_view context);
// Only a regular file has a position to be cut at: terminals, pipes and
// devices such as /dev/null are written but never cut.
bool can_be_cut(int fd);

// Writes the unit's gathered lines; returns 0 or the error number. A console
// that cannot be written (closed, or gone) loses them silently.
int write_out(Unit& u);
// Puts the file position back to the first byte not yet consumed by the
// reader and forgets the read-ahead, before the unit is written.
void drop_read_ahead(Unit& u);

// A failure met while a unit was being closed, kept until every other unit
// has been closed too (unit < 0: none).
struct Failure {
    int unit = -1;
    int32_t code = 0;
    const char* context = nullptr;
};
// Writes out, cuts and closes the unit; returns its first failure.
Failure close_unit_now(int32_t number);
// Closes every unit, once per process; returns the first failure.
Failure close_every_unit();
// The normal ends of a run: every unit closed, or the report of the first
// unit that failed to close.
void close_every_unit_or_fail();

// The report's code of an output that is the same file as another file of
// the run (same_file names it).
constexpr int32_t kSameFile = 128;
// Makes the unit whose operation failed the current one, so that the report
// names its file, and ends the run.
[[noreturn]] void fail_on(int unit, int32_t code, std::string_view context);
// Abnormal termination, by the abort signal restored to its default action.
[[noreturn]] void abort_now();

// Installs the handlers of the signals that end a run.
void install_signal_handlers();

}  // namespace recio
