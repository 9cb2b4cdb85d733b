// What an interrupted or failed run undoes before it ends.
//
// The data-preparation programs catch the interrupt, termination, hang-up and
// quit signals (each one not ignored when the program started). On such a
// signal the run:
//   - removes the file it is writing (its temporary name);
//   - removes a file or directory it created at a prompt and has not
//     finished yet;
//   - writes the note line, when one is set, to the console and to its file;
//   - restores the terminal settings that the key wait changed;
// and then ends by that same signal. Files already finished stay.
//
// Everything here that a signal handler reads is set with the signals held
// back, so that a signal never finds it half changed.
#pragma once

#include <signal.h>

#include <string>
#include <string_view>

struct termios;

// Installs the handler; safe to call more than once.
void catch_interrupts();

// Holds the caught signals back while it lives: a signal that comes then is
// handled when it ends. Creating a file and setting it to be undone, or
// putting it in place and forgetting it, are each done while one is alive,
// so that no signal falls between the two steps.
struct InterruptsHeld {
    sigset_t before;
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

// What an interrupt undoes. Each is set and forgotten while InterruptsHeld
// lives; setting one again replaces it.
enum class Unfinished {
    partial_file,       // removed: the temporary file being written
    created_file,       // removed: a file created at a prompt, not yet written
    created_directory,  // removed when empty: a directory created at a prompt
};
void undo_on_interrupt(Unfinished what, const std::string& path);
void forget_on_interrupt(Unfinished what);

// On an interrupt, line + CR LF is written to the console and then to the
// file fd. -1 forgets it.
void note_on_interrupt(int fd, std::string_view line);

// Nothing more to undo: the run has finished its files.
void forget_all_on_interrupt();

// Removes the partial file and what the run created and has not finished,
// as an interrupt would (without the note line): every run that fails comes
// here before it ends, so that it leaves what was there before it, and the
// files it finished.
void undo_unfinished();

// The terminal settings to restore on an interrupt while the key wait has
// changed them; null when nothing is to be restored.
void restore_terminal_on_interrupt(const termios* saved);
