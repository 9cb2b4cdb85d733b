#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "take_field.h"
#include "test_files.h"

namespace {

using table_test::load_bytes;

// Every cell (1..columns, 1..rows), row by row.
std::vector<std::vector<std::string>> cells(const TextTable& t) {
    std::vector<std::vector<std::string>> all;
    for (int32_t r = 1; r <= t.rows; ++r) {
        std::vector<std::string> row;
        for (int32_t c = 1; c <= t.columns; ++c) row.emplace_back(t.cell(c, r));
        all.push_back(row);
    }
    return all;
}

using Grid = std::vector<std::vector<std::string>>;

TEST(LoadTable, RaggedRowsLeaveTheirTailsEmpty) {
    TextTable t = load_bytes("a,b,c\nd\ne,f\n");
    EXPECT_EQ(t.columns, 3);
    EXPECT_EQ(t.rows, 3);
    EXPECT_EQ(cells(t), (Grid{{"a", "b", "c"}, {"d", "", ""}, {"e", "f", ""}}));
    // Row 0, column 0 and addresses past the table are empty.
    EXPECT_EQ(t.cell(0, 1), "");
    EXPECT_EQ(t.cell(1, 0), "");
    EXPECT_EQ(t.cell(4, 1), "");
    EXPECT_EQ(t.cell(1, 4), "");
    EXPECT_EQ(t.cell(-1, -1), "");
}

TEST(LoadTable, LineEnds) {
    struct Case {
        std::string bytes;
        int32_t columns, rows;
        Grid grid;
    };
    const Case cases[] = {
        {"", 0, 0, {}},
        {"\n", 0, 1, {{}}},
        {"\r\n", 0, 1, {{}}},
        {"\n\n", 0, 2, {{}, {}}},
        {"a,b", 2, 1, {{"a", "b"}}},                              // no final line end
        {"a,b\n", 2, 1, {{"a", "b"}}},                            // a final LF adds no row
        {"a,b\n\n", 2, 2, {{"a", "b"}, {"", ""}}},                // two LFs make an empty row
        {"a,b\r\nc\r\n", 2, 2, {{"a", "b"}, {"c", ""}}},          // CR LF as LF
        {"a,b\nc\n", 2, 2, {{"a", "b"}, {"c", ""}}},
        {"x\n\ny,z\n", 2, 3, {{"x", ""}, {"", ""}, {"y", "z"}}},  // a blank line is a row
        {"a\rb,c\r\r\n", 2, 1, {{"a\rb", "c\r"}}},                // only the CR before LF is a line end
        {"a\r", 1, 1, {{"a\r"}}},                                 // a CR at the very end is data
        {"\xEF\xBB\xBFid,\xC3\xA9t\xC3\xA9\n", 2, 1, {{"\xEF\xBB\xBFid", "\xC3\xA9t\xC3\xA9"}}},  // bytes kept
        {std::string("a\0b,c", 5), 2, 1, {{std::string("a\0b", 3), "c"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        TextTable t = load_bytes(c.bytes);
        EXPECT_EQ(t.columns, c.columns);
        EXPECT_EQ(t.rows, c.rows);
        EXPECT_EQ(cells(t), c.grid);
    }
}

TEST(LoadTable, QuotedCellsDecodedBesideTheirNeighbours) {
    // Decoding shortens a quoted cell in place; the cells after it on the
    // line and on later lines must be untouched.
    TextTable t = load_bytes("\"x\"\"y\",z,\"p,q\"\n\"\"\"\"\"\",\"\",\"m\"\"\n\"tail");
    EXPECT_EQ(cells(t), (Grid{{"x\"y", "z", "p,q"}, {"\"\"", "", "m\""}, {"tail", "", ""}}));
}

TEST(LoadTable, MeasureCountsEveryField) {
    TableSize size = measure_csv("a,b,c\n\n\"q,r\",s\nt,");
    EXPECT_EQ(size.columns, 3);
    EXPECT_EQ(size.rows, 4);
    EXPECT_EQ(size.fields, 6u);
}

TEST(LoadTable, LongCells) {
    std::string big(20'000'000, 'x');
    big[12'345'678] = 'y';
    TextTable t = load_bytes("a," + big + ",b\n\"" + big + "\"\"\",c\n");
    EXPECT_EQ(t.columns, 3);
    EXPECT_EQ(t.cell(1, 1), "a");
    EXPECT_EQ(t.cell(2, 1), big);
    EXPECT_EQ(t.cell(3, 1), "b");
    EXPECT_EQ(t.cell(1, 2), big + "\"");
    EXPECT_EQ(t.cell(2, 2), "c");
}

// Each pass keeps its warnings in the order of the file, however many: a
// line "a"b has one bad quote, a line "ab one unclosed field.
TEST(LoadTable, WarningsKeepTheirOrder) {
    std::mt19937 random(99);
    std::string file;
    std::vector<FieldWarning> expected;
    for (int line = 0; line < 5000; ++line) {
        const bool unclosed = random() % 3 == 0;
        file += unclosed ? "\"ab\n" : "\"a\"b\n";
        expected.push_back(unclosed ? FieldWarning::unclosed_quote : FieldWarning::unexpected_quote);
    }
    const LoadResult loaded = table_test::load_file_bytes(file);
    ASSERT_EQ(loaded.status, LoadStatus::ok);
    EXPECT_EQ(table_test::kinds(loaded.measure_warnings), expected);
    EXPECT_EQ(table_test::kinds(loaded.fill_warnings), expected);
}

// Loading never ends the program: what stops it comes back as a status.
TEST(LoadTable, FailuresComeBackAsAStatus) {
    // The process's own memory opens, but reading it from its start fails
    // (nothing is mapped at address 0).
    const int fd = open("/proc/self/mem", O_RDONLY);
    ASSERT_GE(fd, 0);
    const LoadResult unreadable = load_table(fd);
    close(fd);
    EXPECT_EQ(unreadable.status, LoadStatus::cannot_read);
    EXPECT_EQ(unreadable.measure_warnings.size, 0u);

    // A table of more fields than any memory holds: the filling pass stops
    // before it starts, so it has met no bad quote yet.
    LoadResult loaded = table_test::load_file_bytes("\"a\"b,c\n");
    ASSERT_EQ(loaded.status, LoadStatus::ok);
    TableSize impossible;
    impossible.columns = 2;
    impossible.rows = 1;
    impossible.fields = uint64_t{1} << 61;
    WarningList warnings;
    EXPECT_EQ(fill_table(loaded.table, impossible, warnings), LoadStatus::out_of_memory);
    EXPECT_EQ(warnings.size, 0u);
}

// A file longer than the limit, and one that never ends (a device that keeps
// giving bytes), are too large: the reading stops one byte past the limit.
TEST(ReadWholeFile, StopsAtTheLimit) {
    constexpr uint64_t limit = 100000;  // more than the first buffer of a pipe, so that it grows
    for (const uint64_t length : {limit - 1, limit, limit + 1}) {
        SCOPED_TRACE(length);
        const std::string bytes(length, 'x');
        table_test::TempFile file(bytes);
        const int fd = open(file.path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        sys::BigArray<char> text;
        size_t size = 0;
        const LoadStatus status = read_whole_file(fd, text, size, limit);
        close(fd);
        if (length <= limit) {
            ASSERT_EQ(status, LoadStatus::ok);
            EXPECT_EQ(std::string_view(text.get(), size), bytes);
        } else {
            EXPECT_EQ(status, LoadStatus::too_large);
        }
    }
    const int zero = open("/dev/zero", O_RDONLY);
    ASSERT_GE(zero, 0);
    sys::BigArray<char> text;
    size_t size = 0;
    EXPECT_EQ(read_whole_file(zero, text, size, limit), LoadStatus::too_large);
    close(zero);
}

}  // namespace

namespace {

// The loader against take_field, the field rule taken literally, on many
// random lines: the same cells, and the same warnings in the same order in
// each pass.
TEST(LoadTable, RandomLinesFollowTheFieldRules) {
    std::mt19937 random(2024);
    const std::string alphabet = "ab,\"\" \r";  // quotes and commas often
    for (int round = 0; round < 30; ++round) {
        std::string file;
        std::vector<std::vector<std::string>> expected;
        std::vector<FieldWarning> expected_warnings;
        const int lines = 1 + static_cast<int>(random() % 40);
        for (int l = 0; l < lines; ++l) {
            std::string line;
            for (int k = static_cast<int>(random() % 30); k > 0; --k) line += alphabet[random() % alphabet.size()];
            if (!line.empty() && line.back() == '\r') line += 'x';  // keep the CR inside the line
            std::vector<std::string> fields;
            for (std::string_view rest = line; !rest.empty();) fields.push_back(take_field(rest, expected_warnings));
            expected.push_back(fields);
            file += line + (random() % 2 ? "\n" : "\r\n");
        }
        const LoadResult loaded = table_test::load_file_bytes(file);
        ASSERT_EQ(loaded.status, LoadStatus::ok);
        EXPECT_EQ(table_test::kinds(loaded.measure_warnings), expected_warnings);
        EXPECT_EQ(table_test::kinds(loaded.fill_warnings), expected_warnings);
        const TextTable& t = loaded.table;
        ASSERT_EQ(t.rows, lines);
        size_t widest = 0;
        for (const auto& row : expected) widest = std::max(widest, row.size());
        ASSERT_EQ(t.columns, static_cast<int32_t>(widest));
        for (int32_t r = 1; r <= t.rows; ++r)
            for (int32_t c = 1; c <= t.columns + 1; ++c) {
                const auto& row = expected[static_cast<size_t>(r - 1)];
                const std::string want = static_cast<size_t>(c) <= row.size() ? row[static_cast<size_t>(c - 1)] : "";
                EXPECT_EQ(t.cell(c, r), want) << "cell " << c << "," << r << " of " << testing::PrintToString(file);
            }
    }
}

}  // namespace
