// Text from a file or from the user that sorvflip and sorvsplit echo on the
// console cannot drive the terminal: on a terminal its control characters
// are shown in caret notation. When the console is no terminal its bytes go
// out unchanged, and the files always keep them.
#include <signal.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "run_program.h"

namespace {

using namespace std::chrono_literals;
using sorv_test::RunOptions;
using sorv_test::RunResult;
using sorv_test::Scratch;

// A cell that would set the terminal's title and clear its screen.
const std::string hostile = "\x1b]0;owned\x07\x1b[2J";
const std::string hostile_shown = "^[]0;owned^G^[[2J";

// A template whose only series has that cell in its first data row.
const std::string split_input = "T,19900101,19900102,1,1\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n,Title\r\n," + hostile +
                                "\r\n,1\r\n";

// The run on a terminal of its own, ended at the final key wait.
RunResult on_terminal(const std::string& program, const std::string& argument, const Scratch& dir) {
    RunOptions options;
    options.args = {argument};
    options.cwd = dir.dir;
    options.terminal = true;
    options.signals.numbers = {SIGHUP};
    options.signals.once_shown = "Finished, hit any key to exit";
    options.signals.once_key_by_key = true;
    options.timeout = 60s;
    return sorv_test::run_program(program, options);
}

TEST(TerminalEcho, ControlCharactersOfACellAreShownNotSent) {
    const std::string problem = "*** Non numeric value in column 2, row 11: ";
    Scratch terminal, plain;
    terminal.write("data.csv", split_input);
    plain.write("data.csv", split_input);

    const RunResult shown = on_terminal("sorvsplit", "data.csv", terminal);
    ASSERT_EQ(shown.signals_sent, 1) << shown.out;
    EXPECT_NE(shown.out.find(problem + hostile_shown + "\r"), std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(shown.out.find('\x07'), std::string::npos);

    const RunResult piped = sorv_test::run_program("sorvsplit", {"data.csv"}, plain.dir);
    EXPECT_EQ(piped.status, 0);
    EXPECT_NE(piped.out.find(problem + hostile + "\r\n"), std::string::npos) << piped.out;

    // The log keeps the bytes, whatever the console is.
    for (const Scratch* dir : {&terminal, &plain})
        EXPECT_NE(dir->read("data/sorvsplit.log").find(problem + hostile + "\r\n"), std::string::npos);
}

TEST(TerminalEcho, ControlCharactersOfANameAreShownNotSent) {
    const std::string name = "a\x1b[2Jb\x7f.csv";
    Scratch terminal, plain;
    terminal.write(name, "x,y\n");
    plain.write(name, "x,y\n");

    const RunResult shown = on_terminal("sorvflip", name, terminal);
    ASSERT_EQ(shown.signals_sent, 1) << shown.out;
    EXPECT_NE(shown.out.find("Flipping file a^[[2Jb^?.csv\r"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("  to a^[[2Jb^?-flipped.csv\r"), std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.find('\x1b'), std::string::npos);

    const RunResult piped = sorv_test::run_program("sorvflip", {name}, plain.dir);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, "Flipping file " + name + "\r\n  to a\x1b[2Jb\x7f-flipped.csv\r\nFinished, hit any key to exit\r\n");
    // The file of that name is written, on a terminal or not.
    EXPECT_EQ(terminal.read("a\x1b[2Jb\x7f-flipped.csv"), "x\r\ny\r\n");
    EXPECT_EQ(plain.read("a\x1b[2Jb\x7f-flipped.csv"), "x\r\ny\r\n");
}

}  // namespace
