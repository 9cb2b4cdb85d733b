/*
 * Checks each formatter against tables of expected texts, streaming the case's text on failure so
 * that it is named. Also checks that step and date texts read back through parse_step and
 * parse_date to the same fields.
 */
#include "formatting.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(IntToText, PlainDecimal) {
    EXPECT_EQ(int_to_text(0), "0");
    EXPECT_EQ(int_to_text(-5), "-5");
    EXPECT_EQ(int_to_text(101), "101");
    // The 32-bit minimum is printed whole, with no negation on the way.
    EXPECT_EQ(int_to_text(std::numeric_limits<int32_t>::min()), "-2147483648");
}

TEST(FormatNumber, MaskGivesTheMinimumDigitCount) {
    const struct {
        const char* mask;
        int64_t value;
        const char* text;
    } cases[] = {
        {"00", 5, "05"},       {"00", 30, "30"},         {"00", 123, "123"},
        {"00", -1, "-01"},     {"0000", 1, "0001"},      {"0000", 2010, "2010"},
        {"0000", 12345, "12345"}, {"00", 0, "00"},       {"0000", -3, "-0003"},
        {"00", std::numeric_limits<int32_t>::min(), "-2147483648"},
    };
    // The mask sets a minimum, not a maximum: 123 keeps three digits under "00", and a negative
    // value puts "-" before the padding.
    for (const auto& c : cases) EXPECT_EQ(format_number(c.value, c.mask), c.text);
}

// Fields out of range are not checked, only cut to their last two characters. Month 123 gives
// "00000123" and so "23", and day -5 gives "00000-5" and so "-5", hence "201023-5". A year of four
// or more digits, the 32-bit minimum included, is written unpadded.
TEST(FormatDate, ByUnit) {
    using U = DateUnit;
    const struct {
        U unit;
        DateTime date;
        const char* text;
    } cases[] = {
        {U::day, {2010, 3, 15, 0, 0, 0}, "20100315"},
        {U::day, {2010, 3, 15, 0, 0, 1}, "20100315.000001"},
        {U::hour, {2010, 3, 15, 0, 0, 0}, "20100315"},
        {U::second, {2010, 3, 15, 14, 30, 0}, "20100315.143000"},
        {U::none, {2010, 3, 15, 14, 0, 0}, "20100315.140000"},
        {U::month, {2010, 3, 31, 0, 0, 0}, "20100300"},
        {U::month, {2010, 3, 31, 12, 0, 0}, "20100300"},
        {U::year, {2010, 3, 0, 0, 0, 0}, "20100000"},
        {U::day, {5, 1, 2}, "00050102"},
        {U::day, {50, 1, 2}, "00500102"},
        {U::day, {0, 1, 2}, "00000102"},
        {U::day, {-5, 1, 2}, "-00050102"},
        {U::day, {-50, 1, 2}, "-00500102"},
        {U::day, {-999, 1, 2}, "-09990102"},
        {U::day, {-1234, 1, 2}, "-12340102"},
        {U::day, {12345, 1, 2}, "123450102"},
        {U::day, {999, 1, 2}, "09990102"},
        {U::day, {1000, 1, 2}, "10000102"},
        {U::day, {2010, 2, 31}, "20100231"},
        {U::day, {2010, 123, -5, 0, 0, 0}, "201023-5"},
        {U::day, {2010, 1, 1, 0, -1, 100}, "20100101.00-100"},
        {U::year, {-5, 0, 0}, "-00050000"},
        {U::month, {-1234, 7, 0}, "-12340700"},
        {U::day, {std::numeric_limits<int32_t>::min(), 1, 1}, "-21474836480101"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_date(c.date, c.unit), c.text) << c.text;
    }
}

// A negative field keeps its minus ahead of the padding, so day -1 gives "000000" followed by
// "-01". {0, 2, 3, ...} shows that the fields after the first nonzero one are dropped.
TEST(FormatStep, FirstNonzeroFieldDecides) {
    const struct {
        DateTime step;
        const char* text;
    } cases[] = {
        {{1, 0, 0, 0, 0, 0}, "00010000"},  {{5, 0, 0, 0, 0, 0}, "00050000"},
        {{0, 1, 0, 0, 0, 0}, "00000100"},  {{0, 3, 0, 0, 0, 0}, "00000300"},
        {{0, 0, 1, 0, 0, 0}, "00000001"},  {{0, 0, 7, 0, 0, 0}, "00000007"},
        {{0, 0, -1, 0, 0, 0}, "000000-01"}, {{0, 0, 0, 1, 0, 0}, "0.01"},
        {{0, 0, 0, 12, 0, 0}, "0.12"},     {{0, 0, 0, 0, 1, 0}, "0.0001"},
        {{0, 0, 0, 0, 30, 0}, "0.0030"},   {{0, 0, 0, 0, 0, 1}, "0.000001"},
        {{0, 0, 0, 0, 0, 15}, "0.000015"}, {{}, ""},
        {{12345, 0, 0, 0, 0, 0}, "123450000"},
        {{-1, 0, 0, 0, 0, 0}, "-00010000"},
        {{0, 2, 3, 0, 0, 0}, "00000200"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_step(c.step), c.text) << c.text;
}

// Every positive step the reader accepts comes back from its text unchanged.
TEST(FormatStep, ReadsBackThroughParseStep) {
    // Each of the six fields is tried alone with values from 1 to 99, plus a six-digit year whose
    // text, "2147480000", is ten characters long.
    std::vector<DateTime> steps;
    for (int32_t v : {1, 2, 7, 12, 30, 59, 99}) {
        steps.push_back({0, 0, 0, 0, 0, v});
        steps.push_back({0, 0, 0, 0, v, 0});
        steps.push_back({0, 0, 0, v, 0, 0});
        steps.push_back({0, 0, v, 0, 0, 0});
        steps.push_back({0, v, 0, 0, 0, 0});
        steps.push_back({v, 0, 0, 0, 0, 0});
    }
    steps.push_back({214748, 0, 0, 0, 0, 0});
    for (const DateTime& step : steps) {
        const std::string text = format_step(step);
        DateTime back;
        std::string message;
        ASSERT_TRUE(parse_step(text, back, message)) << text;
        EXPECT_TRUE(back.year == step.year && back.month == step.month && back.day == step.day &&
                    back.hour == step.hour && back.minute == step.minute &&
                    back.second == step.second)
            << text;
    }
}

// Dates below year 10000 are written in a shape the reader takes back under
// the same unit.
TEST(FormatDate, ReadsBackThroughParseDate) {
    // Every case leaves at zero the fields its unit does not write, since format_date writes no
    // day under month or year units and no time at midnight.
    const struct {
        DateUnit unit;
        DateTime date;
    } cases[] = {
        {DateUnit::year, {2010, 0, 0}},        {DateUnit::year, {-5, 0, 0}},
        {DateUnit::month, {2010, 3, 0}},       {DateUnit::month, {7, 12, 0}},
        {DateUnit::day, {2010, 3, 15}},        {DateUnit::day, {-5, 3, 15}},
        {DateUnit::hour, {2010, 3, 15, 14}},   {DateUnit::minute, {2010, 3, 15, 14, 30}},
        {DateUnit::second, {2010, 3, 15, 14, 30, 59}}, {DateUnit::none, {9999, 12, 31}},
        {DateUnit::day, {-12345, 1, 1}},
    };
    for (const auto& c : cases) {
        const std::string text = format_date(c.date, c.unit);
        DateTime back;
        std::string message;
        ASSERT_TRUE(parse_date(text, back, c.unit, message)) << text;
        EXPECT_TRUE(back.year == c.date.year && back.month == c.date.month &&
                    back.day == c.date.day && back.hour == c.date.hour &&
                    back.minute == c.date.minute && back.second == c.date.second)
            << text;
    }
}

// "M2" loses its digit and gives "m", and "1990 = 100" has no letters, so it gives the empty text.
// "x -/ y" collapses three separators into one blank, and the UTF-8 bytes of "Caf\xc3\xa9" are
// dropped. "Consumer prices, all items" gives "con" and "pri", then stops at six.
TEST(AbbreviateTitle, ThreeLettersPerWordCutAtSix) {
    const std::pair<const char*, const char*> cases[] = {
        {"Gross Domestic Product", "grodom"},
        {"GDP", "gdp"},
        {"Unemployment rate", "unerat"},
        {"Consumer prices, all items", "conpri"},
        {"CPI-U", "cpiu"},
        {"R&D spending", "rdspen"},
        {"M2", "m"},
        {"a/b/c/d/e/f/g", "abcdef"},
        {"1990 = 100", ""},
        {"", ""},
        {"  Real  GDP  ", "reagdp"},
        {"Real\tgdp", "reagdp"},
        {"ab cd", "abcd"},
        {"a b", "ab"},
        {"x -/ y", "xy"},
        {"Caf\xc3\xa9 au lait", "cafaul"},
        {"Sunspots", "sunspo"},
    };
    for (const auto& [title, abbreviation] : cases) {
        EXPECT_EQ(abbreviate_title(title), abbreviation) << title;
    }
}

}  // namespace
