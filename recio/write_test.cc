// The record writer: list-directed texts and line breaks, the F, G and
// exponent fields, and the walk of a format with its items.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "list_real.h"
#include "number_text.h"
#include "test_files.h"

namespace {

// What one statement wrote to a fresh file (lines end with CR LF there).
template <class Statement>
std::string written(Statement statement) {
    sorv_test::Scratch dir;
    open_unit(22, (dir.dir / "out.csv").string());
    statement(22);
    close_unit(22);
    return dir.read("out.csv");
}

TEST(WriteList, Examples) {
    struct ListCase {
        std::string expected;  // one line, without its line end
        std::function<void(int32_t)> statement;
    };
    const ListCase cases[] = {
        {" 5", [](int32_t u) { write_list(u, {5}); }},
        {" -12", [](int32_t u) { write_list(u, {-12}); }},
        {"  1.5", [](int32_t u) { write_list(u, {1.5f}); }},
        {" -2.", [](int32_t u) { write_list(u, {-2.0f}); }},
        {"  0.", [](int32_t u) { write_list(u, {0.0f}); }},
        {"  0.", [](int32_t u) { write_list(u, {-0.0}); }},
        {"  100.", [](int32_t u) { write_list(u, {100.0}); }},
        {"  0.100000001", [](int32_t u) { write_list(u, {0.1f}); }},
        {"  0.000123000005", [](int32_t u) { write_list(u, {0.000123f}); }},
        {"  1234567.", [](int32_t u) { write_list(u, {1234567.0f}); }},
        {"  123456792.", [](int32_t u) { write_list(u, {123456789.0f}); }},
        {"  1.E+10", [](int32_t u) { write_list(u, {1.0e10f}); }},
        {" -9.99999975E-06", [](int32_t u) { write_list(u, {-1.0e-5f}); }},
        {"  0.1", [](int32_t u) { write_list(u, {0.1}); }},
        {"  1.23456789E+09", [](int32_t u) { write_list(u, {1234567890.0}); }},
        {"  1.E-300", [](int32_t u) { write_list(u, {1e-300}); }},
        {"  1.E+300", [](int32_t u) { write_list(u, {1e300}); }},
        {"  0.0001", [](int32_t u) { write_list(u, {0.0001}); }},
        {"  123456789.", [](int32_t u) { write_list(u, {123456789.0}); }},
        {"  999999999.", [](int32_t u) { write_list(u, {999999999.4}); }},
        {"  1.E+09", [](int32_t u) { write_list(u, {999999999.6}); }},
        {" -2147483648 0", [](int32_t u) { write_list(u, {INT32_MIN, 0}); }},
        {"  1.5,", [](int32_t u) { write_list(u, {1.5f, ","}); }},
        {" ", [](int32_t u) { write_list(u, {""}); }},
        {"  ", [](int32_t u) { write_list(u, {" "}); }},
        {"", [](int32_t u) { write_list(u, {}); }},
        {" No. of Observations:  50", [](int32_t u) { write_list(u, {"No. of Observations: ", 50}); }},
        {"  INF -INF", [](int32_t u) { write_list(u, {HUGE_VAL, -HUGE_VAL}); }},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(written(c.statement), c.expected + "\r\n");
    }
}

TEST(WriteList, LineBreaks) {
    // Real items of 12 characters: six fit (72), the seventh would reach 84.
    const std::vector<double> twelve(7, 1.23456789);  // "  1.23456789"
    std::string six;
    for (int i = 0; i < 6; ++i) six += "  1.23456789";
    EXPECT_EQ(written([&](int32_t u) { write_list(u, {std::span<const double>(twelve)}); }),
              six + "\r\n  1.23456789\r\n");

    // A text ending exactly at column 80 starts a new line, with a blank.
    const std::string t67(67, 'x');
    EXPECT_EQ(written([&](int32_t u) { write_list(u, {std::string_view(t67), std::string_view("abcdefghijkl")}); }),
              " " + t67 + "\r\n abcdefghijkl\r\n");
    EXPECT_EQ(written([&](int32_t u) { write_list(u, {std::string_view(t67), std::string_view("abcdefghijk")}); }),
              " " + t67 + "abcdefghijk\r\n");

    // An integer counts only its digits: one at position 78 with two digits
    // breaks, one with one digit runs to column 80.
    const std::string t77(77, 'y');  // position 78 after the leading blank
    EXPECT_EQ(written([&](int32_t u) { write_list(u, {std::string_view(t77), 12}); }),
              " " + t77 + "\r\n 12\r\n");
    EXPECT_EQ(written([&](int32_t u) { write_list(u, {std::string_view(t77), -1}); }),
              " " + t77 + " -1\r\n");

    // A real whose whole text would end at column 80 starts a new line.
    const std::string t66(66, 'z');  // position 67
    EXPECT_EQ(written([&](int32_t u) { write_list(u, {std::string_view(t66), 1.5}); }),
              " " + t66 + "  1.5\r\n");
    const std::string t67b(67, 'z');  // position 68: 68 + 12 = 80
    EXPECT_EQ(written([&](int32_t u) { write_list(u, {std::string_view(t67b), 1.23456789}); }),
              " " + t67b + "\r\n  1.23456789\r\n");
}

// After the first statement, lines are built in the unit's own output buffer;
// they must come out as a first statement's do: across the buffer's end,
// with breaks, and when a line grows too long to stay where it was built.
TEST(WriteList, ManyStatementsComeOutAsOne) {
    const std::vector<double> seven(7, 1.23456789);
    std::string seven_lines;
    for (int i = 0; i < 6; ++i) seven_lines += "  1.23456789";
    seven_lines += "\r\n  1.23456789\r\n";
    const std::string long_text(3000, 'w');
    struct Case {
        std::function<void(int32_t)> statement;
        std::string once;  // what one statement writes
    };
    const Case cases[] = {
        {[&](int32_t u) { write_list(u, {std::span<const double>(seven)}); }, seven_lines},
        {[](int32_t u) { write_list(u, {2737.21493, ","}); }, "  2737.21493,\r\n"},
        {[](int32_t u) { write_list(u, {-7, 1.5f, "ab"}); }, " -7  1.5ab\r\n"},
        {[&](int32_t u) { write_list(u, {1.5, std::string_view(long_text), 2.5}); },
         "  1.5\r\n " + long_text + "\r\n  2.5\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.once.substr(0, 40));
        // Enough statements to fill the unit's buffer several times.
        const int times = static_cast<int>(300000 / c.once.size()) + 2;
        std::string expected;
        for (int i = 0; i < times; ++i) expected += c.once;
        EXPECT_EQ(written([&](int32_t u) {
                      for (int i = 0; i < times; ++i) c.statement(u);
                  }),
                  expected);
    }
}

// One statement a value, each the value then a text: the lines of those
// statements, across the buffer's end, with the break a long text makes, and
// nothing for no values.
TEST(WriteList, LinesOfAValueAndAText) {
    const std::vector<double> four = {2737.21493, -0.5, 0.0, 1e10};
    const std::string four_lines = "  2737.21493,\r\n -0.5,\r\n  0.,\r\n  1.E+10,\r\n";
    std::vector<double> values;
    std::string expected;
    for (int i = 0; i < 30000; ++i) {
        values.insert(values.end(), four.begin(), four.end());
        expected += four_lines;
    }
    EXPECT_EQ(written([&](int32_t u) { write_list_lines(u, values, ","); }), expected);

    // 12 + 70 characters would reach column 80: the text starts a new line.
    const std::string q70(70, 'q');
    EXPECT_EQ(written([&](int32_t u) { write_list_lines(u, std::vector<double>(2, 1.23456789), q70); }),
              "  1.23456789\r\n " + q70 + "\r\n  1.23456789\r\n " + q70 + "\r\n");
    EXPECT_EQ(written([&](int32_t u) { write_list_lines(u, {}, ","); }), "");
}

std::string field(void (*f)(double, int, int, char*), double v, int w, int d) {
    std::string out(static_cast<std::size_t>(w), '?');
    f(v, w, d, out.data());
    return out;
}

TEST(Fields, FixedGeneralAndExponent) {
    struct FieldCase {
        char kind;  // 'F', 'G' or 'E'
        double value;
        int w, d;
        const char* expected;
    };
    const FieldCase cases[] = {
        {'F', 1.5f, 10, 4, "    1.5000"},
        {'F', -0.5f, 10, 4, "   -0.5000"},
        {'F', -0.00001f, 10, 4, "    0.0000"},
        {'F', 12345.6789f, 10, 4, "12345.6787"},
        {'F', -1234.5f, 10, 4, "-1234.5000"},
        {'F', 123456.7f, 10, 4, "**********"},
        {'F', 0.5, 5, 4, ".5000"},
        {'F', -0.5, 6, 4, "-.5000"},
        {'F', -0.5, 5, 4, "*****"},
        {'F', 0.5, 10, 4, "    0.5000"},
        {'F', -0.0, 6, 2, "  0.00"},
        {'F', 2.5, 4, 0, "  2."},
        {'F', 99999.99996, 10, 4, "**********"},
        {'F', 1e300, 10, 4, "**********"},
        {'G', 1.0, 25, 17, "   1.0000000000000000    "},
        {'G', 0.5, 25, 17, "  0.50000000000000000    "},
        {'G', 0.0, 25, 17, "   0.0000000000000000    "},
        {'G', 0.05, 25, 17, "  0.50000000000000003E-01"},
        {'G', -0.05, 25, 17, " -0.50000000000000003E-01"},
        {'G', 123.456, 25, 17, "   123.45600000000000    "},
        {'G', 1.0e17, 25, 17, "  0.10000000000000000E+18"},
        {'G', 99999999999999984.0, 25, 17, "   99999999999999984.    "},
        {'G', 0.1, 25, 17, "  0.10000000000000001    "},
        {'G', 1e-300, 25, 17, "  0.10000000000000000-299"},
        {'G', -1e300, 25, 17, " -0.10000000000000001+301"},
        {'G', 1.5, 12, 5, "  1.5000    "},
        {'E', 0.0, 12, 5, " 0.00000E+00"},
        {'E', 123.456, 11, 5, "0.12346E+03"},
        {'E', 123.456, 12, 5, " 0.12346E+03"},
        {'E', -123.456, 12, 5, "-0.12346E+03"},
        {'E', -123.456, 11, 5, "-.12346E+03"},
        {'E', -123.456, 10, 5, "**********"},
        {'E', 9.99999, 10, 5, ".10000E+02"},
    };
    for (const FieldCase& c : cases) {
        char what[64];
        std::snprintf(what, sizeof what, "%c%d.%d of %.17g", c.kind, c.w, c.d, c.value);
        SCOPED_TRACE(what);
        const auto f = c.kind == 'F' ? recio::f_field : c.kind == 'G' ? recio::g_field : recio::e_field;
        EXPECT_EQ(field(f, c.value, c.w, c.d), c.expected);
    }
}

TEST(Fields, NonFiniteValuesStayInTheirField) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(field(recio::f_field, inf, 10, 4), "  Infinity");
    EXPECT_EQ(field(recio::f_field, -inf, 10, 4), " -Infinity");
    EXPECT_EQ(field(recio::f_field, nan, 10, 4), "       NaN");
    EXPECT_EQ(field(recio::f_field, -inf, 3, 1), "***");
    EXPECT_EQ(field(recio::g_field, nan, 25, 17), std::string(22, ' ') + "NaN");
}

TEST(WriteFormatted, WalkOfTheFormat) {
    static const FormatPtr means = parse_format("(' MEANS'/(8F10.4))");
    static const FormatPtr rows = parse_format("(8F10.4)");
    auto values = [](int n) {
        std::vector<float> v;
        for (int i = 1; i <= n; ++i) v.push_back(static_cast<float>(i));
        return v;
    };
    // Items 1..9 are "    i.0000" (10 characters); 10..16 one blank less.
    auto line = [](int from, int to) {
        std::string s;
        for (int i = from; i <= to; ++i) {
            const std::string t = std::to_string(i) + ".0000";
            s += std::string(10 - t.size(), ' ') + t;
        }
        return s + "\r\n";
    };
    for (int n : {0, 1, 3, 8, 9, 16, 17}) {
        SCOPED_TRACE(n);
        const std::vector<float> v = values(n);
        std::string expected = " MEANS\r\n";
        for (int from = 1; from <= n; from += 8) expected += line(from, std::min(n, from + 7));
        if (n == 0) expected += "\r\n";
        EXPECT_EQ(written([&](int32_t u) { write_formatted(u, means, {std::span<const float>(v)}); }), expected);

        std::string expected_rows(n == 0 ? "\r\n" : "");
        for (int from = 1; from <= n; from += 8) expected_rows.append(line(from, std::min(n, from + 7)));
        EXPECT_EQ(written([&](int32_t u) { write_formatted(u, rows, {std::span<const float>(v)}); }), expected_rows);
    }
}

TEST(WriteFormatted, ElementsAndReversion) {
    struct FormattedCase {
        const char* format;
        std::string expected;
        std::function<void(int32_t, const FormatPtr&)> statement;
    };
    const FormattedCase cases[] = {
        // A line of the spectral log: 74 characters.
        {"(F10.3,A1,F12.5,A1,G25.17,A1,F12.6,A1,F11.8)",
         "    12.500,    38.40000,   1987.2500000000000    ,    0.123457, 0.04000000",
         [](int32_t u, const FormatPtr& f) { write_formatted(u, f, {12.5f, ",", 38.4f, ",", 1987.25, ",",
                                                                   0.1234567f, ",", 0.04}); }},
        // Literals with every delimiter, doubled delimiters, blanks and a slash
        // without commas.
        {"( 'it''s' , \"a \"\"b\"\"\" / \x02" "c\x02 )", "it'sa \"b\"\r\nc",
         [](int32_t u, const FormatPtr& f) { write_formatted(u, f, {}); }},
        // A and Aw.
        {"(A,A3,A5,A1)", "abcabc  abca",
         [](int32_t u, const FormatPtr& f) { write_formatted(u, f, {"abc", "abcdef", "abc", "abc"}); }},
        // Reversion to the last group directly inside the outer list, with its count.
        {"('H'/2('<',F4.1),'>'/(2F4.1))", "H\r\n< 1.0< 2.0>\r\n 3.0 4.0\r\n 5.0",
         [](int32_t u, const FormatPtr& f) { write_formatted(u, f, {1.0, 2.0, 3.0, 4.0, 5.0}); }},
        {"('H',2(F4.1,'|'))", "H 1.0| 2.0|\r\n 3.0|",
         [](int32_t u, const FormatPtr& f) { write_formatted(u, f, {1.0, 2.0, 3.0}); }},
        // No group: the whole format again, on a new line.
        {"('x',F4.1,'y')", "x 1.0y\r\nx 2.0y",
         [](int32_t u, const FormatPtr& f) { write_formatted(u, f, {1.0, 2.0}); }},
        // At the end of the items: literals and slashes up to the next data element.
        {"(F4.1,' a'/' b',F4.1,' c')", " 1.0 a\r\n b",
         [](int32_t u, const FormatPtr& f) { write_formatted(u, f, {1.0}); }},
        // Nested groups with counts.
        {"(2(F3.0,2('.',F3.0)))", " 1.. 2.. 3. 4.. 5.. 6.",
         [](int32_t u, const FormatPtr& f) { write_formatted(u, f, {1.0, 2.0, 3.0, 4.0, 5.0, 6.0}); }},
        // A format without data elements takes no item.
        {"('only')", "only",
         [](int32_t u, const FormatPtr& f) { write_formatted(u, f, {1.0}); }},
    };
    for (const FormattedCase& c : cases) {
        SCOPED_TRACE(c.format);
        const FormatPtr f = parse_format(c.format);
        EXPECT_EQ(written([&](int32_t u) { c.statement(u, f); }), c.expected + "\r\n");
    }
}

}  // namespace

namespace {

// The fast path of the list-directed real form against the exact conversion,
// on values of every kind the programs write: short decimals, integers,
// values near roundings and ties, and random bit patterns over the range.
TEST(ListRealText, FastPathAgreesWithExactConversion) {
    std::vector<double> values = {1e-4, 9.9999999949999e-5, 0.00099999999949999, 999999999.5, 999999999.4999,
                                  999999999.5000001, 99999999.95, 1e9, 1e15, 123456789.5, 0.5, 2.5, 1e-4 * 1.5,
                                  2710.349, 1234567.0, 16777217.0, 100.0, 0.1, 0.3};
    uint64_t state = 88172645463325252ull;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 300000; ++i) {
        // Random bits with exponents across 1e-6 .. 1e17.
        const uint64_t bits = (next() & 0x800FFFFFFFFFFFFFull) | (static_cast<uint64_t>(1003 + next() % 74) << 52);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
        // Short decimals, and exact ties of the ninth digit.
        const double dec = static_cast<double>(next() % 100000000000ull) / std::pow(10.0, static_cast<double>(next() % 12));
        values.push_back(dec);
        values.push_back((static_cast<double>(next() % 1000000000ull) + 0.5) * std::pow(2.0, -static_cast<double>(next() % 8)));
        values.push_back(static_cast<double>(static_cast<float>(dec)));
    }
    // Random bits over every exponent, odd and even, subnormals,
    // infinities and not-a-numbers included.
    for (int i = 0; i < 100000; ++i) {
        const uint64_t bits = next() & 0x7FFFFFFFFFFFFFFFull;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
    }
    // Every binade around the top of the exactly computed range (about
    // 1e19), many values each.
    for (uint64_t biased = 1070; biased <= 1092; ++biased) {
        for (int i = 0; i < 2000; ++i) {
            const uint64_t bits = (next() & 0x800FFFFFFFFFFFFFull) | (biased << 52);
            double v;
            std::memcpy(&v, &bits, sizeof v);
            values.push_back(v);
        }
    }
    for (double v : values) {
        char fast[40], exact[40];
        const std::size_t nf = recio::list_real_text(v, fast);
        const std::size_t ne = recio::list_real_text_exact(v, exact);
        ASSERT_EQ(std::string(fast, nf), std::string(exact, ne)) << std::hexfloat << v;
    }
}

}  // namespace

namespace {

// Exact ties of the ninth digit go to the even neighbour; a tenth digit or a
// remainder beyond it decides the rest. The values are sums of powers of two,
// so their decimal expansions are exact and the roundings can be done by hand.
TEST(ListRealText, RoundsTheExactValue) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {12345678.25, "  12345678.2"},           // ...2|5: tie, 2 is even
        {12345678.75, "  12345678.8"},           // ...7|5: tie, up to 8
        {1234567.125, "  1234567.12"},
        {1234567.375, "  1234567.38"},
        {-1234567.625, " -1234567.62"},
        {0.000244140625, "  0.000244140625"},    // 2^-12: nine digits, none dropped
        {0.0001220703125, "  0.000122070312"},   // 2^-13: ...312|5, tie
        {0.00006103515625, "  6.10351562E-05"},  // 2^-14: ...562|5, tie
        {999999998.5, "  999999998."},
        {999999999.5, "  1.E+09"},               // tie, up to the next power of ten
        {4294967296.5, "  4.2949673E+09"},       // 2^32 + 0.5: ...729|6.5, up
        {1152921504606846976.0, "  1.1529215E+18"},  // 2^60: ...150|46..., down
        {73786976294838206464.0, "  7.37869763E+19"},  // 2^66
        {static_cast<double>(16777216.5f), "  16777216."},  // a float: 2^24 exactly
        {static_cast<double>(0.3f), "  0.300000012"},        // 0.300000011920928955078125
        {1e-300, "  1.E-300"},
    };
    for (const Case& c : cases) {
        char text[40];
        const std::size_t n = recio::list_real_text(c.value, text);
        EXPECT_EQ(std::string(text, n), c.text) << std::hexfloat << c.value;
    }
}

}  // namespace
