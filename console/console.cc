#include "console.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>

#include "interrupts.h"
#include "std_streams.h"
#include "write_all.h"

namespace {

// A console that cannot be written to is not a reason to stop: its lines are lost.
void write_all(int fd, const char* p, size_t n) { sys::write_all(fd, p, n); }

// Reads up to n bytes of console input; 0 at end of input, on an error, or
// when a terminal read timed out.
size_t read_some(char* buffer, size_t n) {
    for (;;) {
        ssize_t k = read(0, buffer, n);
        if (k > 0) return static_cast<size_t>(k);
        if (k < 0 && errno == EINTR) continue;
        return 0;
    }
}

// Reads one byte of console input; false at end of input or on an error.
bool read_byte(char& ch) { return read_some(&ch, 1) == 1; }

void out_of_memory_handler() { fail_out_of_memory(); }

// Terminal state saved while waiting for the key, restored by the interrupt
// handler if the wait is interrupted.
termios saved_terminal;

// Whether standard output is a terminal, asked once.
bool console_is_terminal() {
    static const bool terminal = isatty(1) == 1;
    return terminal;
}

}  // namespace

std::string caret_notation(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (char ch : text) {
        const unsigned char byte = static_cast<unsigned char>(ch);
        if ((byte < 32 && ch != '\t') || byte == 127) {
            shown.push_back('^');
            shown.push_back(byte == 127 ? '?' : static_cast<char>(byte + 64));
        } else {
            shown.push_back(ch);
        }
    }
    return shown;
}

void start_console() {
    sys::guard_standard_streams();
    std::set_new_handler(out_of_memory_handler);
}

namespace {

// Before main, and before the static initializers of the rest of the program
// (the highest priority a program may take): a signal in the first moments
// of a run already finds its handler, and a closed console already its guard.
[[gnu::constructor(101)]] void start_early() {
    start_console();
    catch_interrupts();
}

}  // namespace

void print_line(std::string_view text) {
    // On a terminal, a control character inside a cell or a typed name must
    // not act on the terminal: it is shown instead.
    std::string line = console_is_terminal() ? caret_notation(text) : std::string(text);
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
    termios raw;
    if (isatty(0) && tcgetattr(0, &saved_terminal) == 0) {
        catch_interrupts();
        restore_terminal_on_interrupt(&saved_terminal);
        raw = saved_terminal;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);  // ISIG stays: Ctrl-C still interrupts
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(0, TCSANOW, &raw);
        char key[64];
        if (read_some(key, sizeof key) > 0) {
            // A key may send several bytes (an arrow key sends an escape
            // sequence): all that arrives with the first byte, or within a
            // tenth of a second of the last one, belongs to it, and none of it
            // is left for the shell.
            raw.c_cc[VMIN] = 0;
            raw.c_cc[VTIME] = 1;
            tcsetattr(0, TCSANOW, &raw);
            while (read_some(key, sizeof key) > 0) {
            }
        }
        tcsetattr(0, TCSANOW, &saved_terminal);
        restore_terminal_on_interrupt(nullptr);
        return;
    }
    char ch;
    read_byte(ch);
}

void print_out_of_memory() {
    // Written without building a string: no memory may be left for one.
    static const char message[] = "Not enough memory to continue\r\n";
    write_all(1, message, sizeof message - 1);
}

void fail_out_of_memory() {
    undo_unfinished();
    print_out_of_memory();
    std::_Exit(1);
}
