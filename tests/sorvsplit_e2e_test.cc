// sorvsplit on generated templates: daily, hourly, monthly and yearly series
// with random mixes of numbers, empty cells, markers and other texts. The
// expected console, log, registry and series files are worked out here from
// the template alone, with the dates counted by the standard library's civil
// calendar.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

using namespace std::chrono;
using sorv_test::RunResult;
using sorv_test::Scratch;

// Selects both the date arithmetic in date_text and step_text and the form of the start, end and
// step cells that generate writes into the header row.
enum class Kind { daily, hourly, monthly, yearly };

struct Title {
    const char* text;
    const char* abbreviation;
};

// "1990 = 100" has an empty abbreviation, so a column with that title is expected in a file named
// like "12-.sorv".
const Title titles[] = {
    {"Gross Domestic Product", "grodom"}, {"CPI-U", "cpiu"},      {"M2", "m"},
    {"1990 = 100", ""},                   {"Real wages", "reawag"}, {"Sunspots", "sunspo"},
};

// The pool that data cells are drawn from uniformly, with empties repeated to weight them. The
// comments sort by the rule in numeric(), not by marker role: "-999" passes numeric() and is a
// marker only when the table has eight or more columns.
const char* const cells[] = {
    "1.5", "-2", "007", "3.", "-", ".", "12345", "0.25",  // numeric
    "",    "",   "",    "NA", "M", "-999",                 // empty or markers
    "x",   "1e3", " 4", "+1", "n/a",                       // neither
};

// Accepts digits, at most one point and a minus only in first place, so "-", "." and "3." count as
// numbers while "1e3", " 4" and "+1" do not.
bool numeric(const std::string& t) {
    if (t.empty()) return false;
    int points = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9') continue;
        if (t[i] == '.' && ++points == 1) continue;
        if (t[i] == '-' && i == 0) continue;
        return false;
    }
    return true;
}

// Zero-pads to at least two digits: 7 gives "07", 12 gives "12".
std::string two(long v) {
    char b[24];
    std::snprintf(b, sizeof b, "%02ld", v);
    return b;
}

// One generated template and the dates of its rows.
struct Template {
    Kind kind;
    int step;          // in units of the kind
    int columns, rows;
    int first_number;
    sys_seconds start;  // daily and hourly
    // Example: 1999 * 12 + 11 is December 1999.
    long start_month;   // monthly: year * 12 + month - 1
    long start_year;    // yearly
    // Index 0 of both dimensions is unused, so column and row numbers match the spreadsheet's.
    std::vector<std::vector<std::string>> cell;  // [column][row], both from 1

    // The date text of row 11 + n.
    std::string date_text(long n) const {
        switch (kind) {
            case Kind::daily:
            case Kind::hourly: {
                const hours unit = kind == Kind::daily ? hours{24} : hours{1};
                // Example, hourly with step 3 starting at 06:00: n = 2 gives 12:00, written
                // "YYYYMMDD.120000"; a time on midnight drops the fraction.
                const sys_seconds t = start + unit * (n * step);
                const sys_days day = floor<days>(t);
                const year_month_day ymd{day};
                const long hour = duration_cast<hours>(t - day).count();
                std::string text = std::to_string(static_cast<int>(ymd.year())) +
                                   two(static_cast<unsigned>(ymd.month())) +
                                   two(static_cast<unsigned>(ymd.day()));
                return hour == 0 ? text : text + "." + two(hour) + "0000";
            }
            case Kind::monthly: {
                // Example: start_month 23999 (December 1999), step 2, n = 1 gives 24001, year
                // 2000, month 2, text "20000200".
                const long m = start_month + n * step;
                return std::to_string(m / 12) + two(m % 12 + 1) + "00";
            }
            case Kind::yearly:
                return std::to_string(start_year + n * step) + "0000";
        }
        return {};
    }

    std::string step_text() const {
        switch (kind) {
            case Kind::daily: return "000000" + two(step);
            case Kind::hourly: return "0." + two(step);
            case Kind::monthly: return "0000" + two(step) + "00";
            // step is at most 5 here, so the yearly step text is always eight digits, such as
            // "00030000".
            case Kind::yearly: return "000" + std::to_string(step) + "0000";
        }
        return {};
    }
};

Template generate(std::mt19937& rng) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Template t;
    t.kind = static_cast<Kind>(pick(0, 3));
    t.columns = pick(5, 9);
    t.rows = pick(12, 40);
    t.first_number = pick(0, 1000);
    // Every cell starts empty, so column 1 below row 10, row 2 and the unwritten header cells stay
    // empty.
    t.cell.assign(t.columns + 1, std::vector<std::string>(t.rows + 1));

    std::string start_text;
    switch (t.kind) {
        case Kind::daily:
        case Kind::hourly: {
            // Up to 110 000 days past 1850-01-01, so daily and hourly dates run to about 2151.
            const year_month_day ymd{sys_days{year{1850} / 1 / 1} + days{pick(0, 110000)}};
            const int hour = t.kind == Kind::hourly ? pick(0, 23) : 0;
            t.start = sys_days{ymd} + hours{hour};
            t.step = t.kind == Kind::daily ? pick(1, 10) : pick(1, 30);
            start_text = t.date_text(0).substr(0, 8);
            // The hourly start cell always carries ".HH", even ".00", whereas the end cell below
            // loses it at midnight.
            if (t.kind == Kind::hourly) start_text += "." + two(hour);
            break;
        }
        case Kind::monthly:
            t.start_month = pick(1700 * 12, 2200 * 12);
            t.step = pick(1, 12);
            start_text = std::to_string(t.start_month / 12) + two(t.start_month % 12 + 1);
            break;
        case Kind::yearly:
            t.start_year = pick(1000, 2500);
            t.step = pick(1, 5);
            start_text = std::to_string(t.start_year);
            break;
    }
    // The end cell in the same form as the start cell: the date of the last row.
    std::string end_text = t.date_text(t.rows - 11);
    if (t.kind == Kind::monthly) end_text = end_text.substr(0, 6);
    if (t.kind == Kind::yearly) end_text = end_text.substr(0, 4);
    if (t.kind == Kind::daily) end_text = end_text.substr(0, 8);
    if (t.kind == Kind::hourly && end_text.size() > 8) end_text = end_text.substr(0, 11);

    // Example: a monthly step of 3 is written "300", a yearly step of 2 "20000", an hourly step of
    // 5 "0.05".
    const std::string step_cell = t.kind == Kind::daily     ? std::to_string(t.step)
                                  : t.kind == Kind::hourly  ? "0." + two(t.step)
                                  : t.kind == Kind::monthly ? std::to_string(t.step * 100)
                                                            : std::to_string(t.step * 10000);
    const std::string header[] = {"Template", start_text, end_text, step_cell,
                                  std::to_string(t.first_number), "NA", "M", "-999"};
    // Only the first eight columns get a header cell, so tables of 5, 6 or 7 columns declare none,
    // one or two of the three markers.
    for (int c = 1; c <= t.columns && c <= 8; ++c) t.cell[c][1] = header[c - 1];

    for (int c = 1; c <= t.columns; ++c) {
        for (int r = 3; r <= 7; ++r) {
            if (pick(0, 2) == 0) {
                t.cell[c][r] = "note " + std::to_string(c) + "." + std::to_string(r);
            }
        }
    }
    for (int c = 2; c <= t.columns; ++c) {
        t.cell[c][8] = "units " + std::to_string(c);
        t.cell[c][9] = "kind " + std::to_string(c);
        t.cell[c][10] = titles[pick(0, 5)].text;
        // About one data column in six has its numeric cells blanked and so produces a "No data
        // found" line instead of a file.
        const bool without_data = pick(0, 5) == 0;
        for (int r = 11; r <= t.rows; ++r) {
            std::string v = cells[pick(0, static_cast<int>(std::size(cells)) - 1)];
            if (without_data && numeric(v)) v = "";
            t.cell[c][r] = v;
        }
    }
    // Every line holds all columns, so the table is columns x rows.
    return t;
}

std::string csv_of(const Template& t) {
    std::string text;
    for (int r = 1; r <= t.rows; ++r) {
        for (int c = 1; c <= t.columns; ++c) {
            if (c > 1) text += ",";
            text += t.cell[c][r];
        }
        text += "\r\n";
    }
    return text;
}

// A title absent from the table gives "?"; titles are always drawn from the table here.
std::string abbreviation_of(const std::string& title) {
    for (const Title& t : titles) {
        if (title == t.text) return t.abbreviation;
    }
    return "?";
}

TEST(SorvsplitGenerated, MatchesTheTemplateRules) {
    std::mt19937 rng(20101231);
    // A fixed seed makes the 60 templates the same on every run.
    for (int trial = 0; trial < 60; ++trial) {
        const Template t = generate(rng);
        Scratch scratch;
        scratch.write("in.csv", csv_of(t));
        const RunResult run = sorv_test::run_program("sorvsplit", {"in.csv"}, scratch.dir);
        SCOPED_TRACE("trial " + std::to_string(trial) + "\n" + csv_of(t));

        // An undeclared marker is the empty string, which then matches empty cells in the data
        // loop.
        const std::string m1 = t.columns >= 6 ? "NA" : "";
        const std::string m2 = t.columns >= 7 ? "M" : "";
        const std::string m3 = t.columns >= 8 ? "-999" : "";
        std::string log = "    Input file size: " + std::to_string(t.columns) + "x" +
                          std::to_string(t.rows) + "\r\n";
        log += "    Start:   " + t.date_text(0) + "\r\n";
        log += "    End:     " + t.date_text(t.rows - 11) + "\r\n";
        log += "    Step:    " + t.step_text() + "\r\n";
        log += "    Missing: " + m1 + " " + m2 + " " + m3 + "\r\n";
        // Problems are logged in scan order: cells before the first number top-down, then cells
        // after the last number bottom-up, both before the "Writing column" line, then the
        // interior top-down.
        auto problem = [&](int c, int r) {
            log += "*** Non numeric value in column " + std::to_string(c) + ", row " +
                   std::to_string(r) + ": " + t.cell[c][r] + "\r\n";
        };

        std::vector<std::pair<std::string, std::string>> files;  // name, bytes
        int number = t.first_number;
        for (int c = 2; c <= t.columns; ++c) {
            int f = 11;
            // Uses numeric() alone: a leading "NA" or "M" is reported even when declared as a
            // marker, and a leading "-999" starts the data.
            while (f <= t.rows && !numeric(t.cell[c][f])) {
                if (!t.cell[c][f].empty()) problem(c, f);
                ++f;
            }
            // A column with no number gets no file and leaves the file number unchanged.
            if (f > t.rows) {
                log += "    No data found in column " + std::to_string(c) + ", " + t.cell[c][10] +
                       "\r\n";
                continue;
            }
            int l = t.rows;
            // Ends at f at the latest, since row f is numeric.
            while (!numeric(t.cell[c][l])) {
                if (!t.cell[c][l].empty()) problem(c, l);
                --l;
            }
            // File numbers count up from the header's first number over written columns only.
            const std::string name =
                std::to_string(number++) + "-" + abbreviation_of(t.cell[c][10]) + ".sorv";
            log += "    Writing column " + std::to_string(c) + " to file " + name + "\r\n";
            // The notes of rows 3 to 7 come first from column 1, then from the column itself, with
            // empty cells left out.
            std::string bytes = t.cell[c][10] + "," + t.cell[c][9] + "," + t.cell[c][8] + "\r\n";
            for (int column : {1, c}) {
                for (int r = 3; r <= 7; ++r) {
                    if (!t.cell[column][r].empty()) bytes += t.cell[column][r] + "\r\n";
                }
            }
            bytes += "sorv=" + t.date_text(f - 11) + "," + t.date_text(l - 11) + "," +
                     t.step_text() + "\r\n";
            for (int r = f; r <= l; ++r) {
                const std::string& v = t.cell[c][r];
                // Markers are tested before numeric(), so "-999" becomes an empty line when
                // declared. With eight or more columns none of the markers is empty, so an empty
                // interior cell is logged as a non-numeric value with empty text.
                if (v == m1 || v == m2 || v == m3) {
                    bytes += "\r\n";
                } else if (numeric(v)) {
                    bytes += v + "\r\n";
                } else {
                    problem(c, r);
                    bytes += "\r\n";
                }
            }
            files.emplace_back(name, bytes);
        }

        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out, log + "Finished, hit any key to exit\r\n");
        EXPECT_EQ(scratch.read("in/sorvsplit.log"), log);
        // Outputs go to a directory named after the input file's stem, with the whole table's
        // start, end and step in sorv.ini.
        EXPECT_EQ(scratch.read("in/sorv.ini"),
                  t.date_text(0) + "," + t.date_text(t.rows - 11) + "," + t.step_text() +
                      "\r\n100\r\n");
        for (const auto& [name, bytes] : files) {
            EXPECT_EQ(scratch.read("in/" + name), bytes) << name;
        }
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(scratch.dir / "in")) {
            (void)entry;
            ++count;
        }
        // The two extra entries are the log and sorv.ini.
        EXPECT_EQ(count, files.size() + 2);
        // Stops at the first failing trial so one bad template does not flood the output.
        if (HasFailure()) return;
    }
}

}  // namespace
