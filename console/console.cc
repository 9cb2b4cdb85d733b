#include "console.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <new>

#include "std_streams.h"
#include "write_all.h"

namespace {

// A console that cannot be written to is not a reason to stop: its lines are lost.
void write_all(int fd, const char* p, size_t n) { sys::write_all(fd, p, n); }

// Reads one byte of console input; false at end of input or on an error.
bool read_byte(char& ch) {
    for (;;) {
        ssize_t k = read(0, &ch, 1);
        if (k == 1) return true;
        if (k < 0 && errno == EINTR) continue;
        return false;
    }
}

void out_of_memory_handler() { fail_out_of_memory(); }

// Terminal state saved while waiting for the key, restored by the signal
// handler if the wait is interrupted.
termios saved_terminal;
const int restore_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void restore_terminal_and_die(int sig) {
    tcsetattr(0, TCSANOW, &saved_terminal);
    signal(sig, SIG_DFL);
    raise(sig);  // delivered with its default action once this handler returns
}

}  // namespace

void start_console() {
    sys::guard_standard_streams();
    std::set_new_handler(out_of_memory_handler);
}

void print_line(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 2);
    line.append(text);
    line.append("\r\n");
    write_all(1, line.data(), line.size());
}

void print_prompt(std::string_view text) { write_all(1, text.data(), text.size()); }

bool read_typed_line(std::string& line) {
    line.clear();
    char ch;
    bool got_any = false;
    while (read_byte(ch)) {
        got_any = true;
        if (ch == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        line.push_back(ch);
    }
    return got_any;  // a last line without a line end still counts
}

void wait_for_key() {
    char ch;
    termios raw;
    if (isatty(0) && tcgetattr(0, &saved_terminal) == 0) {
        struct sigaction restore = {}, previous[std::size(restore_signals)];
        restore.sa_handler = restore_terminal_and_die;
        sigemptyset(&restore.sa_mask);
        for (size_t i = 0; i < std::size(restore_signals); ++i)
            sigaction(restore_signals[i], &restore, &previous[i]);
        raw = saved_terminal;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);  // ISIG stays: Ctrl-C still interrupts
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(0, TCSANOW, &raw);
        read_byte(ch);
        tcsetattr(0, TCSANOW, &saved_terminal);
        for (size_t i = 0; i < std::size(restore_signals); ++i)
            sigaction(restore_signals[i], &previous[i], nullptr);
        return;
    }
    read_byte(ch);
}

void print_out_of_memory() {
    // Written without building a string: no memory may be left for one.
    static const char message[] = "Not enough memory to continue\r\n";
    write_all(1, message, sizeof message - 1);
}

void fail_out_of_memory() {
    print_out_of_memory();
    std::_Exit(1);
}
