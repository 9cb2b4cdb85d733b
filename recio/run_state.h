// The state the stages of the record layer share, in one place. Plain data,
// zero at load time, so that it is usable before any constructor runs and
// from the signal handlers.
//
// Who may touch what:
// - unit_table: the statements, through their stages, and the run's end. The
//   signal handlers (signals.cc) write out the console units' gathered lines
//   and close every unit, so a unit must never be found half changed: a file
//   unit's buffer is written out and a file unit closed only with those
//   signals held (HoldSignals, signals.h), and a unit's out_len only ever
//   grows by whole lines or drops to zero as its lines are handed to the
//   system, so that a handler writes out [out_buf, out_buf + out_len) whatever
//   it interrupts. A line being built past out_len (line_buffer.h) is not
//   the handlers' to see. Console units are written with the signals free: a
//   console write may block, and must stay interruptible.
// - statement_state: the statements; read by the fatal report, which a
//   handler reaches when a unit fails to close (it then sets current_unit).
// - run_end: the run's end and the fatal report, from a handler too; each
//   flag is set once per process.
// - same_file: set by the opening of an output just before its report.
// What only one stage uses (the names of the units, the files of the run,
// the declared outputs) stays in that stage's file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace recio {

constexpr int kUnitCount = 100;
constexpr std::size_t kInBufSize = 1 << 16;   // bytes read from a file at a time
constexpr std::size_t kOutBufSize = 1 << 16;  // lines gathered before a file write

struct Unit {
    bool connected;
    int fd;
    char* name;           // null for the standard streams
    bool can_read, can_write;
    bool last_was_write;
    bool at_end;
    bool seekable;        // a regular file, which is cut on close after writing
    bool output;          // opened as an output: emptied at its open
    // Input: in_buf[0] keeps the byte before in_buf[1] so that one character
    // can always be pushed back; the data of the last read is [in_pos, in_end).
    char* in_buf;
    char* in_pos;
    char* in_end;
    bool in_eof;  // the file gave no more bytes
    // Output: complete lines with their line ends, not yet written.
    char* out_buf;
    std::size_t out_len;
};

// What the fatal report shows about the latest statement.
struct StatementState {
    int current_unit;        // -1: none yet
    int format_kind;         // 0 none, 1 list io, 2 a format text
    char* format_text;       // copy of the latest format text
    std::size_t format_len, format_cap;
    bool reading, sequential, formatted, external;
};

extern Unit unit_table[kUnitCount];
extern StatementState statement_state;

// The table and the handlers are in place (ensure_setup, run_end.cc).
extern bool setup_done;

struct RunEnd {
    bool units_closed;       // the closing of every unit has run
    bool fatal_in_progress;  // a fatal report has begun
};
extern RunEnd run_end;

// The other file named by the report of an output that is the same file as
// the run's input or as another of its outputs.
struct SameFile {
    const char* other;
    bool other_is_input;
};
extern SameFile same_file;

}  // namespace recio
