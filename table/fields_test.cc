#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quote_field.h"
#include "take_field.h"
#include "test_files.h"

namespace {

constexpr FieldWarning bad = FieldWarning::unexpected_quote;
constexpr FieldWarning unclosed = FieldWarning::unclosed_quote;

// Each line's fields, and the warnings one pass over it meets, in order.
struct FieldCase {
    std::string line;
    std::vector<std::string> fields;
    std::vector<FieldWarning> warnings;
};

const FieldCase field_cases[] = {
    {"a,b,c", {"a", "b", "c"}, {}},
    {"a,,b", {"a", "", "b"}, {}},
    {",a", {"", "a"}, {}},
    {"a,b,", {"a", "b"}, {}},  // a trailing comma adds no field
    {"a,,", {"a", ""}, {}},
    {",", {""}, {}},
    {"a,", {"a"}, {}},
    {"\"a,b\",c", {"a,b", "c"}, {}},
    {"\"say \"\"x\"\"\",y", {"say \"x\"", "y"}, {}},
    {"\"\"", {""}, {}},
    {"\"a\"\"", {"a\""}, {}},
    {"\"ab\"", {"ab"}, {}},               // closed at the end of the line
    {"\"abc", {"abc"}, {unclosed}},        // never closed: the last character is kept
    {"\"a", {"a"}, {unclosed}},
    {"\"a,b", {"a,b"}, {unclosed}},        // the comma is inside the open field
    {"x,\"12,5", {"x", "12,5"}, {unclosed}},
    {"\"ab\"c,d", {"ab\"c,d"}, {bad, unclosed}},
    {"\"a\"bc", {"a\"bc"}, {bad, unclosed}},
    {"\"ab\"c", {"ab\"c"}, {bad}},         // the bad pair takes the last character: nothing left to close
    {"\"a\"\"b\"", {"a\"b"}, {}},
    {" \"a\"", {" \"a\""}, {}},         // unquoted, taken literally
    {"\"", {""}, {}},                   // a lone quote: nothing follows it
    {"a\"b,c\"", {"a\"b", "c\""}, {}},  // quotes inside an unquoted field are ordinary
    {"\"a\"x\"y\",z", {"a\"x\"y", "z"}, {bad, bad}},
    {"\"a\"x,\"y", {"a\"x,\"y"}, {bad, bad}},  // still quoted after a bad quote: the comma stays in
    {" a , b ", {" a ", " b "}, {}},    // nothing is trimmed
};

TEST(TakeField, FieldTable) {
    for (const FieldCase& c : field_cases) {
        SCOPED_TRACE("line: " + c.line);

        std::string_view rest = c.line;
        std::vector<std::string> taken;
        std::vector<FieldWarning> warnings;
        while (!rest.empty()) taken.push_back(take_field(rest, warnings));
        EXPECT_EQ(taken, c.fields);
        EXPECT_EQ(warnings, c.warnings);

        // Loaded as a file, the line gives the same cells, and each warning
        // is met once by each of the two passes.
        const LoadResult loaded = table_test::load_file_bytes(c.line + "\r\n");
        ASSERT_EQ(loaded.status, LoadStatus::ok);
        EXPECT_EQ(table_test::kinds(loaded.measure_warnings), c.warnings);
        EXPECT_EQ(table_test::kinds(loaded.fill_warnings), c.warnings);
        const TextTable& table = loaded.table;
        EXPECT_EQ(table.rows, 1);
        ASSERT_EQ(table.columns, static_cast<int32_t>(c.fields.size()));
        for (int32_t col = 1; col <= table.columns; ++col) EXPECT_EQ(table.cell(col, 1), c.fields[col - 1]);
    }
}

TEST(TakeField, LeavesTheRestOfTheLine) {
    std::string_view line = "\"x\"\"y\",rest,\"of\"";
    std::vector<FieldWarning> warnings;
    EXPECT_EQ(take_field(line, warnings), "x\"y");
    EXPECT_EQ(line, "rest,\"of\"");
    EXPECT_EQ(take_field(line, warnings), "rest");
    EXPECT_EQ(line, "\"of\"");
    EXPECT_TRUE(warnings.empty());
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
        std::vector<FieldWarning> warnings;
        EXPECT_EQ(take_field(rest, warnings), text);
        EXPECT_EQ(rest, "next");
        EXPECT_TRUE(warnings.empty());
    }
}

}  // namespace
