// The short way through the decimal scanner: the numbers it takes, the texts
// it leaves to the character scanner, and agreement with that scanner and
// converter (bytes taken and value, bit for bit) on every text it takes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "decimal_convert.h"
#include "decimal_scan.h"
#include "plain_decimal.h"

namespace {

// The text followed by blanks, so that the window the scanner may read is there.
std::string padded(const std::string& text) { return text + std::string(recio::kPlainWindow + 8, ' '); }

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The plain scanner on the text: the bytes it took (-1: not plain) and the value.
int plain_scan(const std::string& text, bool integer_required, double* value) {
    const std::string p = padded(text);
    const char* end = recio::scan_plain_number(p.data(), integer_required, value);
    return end ? static_cast<int>(end - p.data()) : -1;
}

TEST(PlainDecimal, TakesTheCommonForms) {
    struct Case {
        const char* text;
        bool integer_required;
        int taken;
        double value;
    };
    const Case cases[] = {
        {"0", false, 1, 0.0},
        {"7", true, 1, 7.0},
        {"-12", true, 3, -12.0},
        {"+5", false, 2, 5.0},
        {"1234.56789,", false, 10, 1234.56789},
        {"-0.000123\r\n", false, 9, -0.000123},
        {".5", false, 2, 0.5},
        {"5.", false, 2, 5.0},
        {"-.25E+2 ", false, 7, -25.0},
        {"1.5D2", false, 5, 150.0},
        {"1e3", false, 3, 1000.0},
        {"2.5e-1/", false, 6, 0.25},
        {"12345678", false, 8, 12345678.0},
        {"15002715.1,", false, 10, 15002715.1},
        {"-99999999.9999999", false, 17, -99999999.9999999},
        {"123456789", false, 9, 123456789.0},
        {"12345678.87654321", false, 17, 12345678.87654321},
        {"1234567890123456789", false, 19, 1234567890123456789.0},
        {"9007199254740993", false, 16, 9007199254740992.0},  // 2^53 + 1, a tie, to even
        {"0.1", false, 3, 0.1},
        {"1e-400", false, 6, 0.0},
        {"-1e400", false, 6, -HUGE_VAL},
        {"4.9e-324", false, 8, 4.9e-324},
        {"1e1234567", false, 9, HUGE_VAL},
        {"12abc", false, 2, 12.0},
        {"3.5.2", false, 3, 3.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double v = -1;
        EXPECT_EQ(plain_scan(c.text, c.integer_required, &v), c.taken);
        EXPECT_TRUE(same_bits(v, c.value)) << v;
    }
    // Zero digits give zero without a sign, as the character scanner reads them.
    for (const char* zero : {"-0", "-0.000", "-.0e5", "+00"}) {
        double v = -1;
        EXPECT_GT(plain_scan(zero, false, &v), 0) << zero;
        EXPECT_TRUE(same_bits(v, 0.0)) << zero;
    }
}

TEST(PlainDecimal, LeavesTheRestToTheCharacterScanner) {
    struct Case {
        const char* text;
        bool integer_required;
    };
    const Case cases[] = {
        {"", false},          {",", false},         {"-", false},          {".", false},
        {"+.e5", false},      {"abc", false},       {"3*4", false},        {"3*", false},
        {"-2*1", false},      {"*5", false},        {"12+3", true},        {"12-3", false},
        {"1.5+3", false},     {"1.5", true},        {"1e3", true},         {"2d0", true},
        {"1e", false},        {"1e+", false},       {"1E-x", false},       {"1e12345678", false},
        {"1e00000001", false}, {"12345678901234567890", false}, {"0.00000000000000000001", false},
        {"00000000000000000000001", false},
    };
    for (const Case& c : cases) {
        double v = 0;
        EXPECT_EQ(plain_scan(c.text, c.integer_required, &v), -1) << c.text << " integer " << c.integer_required;
    }
}

// Random texts made of the characters numbers are made of: whatever the
// plain scanner takes, the character scanner takes as the same bytes and the
// same value, without an error; and it takes every short plain number.
TEST(PlainDecimal, AgreesWithTheCharacterScanner) {
    std::mt19937 gen(15);
    const char alphabet[] = "0123456789000.-+eEdD*, x";
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof alphabet) - 2);
    std::uniform_int_distribution<int> length(1, 30);
    int taken = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        const int n = length(gen);
        for (int k = 0; k < n; ++k) text += alphabet[pick(gen)];
        const bool integer_required = i % 3 == 0;
        double plain = 0;
        const int used = plain_scan(text, integer_required, &plain);
        if (used < 0) continue;
        ++taken;
        recio::DecimalNumber d;
        std::size_t scanned = 0;
        const std::string p = padded(text);
        ASSERT_EQ(recio::scan_decimal_text(p, integer_required, d, &scanned), recio::ScanError::None) << text;
        ASSERT_TRUE(d.any_digit) << text;
        ASSERT_EQ(static_cast<int>(scanned), used) << text;
        ASSERT_TRUE(same_bits(plain, recio::decimal_value(d))) << text;
    }
    EXPECT_GT(taken, 20000) << "the texts should include many plain numbers";

    // Numbers of every length up to 19 digits, with the point anywhere and an
    // exponent or none: all plain, all as the character scanner reads them.
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> exponent(-330, 330);
    for (int i = 0; i < 100000; ++i) {
        const int digits = 1 + i % 19;
        std::string text = i % 2 ? "-" : "";
        const int point = i % (digits + 1);
        for (int k = 0; k < digits; ++k) {
            if (k == point) text += '.';
            text += static_cast<char>('0' + digit(gen));
        }
        if (i % 4 == 0) {
            text += 'e';
            text += std::to_string(exponent(gen));
        }
        double plain = 0;
        ASSERT_EQ(plain_scan(text, false, &plain), static_cast<int>(text.size())) << text;
        recio::DecimalNumber d;
        std::size_t scanned = 0;
        ASSERT_EQ(recio::scan_decimal_text(padded(text), false, d, &scanned), recio::ScanError::None) << text;
        ASSERT_EQ(scanned, text.size()) << text;
        ASSERT_TRUE(same_bits(plain, recio::decimal_value(d))) << text;
        // And the library reads the same text to the same double.
        if (d.count > 0) {
            ASSERT_TRUE(same_bits(plain, std::strtod(text.c_str(), nullptr))) << text;
        }
    }
}

}  // namespace
