#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "../table/field_cases.h"
#include "../table/test_files.h"
#include "flip.h"
#include "quote_field.h"
#include "take_field.h"
#include "temp_files.h"

namespace {

TEST(FlippedName, OnlyForACsvExtensionInAnyCase) {
    EXPECT_EQ(flipped_name("data.csv"), "data-flipped.csv");
    EXPECT_EQ(flipped_name("Data.CSV"), "Data-flipped.CSV");
    EXPECT_EQ(flipped_name("x.cSv"), "x-flipped.cSv");
    EXPECT_EQ(flipped_name("dir.d/my data.csv"), "dir.d/my data-flipped.csv");
    EXPECT_EQ(flipped_name(".csv"), "-flipped.csv");
    EXPECT_EQ(flipped_name("data.txt"), "");
    EXPECT_EQ(flipped_name("csv"), "");
    EXPECT_EQ(flipped_name("datacsv"), "");
    EXPECT_EQ(flipped_name("data.csv "), "");
    EXPECT_EQ(flipped_name(""), "");
}

// The ways of building the output: lines written at their place or in
// order, with the usual memory and with buffers so small that lines are
// written in many pieces, and built in many groups of a few lines each.
struct Mode {
    OutputOrder order;
    FlipLimits limits;
};
const Mode modes[] = {
    {OutputOrder::by_place, {}},
    {OutputOrder::in_order, {}},
    {OutputOrder::by_place, {64, 7, 0, 3}},
    {OutputOrder::in_order, {0, 5, 40, 2}},
};

std::string flip_bytes(const std::string& input, const Mode& mode = modes[0]) {
    const FlipPlan plan = plan_flip(input);
    EXPECT_EQ(plan.status, LoadStatus::ok);
    std::string name;
    const int fd = sorv_test::new_temp_file("sorv-flip", &name);
    EXPECT_EQ(write_flipped(input, plan, fd, mode.order, mode.limits), FlipResult::written);
    close(fd);
    const std::string out = sorv_test::read_file(name);
    unlink(name.c_str());
    return out;
}

TEST(WriteFlipped, LinesOfTheIthFields) {
    for (const Mode& mode : modes) {
        EXPECT_EQ(flip_bytes("a,b,c\nd\ne,f\n", mode), "a,d,e\r\nb,,f\r\nc,,\r\n");
        EXPECT_EQ(flip_bytes("a,b,c\r\n", mode), "a\r\nb\r\nc\r\n");
        EXPECT_EQ(flip_bytes("a,b\n\nc,d\n", mode), "a,,c\r\nb,,d\r\n");
        EXPECT_EQ(flip_bytes("", mode), "");
        EXPECT_EQ(flip_bytes("\n\n\n", mode), "");
        // Quoted only when holding a comma or a double quote; blanks stay bare;
        // needless quotes vanish.
        EXPECT_EQ(flip_bytes("\"x,y\", lead,\"plain\"\n\"say \"\"hi\"\"\",trail ,\"\"\n", mode),
                  "\"x,y\",\"say \"\"hi\"\"\"\r\n lead,trail \r\nplain,\r\n");
    }
}

// The case table of the field rule as the rows of one file: the first pass
// meets each case's warnings in order, and line i of the output holds the
// i-th field of every case, as the table gives them.
TEST(WriteFlipped, TheFieldCasesAsRows) {
    const std::vector<table_test::FieldCase> cases = table_test::field_cases();
    std::string input;
    std::vector<FieldWarning> warnings;
    std::size_t columns = 0;
    for (const table_test::FieldCase& c : cases) {
        input += c.line + "\n";
        warnings.insert(warnings.end(), c.warnings.begin(), c.warnings.end());
        columns = std::max(columns, c.fields.size());
    }
    std::string expected;
    for (std::size_t i = 0; i < columns; ++i) {
        for (std::size_t j = 0; j < cases.size(); ++j) {
            expected += quote_field(i < cases[j].fields.size() ? cases[j].fields[i] : "");
            expected += j + 1 < cases.size() ? "," : "\r\n";
        }
    }
    const FlipPlan plan = plan_flip(input);
    EXPECT_EQ(table_test::kinds(plan.warnings), warnings);
    for (const Mode& mode : modes) EXPECT_EQ(flip_bytes(input, mode), expected);
}

// Flipping twice gives back every cell at its place; rows come back padded.
TEST(WriteFlipped, FlippingTwiceRestoresTheCells) {
    std::mt19937 random(12345);
    const std::string alphabet = "ab ,\"\r\t";
    std::string input;
    const int rows = 40;
    for (int r = 0; r < rows; ++r) {
        int fields = 1 + static_cast<int>(random() % 9);
        for (int c = 0; c < fields; ++c) {
            std::string text;
            for (int k = static_cast<int>(random() % 5); k > 0; --k) text += alphabet[random() % alphabet.size()];
            text += 'z';  // no empty trailing cells, which a flip may drop
            if (c) input += ',';
            input += quote_field(text);
        }
        input += (r % 2) ? "\n" : "\r\n";
    }
    TextTable original = table_test::load_bytes(input);
    TextTable twice = table_test::load_bytes(flip_bytes(flip_bytes(input)));
    ASSERT_EQ(twice.rows, original.rows);
    ASSERT_EQ(twice.columns, original.columns);
    for (int32_t r = 1; r <= rows; ++r)
        for (int32_t c = 1; c <= original.columns; ++c) EXPECT_EQ(twice.cell(c, r), original.cell(c, r));
}

// The transposed file as the definition gives it, cell by cell.
std::string flip_reference(const TextTable& t) {
    std::string out;
    for (int32_t i = 1; i <= t.columns; ++i) {
        for (int32_t j = 1; j <= t.rows; ++j) {
            out += quote_field(t.cell(i, j));
            out += j < t.rows ? "," : "\r\n";
        }
    }
    return out;
}

std::string random_csv(std::mt19937& random, int rows, int max_fields, int max_cell) {
    const std::string alphabet = "abc019 .,\"";
    std::string input;
    for (int r = 0; r < rows; ++r) {
        int fields = static_cast<int>(random() % static_cast<unsigned>(max_fields + 1));
        for (int c = 0; c < fields; ++c) {
            if (c) input += ',';
            std::string text;
            for (int k = static_cast<int>(random() % static_cast<unsigned>(max_cell + 1)); k > 0; --k)
                text += alphabet[random() % alphabet.size()];
            input += quote_field(text);
        }
        input += '\n';
    }
    return input;
}

// Large tables: several groups of lines built together, long lines written
// out in pieces, tables of a few very long rows (many tiny output lines),
// against the cell-by-cell definition.
TEST(WriteFlipped, LargeTablesMatchTheDefinition) {
    std::mt19937 random(7);
    // Lines of very different lengths in one group: long ones written
    // directly, short ones gathered.
    std::string mixed;
    for (int r = 0; r < 20000; ++r) mixed += std::string(100, 'a' + r % 26) + ",x," + std::string(90, '"') + "\n";
    for (const std::string& input : {random_csv(random, 30000, 20, 12), random_csv(random, 2000000, 1, 12),
                                     random_csv(random, 3, 200000, 3), mixed}) {
        TextTable table = table_test::load_bytes(input);
        const std::string expected = flip_reference(table);
        EXPECT_EQ(flip_bytes(input, modes[0]), expected);
        EXPECT_EQ(flip_bytes(input, modes[1]), expected);
    }
}

// Any bytes at all, malformed quoting included (bad quotes, fields never
// closed, a CR inside a line or before its LF): the measuring pass finds
// the size and the warnings the loader finds, and the output is the loaded
// table flipped, in every way of building it.
TEST(WriteFlipped, AnyBytesMatchTheLoadedTable) {
    std::mt19937 random(31);
    const std::string alphabet = "ab,\",\"\" \r\n";
    for (int round = 0; round < 300; ++round) {
        std::string input;
        for (int k = static_cast<int>(random() % 400); k > 0; --k) input += alphabet[random() % alphabet.size()];
        SCOPED_TRACE(testing::PrintToString(input));
        const LoadResult loaded = table_test::load_file_bytes(input);
        ASSERT_EQ(loaded.status, LoadStatus::ok);
        const FlipPlan plan = plan_flip(input);
        EXPECT_EQ(plan.rows, loaded.table.rows);
        EXPECT_EQ(plan.columns, loaded.table.columns);
        EXPECT_EQ(table_test::kinds(plan.warnings), table_test::kinds(loaded.measure_warnings));
        const std::string expected = flip_reference(loaded.table);
        for (const Mode& mode : modes) EXPECT_EQ(flip_bytes(input, mode), expected);
    }
}

}  // namespace

namespace {

// The transposed file by the definition alone: lines split at LF (a CR
// before it belongs to the line end), fields taken by take_field, every cell
// written by quote_field.
std::string flip_definition(const std::string& input) {
    std::vector<std::vector<std::string>> rows;
    std::vector<FieldWarning> warnings;
    for (std::string_view text = input; !text.empty();) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::vector<std::string> fields;
        while (!line.empty()) fields.push_back(take_field(line, warnings));
        rows.push_back(fields);
        text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    }
    std::size_t columns = 0;
    for (const auto& r : rows) columns = std::max(columns, r.size());
    std::string out;
    for (std::size_t i = 0; i < columns; ++i)
        for (std::size_t j = 0; j < rows.size(); ++j) {
            out += quote_field(i < rows[j].size() ? rows[j][i] : "");
            out += j + 1 < rows.size() ? "," : "\r\n";
        }
    return out;
}

// Fields of every length around the short copies' 32 bytes, in every form
// (plain, quoted for nothing, quoted around a comma or doubled quotes, with
// a bad quote), in inner rows, in the last row (whose separator is the line
// end) and at the very end of the file, against the definition.
TEST(WriteFlipped, FieldsAroundTheShortCopySize) {
    for (std::size_t n = 0; n <= 40; ++n) {
        const std::string text(n, 'a');
        std::string comma = text, doubled = text;
        if (n > 0) comma[n / 2] = ',';
        if (n > 1) doubled.replace(n / 2 - 1, 2, "\"\"");
        const std::string forms[] = {text, "\"" + text + "\"", "\"" + comma + "\"", "\"" + doubled + "\"",
                                     "\"" + text + "\"x" + text};
        std::string row;
        for (const std::string& f : forms) row += (row.empty() ? "" : ",") + f;
        for (const std::string& input : {row + "\n" + row + "\n" + row + "\n", row + "\r\n" + row}) {
            SCOPED_TRACE(testing::PrintToString(input));
            const std::string expected = flip_definition(input);
            for (const Mode& mode : modes) EXPECT_EQ(flip_bytes(input, mode), expected);
        }
    }
}

}  // namespace
