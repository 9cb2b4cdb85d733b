#include "interrupts.h"

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "io.h"
#include "write_all.h"

namespace {

const int caught_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Texts the handler may read: set and replaced only while the signals are
// held back, each an owned copy ending in a NUL byte.
std::atomic<char*> unfinished[3];
std::atomic<int> note_fd{-1};
std::atomic<char*> note_text{nullptr};
std::atomic<const termios*> saved_terminal{nullptr};

char* copy_of(std::string_view text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy == nullptr) return nullptr;  // the slot stays empty: nothing to undo can be lost worse
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

void replace(std::atomic<char*>& slot, char* text) { std::free(slot.exchange(text)); }

// Removes what the run made and has not finished. Only calls that are safe
// in a signal handler.
void undo_files() {
    if (const char* path = unfinished[static_cast<int>(Unfinished::partial_file)].load()) unlink(path);
    if (const char* path = unfinished[static_cast<int>(Unfinished::created_file)].load()) unlink(path);
    if (const char* path = unfinished[static_cast<int>(Unfinished::created_directory)].load()) rmdir(path);
}

// Only calls that are safe in a signal handler.
void on_interrupt(int sig) {
    undo_files();
    if (const char* line = note_text.load(); line != nullptr && note_fd.load() >= 0) {
        sys::write_all(1, line, std::strlen(line));
        sys::write_all(note_fd.load(), line, std::strlen(line));
    }
    if (const termios* saved = saved_terminal.load()) tcsetattr(0, TCSANOW, saved);
    // Whatever signal comes next finds nothing left to undo.
    for (auto& slot : unfinished) slot.store(nullptr);
    note_fd.store(-1);
    saved_terminal.store(nullptr);

    struct sigaction default_action = {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(sig, &default_action, nullptr);
    raise(sig);  // delivered with its default action once this handler returns
}

sigset_t caught_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : caught_signals) sigaddset(&set, sig);
    return set;
}

}  // namespace

void catch_interrupts() {
    struct sigaction action = {};
    action.sa_handler = on_interrupt;
    action.sa_mask = caught_set();  // one handler at a time
    for (int sig : caught_signals) {
        struct sigaction now;
        if (sigaction(sig, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;  // ignored stays ignored
        sigaction(sig, &action, nullptr);
    }
}

InterruptsHeld::InterruptsHeld() {
    const sigset_t set = caught_set();
    sigprocmask(SIG_BLOCK, &set, &before);
}

InterruptsHeld::~InterruptsHeld() { sigprocmask(SIG_SETMASK, &before, nullptr); }

void undo_on_interrupt(Unfinished what, const std::string& path) {
    replace(unfinished[static_cast<int>(what)], copy_of(path));
}

void forget_on_interrupt(Unfinished what) { replace(unfinished[static_cast<int>(what)], nullptr); }

void note_on_interrupt(int fd, std::string_view line) {
    note_fd.store(-1);
    if (fd >= 0) {
        std::string text(line);
        text += "\r\n";
        replace(note_text, copy_of(text));
    } else {
        replace(note_text, nullptr);
    }
    note_fd.store(fd);
}

void forget_all_on_interrupt() {
    InterruptsHeld held;
    for (auto& slot : unfinished) replace(slot, nullptr);
    note_on_interrupt(-1, {});
}

void undo_unfinished() {
    InterruptsHeld held;
    undo_files();
    for (auto& slot : unfinished) replace(slot, nullptr);
}

void restore_terminal_on_interrupt(const termios* saved) { saved_terminal.store(saved); }
