#include <gtest/gtest.h>

#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "console.h"

namespace {

// Set by a static initializer of this file, which is linked ahead of the
// console library and so runs before its initializers of ordinary priority.
const bool caught_before_other_initializers = [] {
    bool all = true;
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction now;
        all = all && sigaction(sig, nullptr, &now) == 0 && now.sa_handler != SIG_DFL;
    }
    struct sigaction size_limit;
    return all && sigaction(SIGXFSZ, nullptr, &size_limit) == 0 && size_limit.sa_handler == SIG_IGN;
}();

// A program with a console catches the interrupts (and no longer dies of the
// file-size limit) before any other initializer of the program runs.
TEST(ConsoleStart, ComesBeforeEveryOtherInitializer) { EXPECT_TRUE(caught_before_other_initializers); }

TEST(CaretNotation, ControlCharactersShownTabAndOtherBytesKept) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"plain text", "plain text"},
        {"\x1b]0;owned\x07\x1b[2J", "^[]0;owned^G^[[2J"},
        {std::string("a\0b", 3), "a^@b"},
        {"tab\tstays", "tab\tstays"},
        {"cr\rlf\n", "cr^Mlf^J"},
        {"\x1f\x7f", "^_^?"},
        {" ~\x80\xff\xc3\xa9", " ~\x80\xff\xc3\xa9"},  // printable and 8-bit bytes as they are
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(caret_notation(c.text), c.shown) << testing::PrintToString(c.text);
}

// A child process waiting for a key on a terminal of its own. After the wait
// it ends with the number of bytes of input still waiting to be read.
struct KeyWaiter {
    int master = -1;
    pid_t pid = -1;

    KeyWaiter() {
        pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0) {
            wait_for_key();
            // Looked at without waiting, then the settings left as the wait
            // left them.
            termios after{};
            tcgetattr(0, &after);
            termios peek = after;
            peek.c_lflag &= ~static_cast<tcflag_t>(ICANON);
            peek.c_cc[VMIN] = 0;
            peek.c_cc[VTIME] = 0;
            tcsetattr(0, TCSANOW, &peek);
            char rest[64];
            const ssize_t left = read(0, rest, sizeof rest);
            tcsetattr(0, TCSANOW, &after);
            _exit(left > 0 ? static_cast<int>(left) : 0);
        }
    }
    ~KeyWaiter() {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (master >= 0) close(master);
    }
    tcflag_t local_modes() const {
        termios t{};
        tcgetattr(master, &t);
        return t.c_lflag;
    }
    // True once the terminal is in raw mode (no line editing, no echo).
    bool becomes_raw() const {
        for (int i = 0; i < 500; ++i) {
            if ((local_modes() & (ICANON | ECHO)) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    int wait_status() {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }
};

TEST(WaitForKey, OneKeyOnARawTerminalThenRestored) {
    KeyWaiter child;
    ASSERT_GE(child.pid, 0);
    ASSERT_TRUE(child.becomes_raw());
    ASSERT_EQ(write(child.master, "x", 1), 1);  // a single key, no Enter
    int status = child.wait_status();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(child.local_modes() & (ICANON | ECHO), tcflag_t{ICANON | ECHO});
}

// A key that sends several bytes is taken whole, also when its bytes come in
// two pieces; nothing is left behind for whatever reads the terminal next.
TEST(WaitForKey, TakesEveryByteOfTheKey) {
    const struct {
        const char* first;
        const char* rest;  // sent a little later
    } keys[] = {
        {"\x1b[A", ""},      // an arrow key
        {"\x1b", "[1;5C"},  // an escape sequence in two pieces
        {"\xc3\xa9", ""},    // a letter of two bytes
        {"\x1bOP", ""},      // a function key
    };
    for (const auto& key : keys) {
        SCOPED_TRACE(testing::PrintToString(std::string(key.first) + key.rest));
        KeyWaiter child;
        ASSERT_GE(child.pid, 0);
        ASSERT_TRUE(child.becomes_raw());
        const size_t first = std::strlen(key.first), rest = std::strlen(key.rest);
        ASSERT_EQ(write(child.master, key.first, first), static_cast<ssize_t>(first));
        if (rest > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ASSERT_EQ(write(child.master, key.rest, rest), static_cast<ssize_t>(rest));
        }
        int status = child.wait_status();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "bytes of the key left unread";
        EXPECT_EQ(child.local_modes() & (ICANON | ECHO), tcflag_t{ICANON | ECHO});
    }
}

TEST(WaitForKey, InterruptRestoresTheTerminalAndEndsBySignal) {
    KeyWaiter child;
    ASSERT_GE(child.pid, 0);
    ASSERT_TRUE(child.becomes_raw());
    ASSERT_EQ(write(child.master, "\x03", 1), 1);  // Ctrl-C
    int status = child.wait_status();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_EQ(child.local_modes() & (ICANON | ECHO), tcflag_t{ICANON | ECHO});
}

}  // namespace
