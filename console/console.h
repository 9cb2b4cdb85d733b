// Console dialogue of the data-preparation programs: lines ending CR LF,
// prompts with no line end, typed lines, and the final key press.
//
// Everything goes straight to the file descriptors (no stdio buffering), so a
// prompt is always on screen before the program waits for the answer, and
// typed lines and the key press read the same, unbuffered input.
#pragma once

#include <string>
#include <string_view>

// Makes sure descriptors 0, 1 and 2 are open (a closed one is pointed at
// /dev/null, so no file the program opens can take its place), turns memory
// exhaustion into a console line and exit status 1, and keeps a vanished
// console or the file-size limit from killing the program by a signal. Done,
// together with catching the interrupts (interrupts.h), before anything else
// of a program that links the console runs; safe to call again.
void start_console();

// Text followed by CR LF. When standard output is a terminal, control
// characters in the text are shown in caret notation (caret_notation);
// otherwise the bytes go out as they are.
void print_line(std::string_view text);
// The text with each byte below 32 other than tab shown as "^" and the
// character 64 places on ("^[" for escape), and 127 as "^?".
std::string caret_notation(std::string_view text);
// Text with no line end (a prompt).
void print_prompt(std::string_view text);

// Reads one typed line without its line end (LF, or CR LF). Returns false
// when the input has ended and nothing more could be read.
bool read_typed_line(std::string& line);

// Waits for one key press. On a terminal the key is read in raw mode, with
// every byte it sends (all that arrives with its first byte or within a
// tenth of a second of the last one), and the terminal settings are restored
// afterwards, also when a signal ends the wait (interrupts.h). Otherwise one
// byte is read; the end of input (or a closed input) counts as the key.
void wait_for_key();

// Prints "Not enough memory to continue", building no string on the way.
void print_out_of_memory();
// Removes what the run made and has not finished (interrupts.h), prints
// that line and ends the program with status 1.
[[noreturn]] void fail_out_of_memory();
