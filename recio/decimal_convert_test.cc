// The decimal conversion against the C library's correctly rounded strtod:
// hard cases (halfway points, 16 to 19 significant digits, neighbours of
// powers of ten, the ends of the normal and subnormal ranges, values beyond
// the single-precision range) and a sweep of long mantissas, both through the
// scanner and converter directly and through the reader into double and
// single-precision items.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "decimal_convert.h"
#include "decimal_scan.h"
#include "test_files.h"

namespace {

const char* const kHardCases[] = {
    // 17 digits whose mantissa is not a double: rounding it first and then
    // scaling it would round twice.
    "9754103.8898074246",
    "4503599627370496.5",  // 2^52 + 1/2, halfway: to the even neighbour below
    "4503599627370497.5",  // halfway: to the even neighbour above
    "9007199254740993",    // 2^53 + 1, halfway
    "9007199254740995",
    "9007199254740993e1",
    "1.7976931348623157e-300",
    "0.30000000000000004",
    "1.0000000000000002",
    "1.00000000000000011",
    "1234567890123456",
    "12345678901234567",
    "123456789012345678",
    "1234567890123456789",
    "1.234567890123456789e-17",
    "-8.765432109876543e21",
    "-98765432109876543.21e-30",
    "12345678901234567890123456789",
    // Within a hair of the halfway point between two doubles, on both sides
    // (40 significant digits, all kept).
    "1.000000000000000111022302462515654042363",
    "1.000000000000000111022302462515654042364",
    "0.1000000000000000124900090270330110797658",
    "0.1000000000000000124900090270330110797659",
    // Next to powers of ten; 10^23 is itself halfway between two doubles.
    "1e22",
    "1e-22",
    "1e23",
    "1e-23",
    "9.999999999999999e22",
    "1.0000000000000001e23",
    "9999999999999999",
    "99999999999999999",
    "999999999999999999",
    "9999999999999999999",
    "0.9999999999999999",
    "0.99999999999999999",
    "10000000000000001",
    "10000000000000003",
    "9.999999999999999e-5",
    "1e15",
    "999999999999999.9",
    // The largest double, its halfway point to the overflow (below and above).
    "1.7976931348623157e308",
    "1.7976931348623158e308",
    "1.797693134862315807937289714053034150799e308",
    "1.7976931348623158079372897140530341508e308",
    "-1.8e308",
    // The smallest normal, the largest subnormal, the smallest subnormal, and
    // the halfway points around them.
    "2.2250738585072014e-308",
    "2.2250738585072011e-308",
    "2.2250738585072012e-308",
    "2.225073858507201630123055637955676152503e-308",
    "2.225073858507201630123055637955676152504e-308",
    "4.9406564584124654e-324",
    "2.4703282292062327e-324",
    "2.4703282292062328e-324",
    "7.410984687618698162648531893023320585475e-324",
    "7.410984687618698162648531893023320585476e-324",
    "1e-400",
    // Single precision: its largest value, the halfway point to its overflow,
    // and beyond; its smallest subnormal and half of it.
    "3.4028234663852886e38",
    "3.4028235677973362e38",
    "3.4028235677973366e38",
    "1e39",
    "-1e39",
    "1.4012984643248171e-45",
    "7.006492321624085e-46",
    "7.006492321624087e-46",
    // A double exactly halfway between two floats: a single-precision item
    // takes the double rounded again (to the even float 1), where a direct
    // conversion to float would give the float above.
    "1.00000005960464477550",
};

double library_value(const std::string& text) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    EXPECT_EQ(end, text.c_str() + text.size()) << text;
    return v;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The scanner and converter alone.
void expect_direct(const std::string& text) {
    recio::DecimalNumber d;
    std::size_t used = 0;
    ASSERT_EQ(recio::scan_decimal_text(text, false, d, &used), recio::ScanError::None) << text;
    EXPECT_EQ(used, text.size()) << text;
    const double expected = library_value(text);
    const double got = recio::decimal_value(d);
    EXPECT_TRUE(same_bits(got, expected)) << text << ": " << got << " instead of " << expected;
}

// One statement reading every text (one to a line) into double items, and
// another into single-precision items.
void expect_read(const std::vector<std::string>& texts) {
    std::string file;
    for (const std::string& t : texts) file += t + "\n";
    sorv_test::Scratch dir;
    const std::string path = recio_test::put_file(dir, "in.csv", file);
    std::vector<double> doubles(texts.size());
    std::vector<float> floats(texts.size());
    open_unit(21, path);
    read_list(21, {std::span<double>(doubles)});
    close_unit(21);
    open_unit(21, path);
    read_list(21, {std::span<float>(floats)});
    close_unit(21);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const double expected = library_value(texts[i]);
        EXPECT_TRUE(same_bits(doubles[i], expected)) << texts[i] << ": " << doubles[i] << " instead of " << expected;
        const float expected_float = static_cast<float>(expected);
        EXPECT_EQ(std::memcmp(&floats[i], &expected_float, sizeof(float)), 0)
            << texts[i] << ": " << floats[i] << " instead of " << expected_float;
    }
}

TEST(DecimalConversion, HardCasesRoundCorrectly) {
    const std::vector<std::string> texts(std::begin(kHardCases), std::end(kHardCases));
    for (const std::string& t : texts) expect_direct(t);
    expect_read(texts);
}

// Mantissas of 16 to 19 significant digits with the point anywhere in them
// and exponents where one multiplication by a power of ten would serve a
// shorter mantissa, and beyond.
TEST(DecimalConversion, LongMantissasRoundCorrectly) {
    std::mt19937 gen(2024);
    auto below = [&](unsigned n) { return static_cast<int>(gen() % n); };
    std::vector<std::string> texts;
    for (int i = 0; i < 20000; ++i) {
        const int digits = 16 + below(4);
        const int point = below(digits + 1);  // digits before the point; all of them: no point
        std::string t;
        if (below(4) == 0) t += '-';
        for (int k = 0; k < digits; ++k) {
            if (k == point) t += '.';
            t += static_cast<char>(k == 0 ? '1' + below(9) : '0' + below(10));
        }
        const int exponent = i % 5 == 0 ? below(601) - 300 : below(61) - 30;
        if (exponent != 0) {
            t += 'e';
            t += std::to_string(exponent);
        }
        texts.push_back(t);
    }
    for (const std::string& t : texts) expect_direct(t);
    expect_read(texts);
}

// The exponent field takes values up to 99999999, however many digits spell
// them; above that, or without digits, it is refused.
TEST(DecimalConversion, ExponentFieldLimit) {
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"1e99999999", true},         {"1e-99999999", true},          {"1e+0000000000000000005", true},
        {"2.5d-000099999999", true},  {"1e100000000", false},         {"1e-100000000", false},
        {"1e", false},                {"1e+", false},                 {"7-", false},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        recio::DecimalNumber d;
        std::size_t used = 0;
        const recio::ScanError e = recio::scan_decimal_text(text, false, d, &used);
        if (!c.accepted) {
            EXPECT_EQ(e, recio::ScanError::ExponentField) << text;
            continue;
        }
        ASSERT_EQ(e, recio::ScanError::None) << text;
        EXPECT_EQ(used, text.size()) << text;
        std::string spelled = text;  // the library knows no exponent letter D
        for (char& ch : spelled)
            if (ch == 'd') ch = 'e';
        EXPECT_TRUE(same_bits(recio::decimal_value(d), library_value(spelled))) << text;
    }
}

}  // namespace
