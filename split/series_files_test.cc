/*
 * Tests the log lines, the numeric and missing-value rules, file names, the registry and series
 * files. Each test writes to temporary files and reads their bytes back whole. Series-file tables
 * are built from CSV bytes with table_test::load_bytes, and a last test writes to /dev/full to see
 * each writer report failure.
 */
#include "series_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "temp_file.h"
#include "test_files.h"

namespace {

using split_test::TempFile;

// A log in a temporary file.
struct TempLog {
    TempFile file;
    // file is declared before log, so its descriptor exists when the log is built; write_failed
    // and size keep their defaults.
    SplitLog log{file.fd};
    std::string bytes() const { return file.bytes(); }
};

TEST(IsNumericText, DigitsOnePointLeadingMinus) {
    // Digits with at most one point, and a minus only as the first byte, count as numeric, so a
    // lone "-", "." or "-." passes. The empty text, "+", spaces and exponents do not.
    const std::pair<const char*, bool> cases[] = {
        {"0", true},     {"007", true},  {"1.5", true},   {"-3", true},   {"3.", true},
        {".5", true},    {"-", true},    {".", true},     {"-.", true},   {"-0.25", true},
        {"", false},     {"+1", false},  {"1e3", false},  {" 4", false},  {"4 ", false},
        {"1,000", false}, {"1.2.3", false}, {"--1", false}, {"1-", false}, {"..", false},
        {"NA", false},   {"n/a", false}, {"1\r", false},
    };
    for (const auto& [text, numeric] : cases) EXPECT_EQ(is_numeric_text(text), numeric) << text;
}

// The rule read one byte at a time, to check the word-wise test against.
bool numeric_by_bytes(const std::string& text) {
    if (text.empty()) return false;
    int points = 0;
    // Points are only counted here and checked after the loop, so digits may surround the single
    // point in any number.
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '.') ++points;
        else if (!(ch == '-' && i == 0) && !(ch >= '0' && ch <= '9')) return false;
    }
    return points <= 1;
}

TEST(IsNumericText, AgreesWithTheRuleByteByByte) {
    // Every length to beyond two words, each place taking bytes near the
    // digits' edges, the point, the minus, and bytes above 0x7f.
    const char alphabet[] = {'0', '5', '9', '.', '-', '/', ':', '+', ' ', '\0', '\x80', '\xb0', '\xb9', 'e'};
    // A fixed seed and the xorshift steps below make the same texts on each run, so a failure
    // repeats.
    uint64_t state = 88172645463325252ull;
    for (size_t n = 0; n <= 20; ++n) {
        for (int trial = 0; trial < 3000; ++trial) {
            std::string text(n, '0');
            for (size_t i = 0; i < n; ++i) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                // Mostly digits, so that longer texts can still be numeric.
                const uint64_t pick = state % 40;
                // Of the 40 possible picks, 14 index the alphabet and the other 26 give the digit
                // '0' + pick % 10.
                text[i] = pick < sizeof alphabet ? alphabet[pick] : static_cast<char>('0' + pick % 10);
            }
            const bool expected = numeric_by_bytes(text);
            ASSERT_EQ(is_numeric_text(text), expected) << n << ": " << text;
        }
    }
}

// Markers are tested before the numeric rule, so "-999" gives an empty line and no report. The
// empty third marker makes an empty cell missing, and "na" differs from "NA" in case, so it is
// reported. The column and row in each message come from the arguments, not from any table.
TEST(ValueLine, MarkersFirstThenNumbersThenAProblem) {
    TempLog log;
    const MissingMarkers markers{"NA", "-999", ""};
    EXPECT_EQ(value_line("NA", markers, 2, 11, log.log), "");
    EXPECT_EQ(value_line("-999", markers, 2, 12, log.log), "");  // numeric, but a marker
    EXPECT_EQ(value_line("", markers, 2, 13, log.log), "");      // the empty marker
    EXPECT_EQ(value_line("007", markers, 2, 14, log.log), "007");
    EXPECT_EQ(value_line("-", markers, 2, 15, log.log), "-");
    EXPECT_EQ(value_line("na", markers, 3, 16, log.log), "");
    EXPECT_EQ(value_line("1e3", markers, 3, 17, log.log), "");
    EXPECT_EQ(log.bytes(),
              "*** Non numeric value in column 3, row 16: na\r\n"
              "*** Non numeric value in column 3, row 17: 1e3\r\n");

    // With three markers that are not empty, an empty cell is a problem too.
    TempLog log3;
    // With no empty marker, the empty cell fails the numeric test and is reported with nothing
    // after the colon.
    const MissingMarkers three{"NA", "-999", "."};
    EXPECT_EQ(value_line("", three, 4, 20, log3.log), "");
    EXPECT_EQ(value_line(".", three, 4, 21, log3.log), "");
    EXPECT_EQ(log3.bytes(), "*** Non numeric value in column 4, row 20: \r\n");
}

TEST(LogChannels, PrefixesAndLineEnds) {
    TempLog log;
    log_info(log.log, "Input file size: 5x12");
    log_problem(log.log, "Insuffiencent rows in data");
    // An empty info line still gets its four blanks and the line end.
    log_info(log.log, "");
    EXPECT_EQ(log.bytes(),
              "    Input file size: 5x12\r\n*** Insuffiencent rows in data\r\n    \r\n");
    EXPECT_FALSE(log.log.write_failed);
}

TEST(SeriesFileName, NumberHyphenShortTitle) {
    EXPECT_EQ(series_file_name(101, "Gross Domestic Product"), "101-grodom.sorv");
    EXPECT_EQ(series_file_name(0, "GDP"), "0-gdp.sorv");
    // A title without letters abbreviates to nothing, leaving the hyphen next to ".sorv"; a
    // negative number keeps its minus.
    EXPECT_EQ(series_file_name(3, "1990 = 100"), "3-.sorv");
    EXPECT_EQ(series_file_name(-2, ""), "-2-.sorv");
}

TEST(WriteRegistry, TwoLines) {
    TempFile file;
    ASSERT_TRUE(write_registry(file.fd, DateTime{2010, 3, 0}, DateTime{2012, 12, 0},
                               DateTime{0, 3, 0}, DateUnit::month));
    EXPECT_EQ(file.bytes(), "20100300,20121200,00000300\r\n100\r\n");

    TempFile other;
    // The zero step formats as the empty text, so the first line's third field is empty.
    ASSERT_TRUE(write_registry(other.fd, DateTime{2010, 3, 15}, DateTime{2010, 3, 15}, DateTime{},
                               DateUnit::none));
    EXPECT_EQ(other.bytes(), "20100315,20100315,\r\n100\r\n");
}

// Rows 10, 9 and 8 of column 3, in that order, give the first line; row 1 is not read, since the
// dates come in as arguments. Column 1's notes come before column 3's, with empty cells skipped.
// Rows 12 to 16 give 1.5, a marker, an empty cell matching the empty marker, "bad" written as an
// empty line and reported for row 15, and 007 as it stands.
TEST(WriteSeriesFile, LinesInOrderWithNotesAndValues) {
    // Column 3 is the series; column 1 holds the general notes.
    const TextTable table = table_test::load_bytes(
        "h,20100101,20100106,1,5,NA\n"
        "\n"
        "general one,,note c3\n"
        ",,\n"
        "general two\n"
        ",,note c6\n"
        "\n"
        ",,\"units, real\"\n"
        ",,D\n"
        ",,\"Title, with comma\"\n"
        ",,x\n"
        ",,1.5\n"
        ",,NA\n"
        ",,\n"
        ",,bad\n"
        ",,007\n");
    TempLog log;
    TempFile file;
    ASSERT_TRUE(write_series_file(file.fd, table, 3, 12, 16, DateTime{2010, 1, 2},
                                  DateTime{2010, 1, 6}, DateTime{0, 0, 1},
                                  MissingMarkers{"NA", "", ""}, DateUnit::day, log.log));
    EXPECT_EQ(file.bytes(),
              "Title, with comma,D,units, real\r\n"
              "general one\r\n"
              "general two\r\n"
              "note c3\r\n"
              "note c6\r\n"
              "sorv=20100102,20100106,00000001\r\n"
              "1.5\r\n"
              "\r\n"
              "\r\n"
              "\r\n"
              "007\r\n");
    EXPECT_EQ(log.bytes(), "*** Non numeric value in column 3, row 15: bad\r\n");
}

// The values 0 to 29999 take 138890 digits plus 60000 line-end bytes, 198890 bytes in all. That is
// about three times the 65536-byte block, so the block is flushed several times within the file.
TEST(WriteSeriesFile, LongColumnsAreWrittenWhole) {
    // More value lines than one write block holds.
    std::string csv = "h,2000,2000,10000,1\n\n\n\n\n\n\n\n\n,T\n";
    std::string expected = "T,,\r\nsorv=20000000,20000000,00010000\r\n";
    for (int i = 0; i < 30000; ++i) {
        csv.append(",").append(std::to_string(i)).append("\n");
        expected.append(std::to_string(i)).append("\r\n");
    }
    const TextTable table = table_test::load_bytes(csv);
    TempLog log;
    TempFile file;
    ASSERT_TRUE(write_series_file(file.fd, table, 2, 11, table.rows, DateTime{2000},
                                  DateTime{2000}, DateTime{1}, MissingMarkers{}, DateUnit::year,
                                  log.log));
    EXPECT_EQ(file.bytes(), expected);
    EXPECT_EQ(log.bytes(), "");
}

// The 70000-byte title makes the head longer than the block. For the 70000-byte value, append_line
// falls back to append, which writes any text larger than the block directly.
TEST(WriteSeriesFile, CellsLongerThanAWriteBlock) {
    const std::string long_value(70000, '7');
    const std::string long_title(70000, 'T');
    const TextTable table = table_test::load_bytes("h\n\n\n\n\n\n\n\n\n," + long_title + "\n,1\n," +
                                                   long_value + "\n,2\n");
    TempLog log;
    TempFile file;
    ASSERT_TRUE(write_series_file(file.fd, table, 2, 11, 13, DateTime{2010, 1, 1},
                                  DateTime{2010, 1, 3}, DateTime{0, 0, 1}, MissingMarkers{},
                                  DateUnit::day, log.log));
    EXPECT_EQ(file.bytes(),
              long_title + ",,\r\nsorv=20100101,20100103,00000001\r\n1\r\n" + long_value +
                  "\r\n2\r\n");
}

// Writes to /dev/full fail for lack of space, so both writers return false and the log sets
// write_failed. The test is skipped where the device cannot be opened.
TEST(WriteFiles, AFullDeviceIsReported) {
    const int full = open("/dev/full", O_WRONLY);
    if (full < 0) GTEST_SKIP() << "no /dev/full here";
    EXPECT_FALSE(write_registry(full, DateTime{2010, 1, 1}, DateTime{2010, 1, 2},
                                DateTime{0, 0, 1}, DateUnit::day));
    const TextTable table = table_test::load_bytes("h\n\n\n\n\n\n\n\n\n,T\n,1\n,2\n");
    TempLog log;
    EXPECT_FALSE(write_series_file(full, table, 2, 11, 12, DateTime{2010, 1, 1},
                                   DateTime{2010, 1, 2}, DateTime{0, 0, 1}, MissingMarkers{},
                                   DateUnit::day, log.log));
    SplitLog full_log{full};
    log_info(full_log, "lost");
    EXPECT_TRUE(full_log.write_failed);
    close(full);
}

}  // namespace
