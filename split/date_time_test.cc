/*
 * Unit tests for the date-time readers; each test drives one function over a table of inputs and
 * expected results. Output records are filled with 9s before each call, so an expected zero proves
 * the reader reset that field. Rejected texts are checked for both the false return and the exact
 * message.
 */
#include "date_time.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct IntCase {
    const char* text;
    int32_t value;
};

TEST(TextToInt, ReadsDecimalAndPrefixedBases) {
    // "&O78" stops at 8 and gives 7, and "&B102" stops at 2 and gives 2. "&x1" and "\t&H10" reach
    // the decimal reading at the '&' and give 0, while " &H10" takes the prefix after a skipped
    // space.
    const IntCase cases[] = {
        {"  42", 42},  {"&H1F", 31}, {"&h1f", 31},  {"&b101", 5},  {"&o17", 15},
        {"&x1", 0},    {"+5", 5},    {"3.9", 3},    {"12ab", 12},  {"ab", 0},
        {"", 0},       {"-07", -7},  {"&", 0},      {"&H", 0},     {"&HG1", 0},
        {"&O78", 7},   {"&B102", 2}, {" \t\r\n-3", -3}, {"- 3", 0}, {"&H-1", 0},
        {" &H10", 16}, {"\t&H10", 0}, {"++1", 0},   {"0100", 100},
    };
    for (const IntCase& c : cases) EXPECT_EQ(text_to_int(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextToInt, SaturatesBeyondThe32BitRange) {
    // Magnitudes are capped at 2147483648, so "-2147483649" and longer negatives land on
    // int32_min. Every larger positive, in any base, lands on int32_max.
    const IntCase cases[] = {
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", -2147483647 - 1},
        {"99999999999999999999999999999", 2147483647},
        {"-99999999999999999999999999999", -2147483647 - 1},
        {"&H7FFFFFFF", 2147483647},
        {"&HFFFFFFFFFFFFFFFFFFFF", 2147483647},
        {"&B11111111111111111111111111111111111", 2147483647},
    };
    for (const IntCase& c : cases) EXPECT_EQ(text_to_int(c.text), c.value) << c.text;
}

TEST(IsSingleUnit, AtMostOneNonzeroFieldWhenNoneIsNegative) {
    EXPECT_TRUE(is_single_unit(DateTime{}));
    EXPECT_TRUE(is_single_unit(DateTime{0, 0, 7, 0, 0, 0}));
    EXPECT_TRUE(is_single_unit(DateTime{0, 0, 0, 0, 0, 2147483647}));
    // A field of -1 is a zero factor: the product is 0 and the sum 1 + (-1) is also 0, so the step
    // passes.
    EXPECT_TRUE(is_single_unit(DateTime{0, 0, -1, 0, 0, 0}));
    // Two nonzero fields give a sum of 3 against a product of 4.
    EXPECT_FALSE(is_single_unit(DateTime{0, 1, 1, 0, 0, 0}));
    EXPECT_FALSE(is_single_unit(DateTime{1, 0, 0, 0, 0, 1}));
    // The formula itself, evaluated exactly: (-3)+(-3)+(-3)+1 = (-2)(-2)(-2).
    EXPECT_TRUE(is_single_unit(DateTime{-3, -3, -3, 0, 0, 0}));
    // Products far beyond 64 bits must not wrap into a false match.
    const int32_t big = 2147483647;
    // Factors of 2147483648 overflow 64 bits at the third multiplication (2^62 times 2^31), so the
    // result is false instead of a comparison with a wrapped product.
    EXPECT_FALSE(is_single_unit(DateTime{big, big, big, big, big, big}));
    // Each factor is -2147483646, so the product overflows in the same way. The sum, about
    // -1.3e10, could never match it anyway.
    EXPECT_FALSE(is_single_unit(DateTime{-big, -big, -big, -big, -big, -big}));
    // A zero factor late in the list makes the product 0 whatever came before.
    // (sum + 1 = 0), even though the other factors multiply beyond 64 bits.
    EXPECT_TRUE(is_single_unit(DateTime{big, big, -big, -big, 0, -1}));
    // The 0 and -1 cancel the sum's leading 1, leaving 4 * 2147483647, which is not 0, so the zero
    // factor alone does not make this pass.
    EXPECT_FALSE(is_single_unit(DateTime{big, big, big, big, 0, -1}));
}

struct StepCase {
    const char* text;
    DateTime step;
    DateUnit unit;  // after set_date_unit from an unset unit
};

bool same(const DateTime& a, const DateTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
}

TEST(ParseStep, AcceptedTextsAndTheUnitTheyChoose) {
    // "-10000" becomes year -1 through truncating division. "", "0" and "0.00" are all accepted
    // zero steps that leave the unit as none.
    const StepCase cases[] = {
        {"1", {0, 0, 1, 0, 0, 0}, DateUnit::day},
        {"7", {0, 0, 7, 0, 0, 0}, DateUnit::day},
        {"100", {0, 1, 0, 0, 0, 0}, DateUnit::month},
        {"300", {0, 3, 0, 0, 0, 0}, DateUnit::month},
        {"10000", {1, 0, 0, 0, 0, 0}, DateUnit::year},
        {"-10000", {-1, 0, 0, 0, 0, 0}, DateUnit::year},
        {"0.01", {0, 0, 0, 1, 0, 0}, DateUnit::hour},
        {"0.0030", {0, 0, 0, 0, 30, 0}, DateUnit::minute},
        {"0.000015", {0, 0, 0, 0, 0, 15}, DateUnit::second},
        {"0", {}, DateUnit::none},
        {"", {}, DateUnit::none},
        {"0.00", {}, DateUnit::none},
        {"-1", {0, 0, -1, 0, 0, 0}, DateUnit::day},
        {"0.1x", {0, 0, 0, 1, 0, 0}, DateUnit::hour},  // digits are not validated
    };
    for (const StepCase& c : cases) {
        // Filling every field with 9 shows that parse_step resets the whole record before reading.
        DateTime step{9, 9, 9, 9, 9, 9};
        std::string message;
        ASSERT_TRUE(parse_step(c.text, step, message)) << c.text;
        EXPECT_TRUE(same(step, c.step)) << c.text;
        EXPECT_EQ(message, "") << c.text;
        DateUnit unit = DateUnit::none;
        set_date_unit(step, unit);
        EXPECT_EQ(unit, c.unit) << c.text;
    }
}

TEST(ParseStep, RejectedTextsWithTheirMessages) {
    // "0.5", "0." and "0.01." fail on fraction lengths of 1, 0 and 3. "0.0130" and "0.001530" fail
    // because their leading pairs are not zeros.
    const std::pair<const char*, const char*> cases[] = {
        {"101", "Badly formatted unit: 101"},
        {"10100", "Badly formatted unit: 10100"},
        {"1.5", "Badly formatted unit - no '.' needed: 1.5"},
        {".01", "Badly formatted unit - no '.' needed: .01"},
        {"00.01", "Badly formatted unit - no '.' needed: 00.01"},
        {"0.5", "Badly formatted unit: 0.5"},
        {"0.0130", "Badly formatted unit: 0.0130"},
        {"0.001530", "Badly formatted unit: 0.001530"},
        {"0.", "Badly formatted unit: 0."},
        {"0.01.", "Badly formatted unit: 0.01."},
    };
    for (const auto& [text, expected] : cases) {
        DateTime step;
        std::string message;
        EXPECT_FALSE(parse_step(text, step, message)) << text;
        EXPECT_EQ(message, expected);
    }
}

TEST(SetDateUnit, ZeroStepLeavesTheUnitAsItIs) {
    // Starting from month shows that a zero step keeps an existing unit, not only none.
    DateUnit unit = DateUnit::month;
    set_date_unit(DateTime{}, unit);
    EXPECT_EQ(unit, DateUnit::month);
    set_date_unit(DateTime{0, 0, 0, 0, 0, 5}, unit);
    EXPECT_EQ(unit, DateUnit::second);
    EXPECT_EQ(date_unit_name(unit), "second");
    EXPECT_EQ(date_unit_name(DateUnit::none), "");
}

struct DateCase {
    DateUnit unit;
    const char* text;
    DateTime date;
};

TEST(ParseDate, AcceptedTextsByUnit) {
    // "201001" under a yearly unit and "201003" under a daily one are not short forms for those
    // units, so each splits into year "20", month "10" and a day from the last two digits.
    // "-0010101" reads year "-001", which is -1. "-999999999990101" saturates its year to
    // int32_min, which the large-year test lets through.
    const DateCase cases[] = {
        {DateUnit::year, "2010", {2010, 0, 0, 0, 0, 0}},
        {DateUnit::year, "2010.15", {2010, 0, 0, 0, 0, 0}},
        {DateUnit::year, "20100000", {2010, 0, 0, 0, 0, 0}},
        {DateUnit::year, "201001", {20, 10, 1, 0, 0, 0}},
        {DateUnit::month, "201003", {2010, 3, 0, 0, 0, 0}},
        {DateUnit::month, "201003.12", {2010, 3, 0, 0, 0, 0}},
        {DateUnit::month, "20100315", {2010, 3, 15, 0, 0, 0}},
        {DateUnit::day, "201003", {20, 10, 3, 0, 0, 0}},
        {DateUnit::day, "20100315", {2010, 3, 15, 0, 0, 0}},
        {DateUnit::day, "20100315.", {2010, 3, 15, 0, 0, 0}},
        {DateUnit::hour, "20100315.14", {2010, 3, 15, 14, 0, 0}},
        {DateUnit::minute, "20100315.1430", {2010, 3, 15, 14, 30, 0}},
        {DateUnit::second, "20100315.143059", {2010, 3, 15, 14, 30, 59}},
        {DateUnit::none, "20100315.143059", {2010, 3, 15, 14, 30, 59}},
        {DateUnit::day, "20100231", {2010, 2, 31, 0, 0, 0}},
        {DateUnit::day, "99991231", {9999, 12, 31, 0, 0, 0}},
        {DateUnit::day, "-0010101", {-1, 1, 1, 0, 0, 0}},
        {DateUnit::day, "10101", {1, 1, 1, 0, 0, 0}},
        {DateUnit::day, "2010-12-31", {2010, 2, 31, 0, 0, 0}},
        {DateUnit::day, "-9999999", {-999, 99, 99, 0, 0, 0}},
        {DateUnit::day, "-999999999990101", {-2147483647 - 1, 1, 1, 0, 0, 0}},
    };
    for (const DateCase& c : cases) {
        DateTime date{9, 9, 9, 9, 9, 9};
        std::string message;
        ASSERT_TRUE(parse_date(c.text, date, c.unit, message))
            << c.text << " under " << date_unit_name(c.unit);
        EXPECT_TRUE(same(date, c.date)) << c.text << " under " << date_unit_name(c.unit);
    }
}

TEST(ParseDate, RejectedTextsWithTheirMessages) {
    // ".20100101" has an empty date part before its dot. "99999999999999" saturates its year to
    // int32_max. "20100315.14.30" leaves the five-character time part "14.30".
    const std::pair<DateCase, const char*> cases[] = {
        {{DateUnit::month, "2010", {}}, "Error: date too short: 2010"},
        {{DateUnit::day, "2010", {}}, "Error: date too short: 2010"},
        {{DateUnit::year, "201", {}}, "Error: date too short: 201"},
        {{DateUnit::none, "", {}}, "Error: date too short: "},
        {{DateUnit::day, ".20100101", {}}, "Error: date too short: .20100101"},
        {{DateUnit::day, "100000101", {}}, "Error: date has a very large year: 100000101"},
        {{DateUnit::day, "99999999999999", {}},
         "Error: date has a very large year: 99999999999999"},
        {{DateUnit::day, "20100315.1", {}},
         "Error: incorrect number of digits in time: 20100315.1"},
        {{DateUnit::day, "20100315.143", {}},
         "Error: incorrect number of digits in time: 20100315.143"},
        {{DateUnit::day, "20100315.14301", {}},
         "Error: incorrect number of digits in time: 20100315.14301"},
        {{DateUnit::day, "20100315.1430001", {}},
         "Error: incorrect number of digits in time: 20100315.1430001"},
        {{DateUnit::day, "20100315.14.30", {}},
         "Error: incorrect number of digits in time: 20100315.14.30"},
    };
    for (const auto& [c, expected] : cases) {
        DateTime date;
        std::string message;
        EXPECT_FALSE(parse_date(c.text, date, c.unit, message)) << c.text;
        EXPECT_EQ(message, expected);
    }
}

TEST(CopyDate, CopiesEveryFieldFromTheFirstArgument) {
    // Distinct values in each of the six fields make any swapped or missed field show.
    const DateTime source{1, 2, 3, 4, 5, 6};
    DateTime destination;
    copy_date(source, destination);
    EXPECT_TRUE(same(destination, source));
}

}  // namespace
