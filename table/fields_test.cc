#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quote_field.h"
#include "take_field.h"
#include "test_files.h"

namespace {

// Each line's fields, and how many bad quotes one pass over it meets.
struct FieldCase {
    std::string line;
    std::vector<std::string> fields;
    uint64_t warnings;
};

const FieldCase field_cases[] = {
    {"a,b,c", {"a", "b", "c"}, 0},
    {"a,,b", {"a", "", "b"}, 0},
    {",a", {"", "a"}, 0},
    {"a,b,", {"a", "b"}, 0},  // a trailing comma adds no field
    {"a,,", {"a", ""}, 0},
    {",", {""}, 0},
    {"a,", {"a"}, 0},
    {"\"a,b\",c", {"a,b", "c"}, 0},
    {"\"say \"\"x\"\"\",y", {"say \"x\"", "y"}, 0},
    {"\"\"", {""}, 0},
    {"\"a\"\"", {"a\""}, 0},
    {"\"abc", {"ab"}, 0},              // the last character is taken as the closing quote
    {"\"ab\"c,d", {"ab\"c,"}, 1},      // the d is lost
    {" \"a\"", {" \"a\""}, 0},         // unquoted, taken literally
    {"\"", {""}, 0},                   // a lone quote: nothing follows it
    {"a\"b,c\"", {"a\"b", "c\""}, 0},  // quotes inside an unquoted field are ordinary
    {"\"a\"x\"y\",z", {"a\"x\"y", "z"}, 2},
    {" a , b ", {" a ", " b "}, 0},    // nothing is trimmed
};

TEST(TakeField, FieldTable) {
    for (const FieldCase& c : field_cases) {
        SCOPED_TRACE("line: " + c.line);

        std::string_view rest = c.line;
        std::vector<std::string> taken;
        uint64_t warnings = 0;
        while (!rest.empty()) taken.push_back(take_field(rest, warnings));
        EXPECT_EQ(taken, c.fields);
        EXPECT_EQ(warnings, c.warnings);

        // Loaded as a file, the line gives the same cells, and each bad quote
        // is met once by each of the two passes.
        const LoadResult loaded = table_test::load_file_bytes(c.line + "\r\n");
        ASSERT_EQ(loaded.status, LoadStatus::ok);
        EXPECT_EQ(loaded.measure_warnings, c.warnings);
        EXPECT_EQ(loaded.fill_warnings, c.warnings);
        const TextTable& table = loaded.table;
        EXPECT_EQ(table.rows, 1);
        ASSERT_EQ(table.columns, static_cast<int32_t>(c.fields.size()));
        for (int32_t col = 1; col <= table.columns; ++col) EXPECT_EQ(table.cell(col, 1), c.fields[col - 1]);
    }
}

TEST(TakeField, LeavesTheRestOfTheLine) {
    std::string_view line = "\"x\"\"y\",rest,\"of\"";
    uint64_t warnings = 0;
    EXPECT_EQ(take_field(line, warnings), "x\"y");
    EXPECT_EQ(line, "rest,\"of\"");
    EXPECT_EQ(take_field(line, warnings), "rest");
    EXPECT_EQ(line, "\"of\"");
    EXPECT_EQ(warnings, 0u);
}

TEST(QuoteField, QuotesOnlyForCommaOrDoubleQuote) {
    EXPECT_EQ(quote_field("a,b"), "\"a,b\"");
    EXPECT_EQ(quote_field("say \"x\""), "\"say \"\"x\"\"\"");
    EXPECT_EQ(quote_field("\""), "\"\"\"\"");
    EXPECT_EQ(quote_field("plain"), "plain");
    EXPECT_EQ(quote_field(""), "");
    EXPECT_EQ(quote_field("  blanks  "), "  blanks  ");
    EXPECT_EQ(quote_field("tab\tcr\r"), "tab\tcr\r");
}

TEST(QuoteField, TakeFieldReadsBackWhatQuoteFieldWrites) {
    for (std::string text : {"a,b", "\"", "say \"x\"", ",", "\"\",\"\"", "x\"", "plain"}) {
        std::string line = quote_field(text) + ",next";
        std::string_view rest = line;
        uint64_t warnings = 0;
        EXPECT_EQ(take_field(rest, warnings), text);
        EXPECT_EQ(rest, "next");
        EXPECT_EQ(warnings, 0u);
    }
}

}  // namespace
