// How sorvsplit reports loading its input: every warning once for each of
// the loader's two passes, each pass's in the order of the file, before the
// first log line; an input that
// cannot be read ends the run at once with status 1, without the closing
// line, after the output directory was made.
#include <gtest/gtest.h>

#include <string>

#include "run_program.h"

namespace {

using sorv_test::RunResult;
using sorv_test::Scratch;

const std::string warning = "Warning: encountered unexpected double quote.\r\n";
const std::string unclosed = "Warning: quoted field not closed at end of line.\r\n";

TEST(SorvsplitLoadE2e, BadQuotesWarnedInBothPassesBeforeTheLog) {
    Scratch dir;
    // One bad quote on each line: "p" followed by q makes the one field
    // p"q,r, which is never closed (the r, no double quote, is kept); "b"
    // followed by c makes the second of the fields a, b"c and d. Three
    // columns, two rows: too few columns.
    dir.write("data.csv", "\"p\"q,r\na,\"b\"c\",d\n");
    const RunResult r = sorv_test::run_program("sorvsplit", {"data.csv"}, dir.dir);
    const std::string log = "    Input file size: 3x2\r\n*** Insuffiencent columns in data\r\n";
    const std::string pass = warning + unclosed + warning;
    EXPECT_EQ(r.out, pass + pass + log + "Finished, hit any key to exit\r\n");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(dir.read("data/sorvsplit.log"), log);
}

TEST(SorvsplitLoadE2e, AnUnreadableInputEndsTheRunAtOnce) {
    Scratch dir;
    // The process's own memory opens but cannot be read from its start.
    const RunResult r = sorv_test::run_program("sorvsplit", {"/proc/self/mem"}, dir.dir, "out\n");
    EXPECT_EQ(r.out,
              "File does not have a .csv extension, please define output directory\r\n"
              "Output Directory: Failed to read file: /proc/self/mem\r\n");
    EXPECT_EQ(r.status, 1);
    // The directory made at the prompt goes again: the next run can take the name.
    EXPECT_FALSE(dir.exists("out"));
}

}  // namespace
