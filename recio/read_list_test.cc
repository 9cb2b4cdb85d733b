// The list-directed reader: values, nulls, repeat counts, the slash, the
// digit buffer, the integer rules and the line positioning.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "decimal_convert.h"
#include "read_list_plain.h"
#include "test_files.h"

namespace {

using recio_test::put_file;
constexpr double kOld = -999.0;  // the value an item holds before the statement

struct ReadCase {
    const char* input;
    ItemKind kind;
    std::vector<std::optional<double>> expected;  // nullopt: the item keeps its old value
};

// Reads the items in one statement, then one integer from the line after.
// With a tail of further lines, the values lie well inside the reader's
// buffer, where plain numbers take the short way; without, near its end.
std::vector<double> read_case(const ReadCase& c, int32_t* next_line_value, bool tail) {
    sorv_test::Scratch dir;
    const std::string lines_after = tail ? std::string(100, ' ') + "\n" : "";
    open_unit(21, put_file(dir, "in.csv", std::string(c.input) + "8\n" + lines_after));
    const std::size_t n = c.expected.size();
    std::vector<double> got(n);
    switch (c.kind) {
        case ItemKind::Int16: {
            std::vector<int16_t> v(n, static_cast<int16_t>(kOld));
            read_list(21, {std::span<int16_t>(v)});
            for (std::size_t i = 0; i < n; ++i) got[i] = v[i];
            break;
        }
        case ItemKind::Int32: {
            std::vector<int32_t> v(n, static_cast<int32_t>(kOld));
            read_list(21, {std::span<int32_t>(v)});
            for (std::size_t i = 0; i < n; ++i) got[i] = v[i];
            break;
        }
        case ItemKind::Real32: {
            std::vector<float> v(n, static_cast<float>(kOld));
            read_list(21, {std::span<float>(v)});
            for (std::size_t i = 0; i < n; ++i) got[i] = v[i];
            break;
        }
        default: {
            std::vector<double> v(n, kOld);
            read_list(21, {std::span<double>(v)});
            got = v;
            break;
        }
    }
    read_list(21, {next_line_value});
    close_unit(21);
    return got;
}

const ReadCase kCases[] = {
    // The examples of one line and one statement.
    {"3,2,1\n", ItemKind::Int32, {3, 2, 1}},
    {"1.5 2.5,,4\n", ItemKind::Real32, {1.5, 2.5, std::nullopt, 4}},
    {"3*0.5\n7\n", ItemKind::Real32, {0.5, 0.5, 0.5, 7}},
    {"2*,7\n", ItemKind::Real64, {std::nullopt, std::nullopt, 7}},
    {"1,2/ 9\n", ItemKind::Int32, {1, 2, std::nullopt, std::nullopt}},
    {"1.5D2\n", ItemKind::Real64, {150}},
    {"1,2,3,4\n", ItemKind::Int32, {1, 2}},
    // Blank lines and lines of blanks are skipped; a comma ending a line is no null.
    {"\n   \n\t\n1,2,\n3\n", ItemKind::Int32, {1, 2, 3}},
    {",5\n", ItemKind::Int32, {std::nullopt, 5}},
    {"1,,,4\n", ItemKind::Real64, {1, std::nullopt, std::nullopt, 4}},
    // One comma per value at most: blanks around it, and a second one a null.
    {"1.5, ,3\n", ItemKind::Real64, {1.5, std::nullopt, 3}},
    {"1.5 , 2\n", ItemKind::Real64, {1.5, 2}},
    {"4 \t,\t5\r\n", ItemKind::Int32, {4, 5}},
    {"-0 +0 .5 5. 1e3 -2.5E-1 1d+2\n", ItemKind::Real64, {0, 0, 0.5, 5, 1000, -0.25, 100}},
    {"12+3 12-3 -7\n", ItemKind::Int32, {12000, 0, -7}},
    {"70000 -70000 32768\n", ItemKind::Int16, {4464, -4464, -32768}},
    {"70000\n", ItemKind::Int32, {70000}},
    {"5/\n", ItemKind::Int32, {5, std::nullopt}},
    {"12abc\n", ItemKind::Int32, {12}},
    // A repeat count followed by a blank: that many nulls.
    {"3* 4\n", ItemKind::Int32, {std::nullopt, std::nullopt, std::nullopt, 4}},
    {"2*-1.5 3\n", ItemKind::Real64, {-1.5, -1.5, 3}},
    // More repetitions than items: the rest goes with the line.
    {"5*1\n", ItemKind::Int32, {1, 1}},
    // Truncated toward zero.
    {"-2.7 2.7\n", ItemKind::Real64, {-2.7, 2.7}},
    {"0.1\n", ItemKind::Real32, {static_cast<double>(0.1f)}},
    // CR LF line ends; a CR elsewhere is an ordinary character ending a value.
    {"1,2\r\n3\r\n", ItemKind::Int32, {1, 2, 3}},
    {"1\r2\n", ItemKind::Int32, {1}},
    // Saturation beyond the 32-bit range.
    {"99999999999 -99999999999\n", ItemKind::Int32, {2147483647.0, -2147483648.0}},
    {"1E400 -1E400 1E-400\n", ItemKind::Real64, {HUGE_VAL, -HUGE_VAL, 0}},
};

// Reads the case at the end of the file and with lines after it, and expects
// its values and the next statement to read the following line.
void expect_case(const ReadCase& c) {
    for (const bool tail : {false, true}) {
        SCOPED_TRACE(tail ? "with lines after" : "at the end of the file");
        int32_t next = 0;
        const std::vector<double> got = read_case(c, &next, tail);
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i], c.expected[i].value_or(kOld));
        }
        EXPECT_EQ(next, 8) << "the next statement starts on the following line";
    }
}

TEST(ReadList, ExamplesAndRules) {
    for (const ReadCase& c : kCases) {
        SCOPED_TRACE(c.input);
        expect_case(c);
    }
}

// Reads `text` into real items of both kinds in one statement, near the end
// of the file and well inside the buffer, and expects each item to hold the
// C library's conversion of its number (rounded to single precision for a
// single-precision item; nullopt: a null, the item keeps its old value), and
// the next statement to read the line after.
void expect_library_values(const std::string& text, const std::vector<std::optional<const char*>>& numbers) {
    for (const ItemKind kind : {ItemKind::Real32, ItemKind::Real64}) {
        ReadCase c{text.c_str(), kind, {}};
        for (const auto& number : numbers) {
            if (!number) {
                c.expected.push_back(std::nullopt);
                continue;
            }
            const double v = std::strtod(*number, nullptr);
            c.expected.push_back(kind == ItemKind::Real32 ? static_cast<double>(static_cast<float>(v)) : v);
        }
        SCOPED_TRACE(kind == ItemKind::Real32 ? "single precision" : "double precision");
        expect_case(c);
    }
}

// Real items on a line of numbers each followed straight by a comma, read
// one after another, among the forms that end such a run: blanks, null
// values, repeat counts, exponents, signs, more digits before or after the
// point than the shortest way takes, runs of sixteen characters and more, a
// second point. Each value is the C library's
// conversion of its text (rounded to single precision for a real item).
TEST(ReadList, CommaSeparatedRunsAndWhatEndsThem) {
    struct Token {
        const char* text;                   // the item's text and what follows it
        std::optional<const char*> number;  // its number as the library reads it; nullopt: a null
    };
    const Token tokens[] = {
        {"100.123456,", "100.123456"}, {"-3.5,", "-3.5"},     {"+7,", "7"},
        {"12345678,", "12345678"},     {"0.1234567,", "0.1234567"},
        {"-0.0,", "0"},                {",", std::nullopt},   {"5.,", "5"},
        {".25,", ".25"},               {"1e5,", "1e5"},        {"-2.5E-1,", "-2.5E-1"},
        {"2*3.5,", "3.5"},             {"", "3.5"},            {"4 ,", "4"},
        {"6\t,", "6"},                {"123456789,", "123456789"},
        {"1234567.89012345,", "1234567.89012345"},     // sixteen characters
        {"123456.7890123456789,", "123456.7890123456789"},  // more
        {"-12345678901234.5,", "-12345678901234.5"},   {"00000000000000001.5,", "1.5"},
        {"12345678.5,", "12345678.5"}, {"123456789.5,", "123456789.5"}, {"1.12345678,", "1.12345678"},
        {"-.5,", "-.5"},
        {"1.2.3,", "1.2"},             {"", ".3"},             {"99.5,", "99.5"},
        {"7.75", "7.75"},
    };
    std::string line;
    std::vector<std::optional<const char*>> numbers;
    for (const Token& t : tokens) {
        line += t.text;
        numbers.push_back(t.number);
    }
    expect_library_values(line + "\n", numbers);
}

// A value and its comma a line, as a series is written, read in one
// statement: runs go on across the line ends, and the forms that end them
// (a null line, a repeat count, a blank line, a line of two values, an LF
// alone) are read as the list has them. The statement's last value ends
// with its comma and line end too: the next statement reads the line after.
TEST(ReadList, AValueAndItsCommaALine) {
    struct Line {
        const char* text;
        std::vector<std::optional<const char*>> numbers;  // as the library reads them; nullopt: a null
    };
    const Line lines[] = {
        {"2710.349,\r\n", {"2710.349"}},  {"2778.801,\r\n", {"2778.801"}}, {"-17,\r\n", {"-17"}},
        {",\r\n", {std::nullopt}},       {"0.5,\r\n", {"0.5"}},           {"2*3.25,\r\n", {"3.25", "3.25"}},
        {"\r\n", {}},                     {"1e3,\r\n", {"1e3"}},           {"4,5.5,\r\n", {"4", "5.5"}},
        {"12345678.1234567,\n", {"12345678.1234567"}},                    {"6.5,\r\n", {"6.5"}},
        {"  7.125,\r\n", {"7.125"}},      {"99,\r\n", {"99"}},
    };
    std::string text;
    std::vector<std::optional<const char*>> numbers;
    for (int repeat = 0; repeat < 3; ++repeat) {
        for (const Line& l : lines) {
            text += l.text;
            numbers.insert(numbers.end(), l.numbers.begin(), l.numbers.end());
        }
    }
    expect_library_values(text, numbers);
}

TEST(ReadList, MixedKindsInOneStatement) {
    sorv_test::Scratch dir;
    open_unit(21, put_file(dir, "in.csv", "1, 40000, 1600\n2.5 -3\n"));
    int16_t first = 0;
    int32_t n = 0;
    double lambda = 0;
    float a = 0;
    int32_t b = 0;
    read_list(21, {&first, &n, &lambda});
    read_list(21, {&a, &b});
    close_unit(21);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(n, 40000);
    EXPECT_EQ(lambda, 1600.0);
    EXPECT_EQ(a, 2.5f);
    EXPECT_EQ(b, -3);
}

TEST(ReadList, DigitBuffer) {
    struct DigitCase {
        const char* input;
        double expected;
    };
    const DigitCase cases[] = {
        // Integer digits beyond the 40 kept scale the value.
        {"12345678901234567890123456789012345678901234\n", std::strtod("1234567890123456789012345678901234567890e4", nullptr)},
        // Fraction digits beyond the 40 kept are dropped: 2^53 + 1 followed by a
        // 41st digit is exactly halfway and goes to the even neighbour.
        {"9007199254740993.0000000000000000000000001\n", 9007199254740992.0},
        // Within 40 digits the same tail decides the rounding.
        {"9007199254740993.000000000000000000000001\n", 9007199254740994.0},
        // Leading zeros do not count against the 40.
        {"0000000000000000000000000000000000000000000012.5\n", 12.5},
        {"0.000000000000000000000000000000000000000000000125\n", 1.25e-46},
        // A correctly rounded conversion.
        {"0.1 \n", 0.1},
        {"2.2250738585072011e-308\n", std::strtod("2.2250738585072011e-308", nullptr)},
        {"4.9e-324\n", 4.9e-324},
        {"123456789012345678\n", 123456789012345678.0},
    };
    for (const DigitCase& c : cases) {
        SCOPED_TRACE(c.input);
        sorv_test::Scratch dir;
        open_unit(21, put_file(dir, "in.csv", c.input));
        double v = 0;
        read_list(21, {&v});
        close_unit(21);
        EXPECT_EQ(v, c.expected);
    }
}

TEST(ReadList, LastLineWithoutLineEnd) {
    sorv_test::Scratch dir;
    open_unit(21, put_file(dir, "in.csv", "1,2\n3,4"));
    int32_t a = 0, b = 0, c = 0, d = 0;
    read_list(21, {&a, &b});
    read_list(21, {&c, &d});
    close_unit(21);
    EXPECT_EQ(a + b * 10 + c * 100 + d * 1000, 4321);
}

TEST(ReadList, LongFileAcrossBufferBoundaries) {
    // Values and CR LF pairs fall across the reader's buffer boundaries.
    std::string text;
    const int count = 50000;
    for (int i = 0; i < count; ++i) text += std::to_string(i) + ".25" + (i % 7 == 6 ? ",\r\n" : ", ");
    text += "\r\n";
    sorv_test::Scratch dir;
    open_unit(21, put_file(dir, "in.csv", text));
    std::vector<double> v(count);
    read_list(21, {std::span<double>(v)});
    close_unit(21);
    for (int i = 0; i < count; ++i) ASSERT_EQ(v[i], i + 0.25) << i;
}

}  // namespace

namespace {

// Values, CR LF pairs and lone CRs placed across the boundary of the
// reader's 64 KiB buffer.
TEST(ReadList, BufferBoundary) {
    const std::size_t buffer = 65536;
    for (std::size_t before = buffer - 6; before <= buffer + 2; ++before) {
        SCOPED_TRACE(before);
        for (const char* tail : {"12.5\r\n7\r\n", "\r\n12.5\r\n7\r\n", "12.5\r\r\n7\r\n", "12.5,\r\n7\r\n"}) {
            sorv_test::Scratch dir;
            open_unit(21, put_file(dir, "in.csv", std::string(before, ' ') + tail));
            double a = 0;
            int32_t b = 0;
            read_list(21, {&a});
            read_list(21, {&b});
            close_unit(21);
            EXPECT_EQ(a, 12.5) << tail;
            EXPECT_EQ(b, 7) << tail;
        }
    }
}

}  // namespace

namespace {

// Files of list input of every form the programs' files take, as lines of
// tokens: short decimals and integers (the forms the short ways take, runs
// of them right after integers among them), longer numbers, exponents,
// signs, -0, null values, repeat counts with and without a value, slashes,
// blank lines, and separators of every kind, line ends inside runs
// included. With `integers_only`, every number is an integer, so that
// integer items can read the file too.
std::string list_file(std::mt19937& random, int lines, bool integers_only) {
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto digits = [&](int n) {
        std::string d;
        for (int i = 0; i < n; ++i) d += static_cast<char>('0' + pick(10));
        return d;
    };
    auto number = [&]() -> std::string {
        const std::string sign = pick(6) == 0 ? "-" : pick(20) == 0 ? "+" : "";
        switch (integers_only ? pick(3) : pick(9)) {
            case 0: return sign + digits(1 + pick(8));                            // a short integer
            case 1: return sign + digits(9 + pick(10));                           // a longer one
            case 2: return sign + digits(1 + pick(3)) + "+" + digits(1);          // 12+3: an exponent sign
            case 3: return sign + "0.0";
            case 4: return sign + digits(9 + pick(4)) + "." + digits(1 + pick(8));  // more digits than short
            case 5: return sign + digits(1 + pick(3)) + (pick(2) ? "e" : "D") + (pick(2) ? "-" : "") + digits(1 + pick(2));
            default: return sign + digits(pick(9)) + "." + digits(pick(8)) + (pick(9) == 0 ? "0" : "1");  // a short decimal
        }
    };
    const char* const separators[] = {",", ",", ",", ",", ", ", " ,", " ", "\t", ",\r\n", ",\n", "\r\n", ",,", ",\r\n,"};
    std::string text;
    for (int l = 0; l < lines; ++l) {
        const int tokens = pick(12);
        if (pick(30) == 0) text += "\r\n";  // a blank line
        for (int t = 0; t < tokens; ++t) {
            switch (pick(40)) {
                case 0: text += std::to_string(1 + pick(4)) + "*" + number(); break;
                case 1: text += std::to_string(1 + pick(3)) + "*"; break;  // that many nulls
                case 2: text += "/"; break;
                default: text += number(); break;
            }
            text += separators[pick(sizeof separators / sizeof *separators)];
        }
        text += pick(2) ? "\r\n" : "\n";
    }
    return text;
}

// One statement's items: spans and single items of one kind each.
struct Items {
    std::vector<int16_t> h;
    std::vector<int32_t> i;
    std::vector<float> f;
    std::vector<double> d;
};

// The same statement on two units with two readers; the items start alike.
template <class Read>
void read_items(Read read, int32_t unit, Items& items, int shape) {
    switch (shape) {
        case 0: read(unit, {std::span<float>(items.f)}); break;
        case 1: read(unit, {std::span<double>(items.d)}); break;
        case 2: read(unit, {&items.i[0], &items.h[0], std::span<float>(items.f), &items.d[0]}); break;
        case 3: read(unit, {std::span<int32_t>(items.i)}); break;
        case 4: read(unit, {std::span<int16_t>(items.h), std::span<double>(items.d)}); break;
        default: read(unit, {std::span<double>(items.d), std::span<float>(items.f)}); break;
    }
}

bool same_items(const Items& a, const Items& b) {
    auto same = [](const auto& x, const auto& y) {
        return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof x[0]) == 0;
    };
    return same(a.h, b.h) && same(a.i, b.i) && same(a.f, b.f) && same(a.d, b.d);
}

// read_list, with its short ways, against the plain reader item by item,
// statement after statement over the same file: every item the same to the
// bit, and each statement leaving the file where the plain reader leaves it
// (the next statements agree too).
TEST(ReadList, AgreesWithThePlainReader) {
    std::mt19937 random(4242);
    for (const bool integers_only : {false, true}) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(testing::Message() << (integers_only ? "integers" : "reals") << ", round " << round);
            sorv_test::Scratch dir;
            const std::string path = put_file(dir, "in.csv", list_file(random, 4000, integers_only));
            open_unit(21, path);
            open_unit(22, path);
            for (int statement = 0; statement < 300; ++statement) {
                // Integer items only where every number is an integer.
                const int real_shapes[] = {0, 1, 5};
                const int shape = integers_only ? static_cast<int>(random() % 6) : real_shapes[random() % 3];
                const std::size_t width = 1 + random() % 24;
                Items fast{std::vector<int16_t>(width, -7), std::vector<int32_t>(width, -7),
                           std::vector<float>(width, -7.0f), std::vector<double>(width, -7.0)};
                Items plain = fast;
                read_items(read_list, 21, fast, shape);
                read_items(read_list_plain, 22, plain, shape);
                ASSERT_TRUE(same_items(fast, plain)) << "statement " << statement << ", shape " << shape;
            }
            close_unit(21);
            close_unit(22);
        }
    }
}

}  // namespace

namespace {

// The conversions rest on rounding to nearest. A read statement made in
// another rounding mode (which no program sets) reads as in that one: each
// value is the nearest double, as the C library converts it when rounding
// to nearest, a number without significant digits is +0 (where the short
// ways' sign rule would give -0 when rounding downward); and the mode is
// back as it was after the statement.
TEST(ReadList, OtherRoundingModesReadAsRoundingToNearest) {
    const std::vector<std::string> numbers = {"-0.0", "0.3",  "-0.3", "1.1", "-0", "7", "12345678.1234567",
                                              "-0.000", "2.5e-3", "0.7", "-123.456", "9007199254740993", "1e-30"};
    std::vector<double> expected;
    for (const std::string& n : numbers) {
        const double v = std::strtod(n.c_str(), nullptr);
        expected.push_back(v == 0 ? 0.0 : v);  // zero without a sign
    }
    std::string text;
    for (const std::string& n : numbers) text += n + ",";  // a run of short forms and the rest
    text += "\n";
    for (const std::string& n : numbers) text += n + " ";  // one at a time
    text += "\n" + std::string(200, ' ') + "\n";
    sorv_test::Scratch dir;
    const std::string path = put_file(dir, "in.csv", text);
    EXPECT_TRUE(recio::rounds_to_nearest());
    for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        for (const bool plain : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << (plain ? ", plain reader" : ""));
            std::vector<double> run(numbers.size()), single(numbers.size());
            const auto read = plain ? read_list_plain : read_list;
            ASSERT_EQ(std::fesetround(mode), 0);
            const bool nearest = recio::rounds_to_nearest();
            open_unit(21, path);
            read(21, {std::span<double>(run)});
            read(21, {std::span<double>(single)});
            close_unit(21);
            const int after = std::fegetround();
            std::fesetround(FE_TONEAREST);
            EXPECT_FALSE(nearest);
            EXPECT_EQ(after, mode);
            for (std::size_t i = 0; i < numbers.size(); ++i) {
                SCOPED_TRACE(numbers[i]);
                EXPECT_EQ(std::memcmp(&run[i], &expected[i], sizeof(double)), 0) << std::hexfloat << run[i];
                EXPECT_EQ(std::memcmp(&single[i], &expected[i], sizeof(double)), 0) << std::hexfloat << single[i];
            }
        }
    }
}

}  // namespace
