#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field_cases.h"
#include "field_walk_check.h"
#include "quote_field.h"
#include "take_field.h"
#include "test_files.h"

namespace {

using table_test::FieldCase;
using field_walk_check::Fields;
using field_walk_check::Walk;

// A case's fields and warnings in the recorder's terms: each warning with
// the field it belongs to (an unclosed field is the last; a bad quote's field
// is found by take_field below).
Fields expected_fields(const FieldCase& c) {
    Fields f = field_walk_check::reference_fields(c.line);
    std::vector<FieldWarning> kinds;
    for (const auto& w : f.warnings) kinds.push_back(w.first);
    EXPECT_EQ(f.texts, c.fields);
    EXPECT_EQ(kinds, c.warnings);
    return f;
}

// Every walk of the line with the masks of Masks, at the end of the
// readable memory and with room after it, in one go and taken up again
// after each field.
template <class Masks>
void expect_walks(const FieldCase& c, const Fields& expected) {
    const bool plain = field_walk_check::reference_plainly_quoted(c.line);
    for (const Walk walk : {Walk::chosen, Walk::any, Walk::plain}) {
        if (walk == Walk::plain && !plain) continue;
        for (const bool room : {false, true}) {
            for (const std::size_t stop_every : {0, 1}) {
                SCOPED_TRACE(testing::Message() << "walk " << static_cast<int>(walk) << ", room " << room
                                                << ", stop every " << stop_every);
                const field_walk_check::Recorder r = field_walk_check::walk_line<Masks>(c.line, walk, stop_every, room);
                EXPECT_EQ(r.fields, expected);
                EXPECT_EQ(r.faults, std::vector<std::string>{});
            }
        }
    }
    // The plain walk is chosen exactly for the lines the rule reads plainly.
    const std::string memory = c.line + std::string(64, ',');
    LineMasks kept;
    EXPECT_EQ(plainly_quoted<Masks>(memory.data(), memory.data() + c.line.size(), memory.data() + memory.size(), kept),
              plain);
}

// The one table of cases through every form of the field rule: take_field,
// both walks with both forms of the masks, and the loader (both passes).
TEST(FieldRule, CaseTableThroughEveryForm) {
    for (const FieldCase& c : table_test::field_cases()) {
        SCOPED_TRACE("line: " + c.line);
        const Fields expected = expected_fields(c);
        {
            SCOPED_TRACE("portable masks");
            expect_walks<bytes::PortableMasks>(c, expected);
        }
#if defined(__SSE2__)
        {
            SCOPED_TRACE("SSE2 masks");
            expect_walks<bytes::Sse2Masks>(c, expected);
        }
#endif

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
