#include <gtest/gtest.h>

#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "console.h"

namespace {

// A child process waiting for a key on a terminal of its own.
struct KeyWaiter {
    int master = -1;
    pid_t pid = -1;

    KeyWaiter() {
        pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0) {
            wait_for_key();
            _exit(0);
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
