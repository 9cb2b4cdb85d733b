#include "column_stage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "series_files.h"
#include "temp_file.h"
#include "test_files.h"

namespace {

using split_test::TempFile;

// The series file and log of column c, rows first..last, read straight from
// the table or from the stage.
struct Written {
    std::string file, log;
};
Written write_column(const TextTable& table, int32_t c, int32_t first, int32_t last,
                     const MissingMarkers& markers, const ColumnStage* stage) {
    TempFile file, log_file;
    SplitLog log{log_file.fd};
    EXPECT_TRUE(write_series_file(file.fd, table, c, first, last, DateTime{2000, 1, 1},
                                  DateTime{2000, 1, 1}, DateTime{0, 0, 1}, markers,
                                  DateUnit::day, log, stage));
    return {file.bytes(), log_file.bytes()};
}

// Ten header rows, then the given value rows.
std::string with_header(const std::string& values) {
    return "h\n\n\n\n\n\n\n\n\n,A,B,C,D,E,F\n" + values;
}

TEST(ColumnStage, StagedColumnsWriteWhatTheTableGives) {
    // Ragged rows, markers, quoted cells, problems between numbers, long
    // numbers, bytes above 0x7f, and cells at the very end of the text.
    std::string values;
    const char* cells[] = {"1.5",  "NA",      "",     "-2",  "\"3,5\"", "x",   "12345678901234567890",
                           "-.",   "..",      "1-2",  "9.",  "\xb1",    "0",   "1234567.12345678",
                           "-999", "\"\"\"\"", " 1",  "1 ", "-0.0",     "1.2.", "123456789012345.6"};
    const int count = sizeof cells / sizeof cells[0];
    for (int r = 0; r < 40; ++r) {
        const int fields = 1 + (r * 5) % 7;  // some rows end before the last column
        for (int f = 0; f < fields; ++f) {
            values += ',';
            values += cells[(r * 3 + f * 7) % count];
        }
        values += '\n';
    }
    values += ",7,8,9,10,11,12";  // no line end after the last cell
    const TextTable table = table_test::load_bytes(with_header(values));
    const MissingMarkers markers{"NA", "-999", ""};

    ColumnStage stage;
    plan_stage(stage, table, 11, size_t{1} << 20);
    ASSERT_GE(stage.width, 2);
    for (int32_t c = 2; c <= table.columns; c = stage.next_column) {
        stage_columns(stage, table, c, markers);
        for (int32_t k = c; k < stage.next_column; ++k) {
            ASSERT_TRUE(stage_holds(stage, k)) << k;
            for (const auto& [first, last] : {std::pair{11, table.rows}, std::pair{14, 30}, std::pair{51, 51}}) {
                const Written direct = write_column(table, k, first, last, markers, nullptr);
                const Written staged = write_column(table, k, first, last, markers, &stage);
                EXPECT_EQ(staged.file, direct.file) << k << " " << first;
                EXPECT_EQ(staged.log, direct.log) << k << " " << first;
            }
        }
    }
    // Column 2 takes cells 0, 3, 6, ... of the list (row 11 on), by hand:
    // problems at rows 14 ("1-2") and 16 (the quote), first in its log.
    stage_columns(stage, table, 2, markers);
    const Written column2 = write_column(table, 2, 11, table.rows, markers, &stage);
    EXPECT_EQ(column2.file.substr(0, 82),
              "A,,\r\nsorv=20000101,20000101,00000001\r\n"
              "1.5\r\n-2\r\n12345678901234567890\r\n\r\n0\r\n\r\n-0.0\r\n");
    EXPECT_EQ(column2.log.substr(0, 94),
              "*** Non numeric value in column 2, row 14: 1-2\r\n"
              "*** Non numeric value in column 2, row 16: \"\r\n");
}

TEST(ColumnStage, AColumnOutgrowingItsRoomIsLeftToTheTable) {
    // Column 3 holds one cell far longer than the average line.
    std::string values;
    const std::string long_cell(400, '5');
    for (int r = 0; r < 30; ++r) {
        values.append(",").append(std::to_string(r)).append(",");
        values.append(r == 20 ? long_cell : std::to_string(r * 2));
        values.append(",").append(std::to_string(r * 3)).append("\n");
    }
    const TextTable table = table_test::load_bytes(with_header(values));
    const MissingMarkers markers{};
    ColumnStage stage;
    plan_stage(stage, table, 11, size_t{1} << 20);
    ASSERT_GE(stage.width, 3);
    stage_columns(stage, table, 2, markers);
    EXPECT_TRUE(stage_holds(stage, 2));
    EXPECT_FALSE(stage_holds(stage, 3));
    EXPECT_TRUE(stage_holds(stage, 4));
    for (int32_t c = 2; c <= 4; ++c) {
        const Written direct = write_column(table, c, 11, table.rows, markers, nullptr);
        EXPECT_EQ(write_column(table, c, 11, table.rows, markers, &stage).file, direct.file);
    }
    // The long cell is there whole.
    EXPECT_NE(write_column(table, 3, 11, table.rows, markers, &stage).file.find(long_cell + "\r\n"),
              std::string::npos);
}

TEST(ColumnStage, NothingIsStagedWithoutRoomForTwoColumns) {
    std::string values;
    for (int r = 0; r < 1000; ++r) values += ",1,2,3\n";
    const TextTable table = table_test::load_bytes(with_header(values));
    ColumnStage stage;
    plan_stage(stage, table, 11, 1000);
    EXPECT_EQ(stage.width, 0);
    stage_columns(stage, table, 2, MissingMarkers{});
    EXPECT_FALSE(stage_holds(stage, 2));
}

}  // namespace
