// Units, files and the end of a run: the numbered units the analysis programs
// read and write through, and the ways a run ends.
//
// Units 0 (standard error), 5 (standard input) and 6 (standard output) are
// connected when the program starts; the layer sets itself up (unit table,
// signal handlers, closing of every unit at exit) before main runs, so a
// program needs no set-up call of its own.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Connects a named file to the unit: read-write without truncation, else
// read-only, else created (or opened) for writing only; an existing file is
// never cut here. On failure the fatal report ("open").
void open_unit(int32_t unit, std::string_view file_name);
// Connects a file the program writes: the same open attempts, but the file
// must be writable (else the fatal report, "open", with the system's error),
// and it is emptied, so that after any end of the run it holds only what this
// run wrote.
void open_output_unit(int32_t unit, std::string_view file_name);
// Connects an existing file for reading only: never created, never written.
// On failure the fatal report ("open").
void open_input_unit(int32_t unit, std::string_view file_name);
// The offset in the unit's file of the first byte its reader has not taken
// (-1 for a unit not connected to a seekable file).
int64_t unit_read_offset(int32_t unit);
// The outputs a program will open, with their units, given before the first
// one is opened: before any is emptied, those that exist are compared with
// the files the run reads and with each other. Whether declared or not, an
// output is compared when it is opened with every file the run has read or
// written; an output that is one of them (the same file through a link or
// another name) ends the run through the fatal report ("open: same file as
// the input <name>", or "... the output <name>") before it is emptied. The
// outputs must stay in place until the run ends.
struct DeclaredOutput {
    int32_t unit;
    const char* name;
};
void declare_outputs(std::span<const DeclaredOutput> outputs);
// Disconnects the unit; a written, seekable file is cut at its position. A
// failed write, cut or close of a written file ends the run with the report.
void close_unit(int32_t unit);
// Ends the unit's file at its current position now, as a written file is cut
// on close: a file opened and ended before any write is left empty.
void end_file(int32_t unit);
// The normal end: every unit closed in ascending order, exit status 0.
[[noreturn]] void stop_run();
// The fatal I/O report on standard error, every unit closed, then abort.
[[noreturn]] void io_fatal(int32_t code, std::string_view context);

// For a program that reads an input only to examine it (sorvcheck): when a
// hook is set, io_fatal calls it first, and the hook does not return (it
// throws). Nothing is written and no unit is closed then. Unset (null) in
// every other program.
using FatalHook = void (*)(int32_t code, std::string_view context);
void set_fatal_hook(FatalHook hook);
// The first line of the fatal report for the code and context ("list in: end
// of file"), without its line end, in out (cut to cap - 1 bytes, always
// ended by a NUL); returns its length.
std::size_t fatal_message_line(int32_t code, std::string_view context, char* out, std::size_t cap);
