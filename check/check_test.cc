// sorvcheck's diagnoses of hand-written inputs with the traps people fall
// into: each case gives a file, the findings expected in the report (with
// their line and column) and the status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "diagnose.h"
#include "run_program.h"

namespace {

// One trap and what must come of it: the program whose input is tested, the exact bytes of the
// file, text that must appear in the report, and the status diagnose must give.
struct Case {
    // Also the test's name, through the name generator at the instantiation, so it may hold only
    // letters, digits and underscores, as gtest requires.
    const char* name;
    // Looked up with program_named and dereferenced unchecked, so it must name a known program.
    const char* program;
    std::string input;
    // Each is looked for with find, so a case names only the lines or parts of lines it cares
    // about, and their order is not checked.
    std::vector<std::string> expected;  // each a part of the report
    // Compared with Diagnosis::status: 0 when the program would run as meant, 1 when there are
    // warnings, 2 when it would fail.
    int status;
};

// The name the program opens its input under (the expected lines show regin.csv for sorvreg); the
// pointer is used unchecked, like everywhere here.
std::string input_name(const std::string& program) { return check::program_named(program)->input; }

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"well_formed_regression", "sorvreg", "2,3\n1,2,3\n2,1,5\n4,4,1\n",
         {"regin.csv:1:1: note: k = 2, n = 3: 3 observations of 3 values each (2 independent values, then the dependent value), 9 values in all",
          "regin.csv:4:6: note: the data end here, with exactly the 9 values",
          "regin.csv: sorvreg would run as meant"},
         0},
        // k written one too small: each observation takes 4 of the 5 values on its line.
        {"k_too_small", "sorvreg", "3,4\n1,2,3,4,10\n2,1,4,3,11\n3,3,1,2,12\n4,1,2,5,13\n",
         {"regin.csv:2:9: warning: 1 value after the 4 of observation 1 is not read (\"10\")",
          "regin.csv:3:9: warning: 1 value after the 4 of observation 2 is not read (\"11\")",
          "and 1 more observation with values not read",
          "regin.csv:2:1: warning: every line of the data holds 5 values, but each observation is 4 values; k = 4 would match the lines"},
         1},
        // A date and a value a line: read as one stream, half of it never read.
        {"two_columns_for_a_series", "sorvhpfilt", "1,4,1600\n1990,5\n1991,6\n1992,7\n1993,8\n",
         {"sorvextin.csv:4:1: warning: values left over: the 4 values the counts call for end at line 3, column 7; 4 more values follow and are not read",
          "sorvextin.csv:2:1: warning: every line of the data holds 2 values: sorvhpfilt reads one series"},
         1},
        {"empty_field", "sorvfactor", "2,3\n1,2\n,4\n5,7\n",
         {"factorin.csv:3:1: warning: an empty field is a null value: observation 2, value 1 keeps the value it had (0)"},
         1},
        {"empty_count", "sorvcanon", "1,,2\n1,2\n2,1\n",
         {"canonin.csv:1:3: warning: an empty field is a null value: q keeps the value it had (0)",
          "canonin.csv:1:1: warning: p = 1, q = 0: one of the two sets is empty"},
         1},
        // dt = 1/12: the statement is complete at "1", the rest of the line is passed over.
        {"fraction_for_dt", "sorvspec", "5,1,1,2,1990,1/12\n1\n2\n3\n2\n1\n",
         {"specin.csv:1:15: warning: \"/12\" is not read: the statement ends after dt = 1, and a \"/\" ends a statement"},
         1},
        {"slash_in_observation", "sorvfactor", "2,3\n1,/\n3,4\n5,7\n",
         {"factorin.csv:2:3: warning: a \"/\" ends the statement early: observation 1, value 2 keeps the value it had (0)"},
         1},
        {"byte_order_mark", "sorvreg", "\xEF\xBB\xBF" "1,2\n1,2\n3,5\n",
         {"regin.csv:1:1: error: the file starts with a UTF-8 byte-order mark",
          "sorvreg stops with \"invalid number: incomprehensible list input\"", "regin.csv: sorvreg would fail"},
         2},
        {"cr_only_line_ends", "sorvhpfilt", "1,3,1600\r1\r2\r3\r",
         {"sorvextin.csv:1:9: warning: a line ends with CR alone",
          "error: the data end here, after 0 of the 3 values the counts call for: sorvhpfilt stops with \"read start: end of file\""},
         2},
        // n one too high: the report of the program names no count.
        {"n_too_high", "sorvreg", "1,4\n1,2\n2,3\n3,5\n",
         {"regin.csv:4:4: error: the data end here, after 6 of the 8 values the counts call for (3 whole observations, n = 4): sorvreg stops with \"list in: end of file\""},
         2},
        {"short_last_observation", "sorvcanon", "1,2,2\n1,2,3\n4,5\n",
         {"canonin.csv:3:4: error: the data end here, after 5 of the 6 values the counts call for (observation 2 has 2 of its 3)"},
         2},
        {"header_incomplete", "sorvspec", "5,1,1\n",
         {"specin.csv:1:6: error: the file ends before to (the input starts with 6 counts and settings)"}, 2},
        {"count_with_point", "sorvfactor", "2.0,2\n1,2\n3,4\n",
         {"factorin.csv:1:1: error: \"2.0,2\" is read for m, which must be an integer (no point, no exponent): sorvfactor stops with \"invalid integer: read unexpected character\""},
         2},
        {"setting_with_exponent", "sorvspec", "5,1,1,2e1,0,1\n1\n2\n3\n4\n5\n",
         {"specin.csv:1:7: error: \"2e1,0,1\" is read for to, which must be an integer"}, 2},
        {"word_among_values", "sorvhpfilt", "1,3,1600\n1\nabc\n3\n",
         {"sorvextin.csv:3:1: error: \"abc\" is not a number (value 2): sorvhpfilt stops with \"invalid number: incomprehensible list input\""},
         2},
        {"bad_repetition", "sorvhpfilt", "1,3,1600\n0*1,2\n",
         {"sorvextin.csv:2:1: error: \"0*1,2\": a repetition count \"r*\" must be a positive whole number: sorvhpfilt stops with \"bad repetition count: incomprehensible list input\""},
         2},
        {"repetition_fills_items", "sorvhpfilt", "1,3,1600\n3*2.5\n", {"sorvhpfilt would run as meant"}, 0},
        {"values_left_over", "sorvspec", "3,1,1,2,0,1\n1\n2\n3\n4\n5\n",
         {"specin.csv:5:1: warning: values left over: the 3 values the counts call for end at line 4, column 2; 2 more values follow and are not read"},
         1},
        {"value_count_changes", "sorvspec", "6,1,1,2,0,1\n1,2,3\n4,5\n6,7,8\n",
         {"specin.csv:3:1: warning: this line holds 2 values where the first line of the data holds 3 (1 line differs)"}, 1},
        // An observation spread evenly over lines is read whole: nothing to say.
        {"rows_over_two_lines", "sorvfactor", "2,3\n1\n2\n3\n5\n4\n9\n", {"sorvfactor would run as meant"}, 0},
        {"constant_variable", "sorvfactor", "2,3\n1,5\n2,5\n3,5\n",
         {"factorin.csv: warning: variable 2 (column 2) is constant (every value is 5): its standard deviation is 0, and the results are meaningless"},
         1},
        {"collinear_regressors", "sorvreg", "2,4\n1,2,1\n2,4,3\n3,6,2\n4,8,5\n",
         {"regin.csv: warning: independent variable 2 (column 2) is an exact linear combination of the independent variables before it"},
         1},
        {"n_below_variables", "sorvfactor", "3,2\n1,2,4\n2,1,3\n",
         {"variable 3 (column 3) is an exact linear combination of the variables before it (there are only 2 observations)"}, 1},
        {"collinear_left_set", "sorvcanon", "2,1,4\n1,3,5\n2,5,1\n3,7,2\n4,9,8\n",
         {"canonin.csv: warning: left-hand variable 2 (column 2) is an exact linear combination of the left-hand variables before it"},
         1},
        {"negative_count_of_a_set", "sorvcanon", "-1,2,2\n1,2\n3,5\n",
         {"canonin.csv:1:1: note: p = -1, q = 2, n = 2: 2 observations of 2 values each (0 left-hand, then 2 right-hand), 4 values in all",
          "canonin.csv:1:1: warning: p = -1, q = 2: one of the two sets is empty"},
         1},
        {"collinear_across_sets", "sorvcanon", "1,1,4\n1,2\n2,4\n3,6\n4,8\n", {"sorvcanon would run as meant"}, 0},
        {"tiny_lambda", "sorvhpfilt", "1,4,1e-20\n1\n2\n4\n3\n",
         {"sorvextin.csv:1:5: warning: lambda = 1e-20 is so small that the filter's recursion overflows"}, 1},
        {"usual_lambda", "sorvhpfilt", "1,4,1600\n1\n2\n4\n3\n", {"sorvhpfilt would run as meant"}, 0},
    };
    // A reference to the static table, which stays valid after the call.
    return all;
}

// Failure messages name the case, not its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Fixture with no state of its own: each case's data come from GetParam.
class Diagnoses : public ::testing::TestWithParam<Case> {};

// Writes the case's bytes under the program's input name, diagnoses that file, then checks the
// rendered report, the status, the agreement of the two readings and that the file is left as it
// was.
TEST_P(Diagnoses, ReportAndStatus) {
    const Case& c = GetParam();
    sorv_test::Scratch dir;
    // The expected lines begin with this name, so the file must carry the name the program would
    // open.
    const std::string name = input_name(c.program);
    dir.write(name, c.input);
    // diagnose is handed the full path, so every line of the report, the verdict line included,
    // starts with the scratch directory.
    const check::Diagnosis d = check::diagnose(*check::program_named(c.program), (dir.dir / name).string());
    // The report names the file as given; the cases expect the bare name.
    std::string report = check::render(d);
    // With the directory "/tmp/s", "/tmp/s/regin.csv:1:1: note" becomes "regin.csv:1:1: note";
    // each pass searches from the start again, so every occurrence is removed.
    const std::string prefix = dir.dir.string() + "/";
    for (std::size_t at; (at = report.find(prefix)) != std::string::npos;) report.erase(at, prefix.size());
    // On failure the whole report is printed, so a changed wording can be seen beside the expected
    // text.
    for (const std::string& e : c.expected) EXPECT_NE(report.find(e), std::string::npos) << "missing: " << e << "\nin:\n" << report;
    EXPECT_EQ(d.status, c.status) << report;
    // A statement whose end, as found by diagnose's own walk, differs from the reader's would put
    // the report's positions on the wrong characters; no case may have one.
    EXPECT_EQ(d.walk_disagreements, 0);
    // The file is only read.
    EXPECT_EQ(dir.read(name), c.input);
}

// One test per case, named after it (Traps/Diagnoses.ReportAndStatus/k_too_small, say), so a
// failure points to the trap and not to a parameter index.
INSTANTIATE_TEST_SUITE_P(Traps, Diagnoses, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A missing file is an error (status 2), and diagnose must not create it, although the program
// itself would.
TEST(Diagnoses, MissingFileIsNotCreated) {
    sorv_test::Scratch dir;
    // The path is only built: nothing is written there before diagnose is called.
    const std::string path = (dir.dir / "regin.csv").string();
    const check::Diagnosis d = check::diagnose(*check::program_named("sorvreg"), path);
    EXPECT_EQ(d.status, 2);
    EXPECT_NE(check::render(d).find("no such file: sorvreg would create it empty and stop with \"list in: end of file\""),
              std::string::npos);
    EXPECT_FALSE(dir.exists("regin.csv"));
}

// A FIFO is not opened: its data are the program's, and opening it would wait
// for a writer.
TEST(Diagnoses, FifoIsNotRead) {
    // The FIFO must exist at the path before diagnose is called: the test is of a file that is
    // there but is not regular.
    sorv_test::Scratch dir;
    const std::string path = (dir.dir / "specin.csv").string();
    // ASSERT rather than EXPECT: without the FIFO, the rest of the test would test a missing file
    // instead.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const check::Diagnosis d = check::diagnose(*check::program_named("sorvspec"), path);
    // Status 3 sets "cannot be checked" apart from 2, "would fail": diagnose gives up before
    // reading anything.
    EXPECT_EQ(d.status, 3);
    EXPECT_NE(check::render(d).find("not a regular file"), std::string::npos);
}

// The program is chosen by the file's own name: a directory in the path does not matter, and a
// name no program reads gives nullptr.
TEST(Diagnoses, ProgramFromFileName) {
    EXPECT_STREQ(check::program_for_file("some/dir/canonin.csv")->name, "sorvcanon");
    EXPECT_STREQ(check::program_for_file("sorvextin.csv")->name, "sorvhpfilt");
    EXPECT_EQ(check::program_for_file("data.csv"), nullptr);
}

}  // namespace
