// Every byte trick against its plain form, one byte at a time, on bytes
// drawn to sit at the tricks' edges: the bytes they look for and their
// neighbours, the digits' edges, zero, 0x7f and the bytes above it.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "byte_digits.h"
#include "byte_masks.h"
#include "byte_words.h"

namespace {

// A repeatable source of random bytes from a given alphabet.
struct Draw {
    // A fixed nonzero seed, so that each test that makes its own Draw gets the same bytes on every
    // run; the xorshift steps never turn a nonzero state into zero.
    uint64_t state = 88172645463325252ull;
    uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    std::string text(std::size_t n, const std::string& alphabet) {
        std::string t(n, ' ');
        // Each byte is the alphabet entry at the next draw's remainder by the alphabet's size, so
        // a byte listed several times is drawn that much more often.
        for (char& c : t) c = alphabet[next() % alphabet.size()];
        return t;
    }
};

// Built with an explicit length so that the leading zero byte stays in the alphabet; a plain
// literal would end the string there.
const std::string kEdges = std::string("\0\x01\x7f\x80\xff+,-./09:\"!#\xac\xa2\xb0\xb9 aEe", 23);
const std::string kDigits = "0123456789";

TEST(ByteWords, LoadsAndGathersInTextOrder) {
    Draw draw;
    for (int trial = 0; trial < 20000; ++trial) {
        const std::string t = draw.text(8, kEdges);
        ASSERT_EQ(bytes::load8_text(t.data()), bytes::plain::load8_text(t.data()));
        // Every length from 1 to 8, so that each branch of gather_text is checked: three single
        // bytes below 4, two overlapping loads of four, and the full load at 8.
        for (std::size_t n = 1; n <= 8; ++n) ASSERT_EQ(bytes::gather_text(t.data(), n), bytes::plain::gather_text(t.data(), n)) << n;
        char stored[8];
        // Storing a word loaded in text order must give back the same eight bytes, whatever the
        // processor's byte order.
        bytes::store8_text(stored, bytes::load8_text(t.data()));
        ASSERT_EQ(std::string(stored, 8), t);
    }
}

TEST(ByteWords, MatchesOfEveryByteValue) {
    Draw draw;
    for (int trial = 0; trial < 20000; ++trial) {
        const std::string t = draw.text(8, kEdges);
        for (const unsigned char b : {',', '"', '.', '-', '\0', '\x80', '\xff', '\x2d'}) {
            const uint64_t w = bytes::load8(t.data());
            ASSERT_EQ(bytes::exact_matches(w, b), bytes::plain::exact_matches(w, b));
            // Gives 8 when no byte of the eight equals b, so first < 8 means a true match exists.
            const int first = bytes::plain::first_match(t.data(), b);
            // Any mark means a match; the lowest mark (the first byte of a
            // little-endian word) is a true one.
            ASSERT_EQ(bytes::matches(w, b) != 0, first < 8);
            // Only where the word's first byte is its lowest: a borrow marks bytes above a true
            // match, never below, so the lowest mark is true there.
            if (std::endian::native == std::endian::little && first < 8) {
                ASSERT_EQ(bytes::first_mark(bytes::matches(w, b)), first);
            }
        }
    }
}

TEST(ByteWords, ContainsEitherAndMoveShort) {
    Draw draw;
    // Lengths 0 to 40 reach every branch of move_short: below 4, 4 to 7, 8 to 16, and the memmove
    // above 16.
    for (std::size_t n = 0; n <= 40; ++n) {
        for (int trial = 0; trial < 500; ++trial) {
            const std::string t = draw.text(n, "abc\x80\xac\xa2 ,\"");
            ASSERT_EQ(bytes::contains_either(t.data(), t.data() + n, '"', ','),
                      bytes::plain::contains_either(t.data(), t.data() + n, '"', ','));
            // Moves to places before, on and after the source, overlapping.
            for (const std::size_t shift : {0u, 1u, 3u, 9u}) {
                // Forward moves the text shift bytes towards the start; with shift 0 source and
                // destination are the same place.
                std::string forward = std::string(shift, '#') + t + std::string(shift, '#');
                bytes::move_short(forward.data(), forward.data() + shift, n);
                ASSERT_EQ(forward.substr(0, n), t);
                // Backward moves it shift bytes towards the end, so the destination overlaps the
                // source's tail.
                std::string backward = std::string(shift, '#') + t + std::string(shift, '#');
                bytes::move_short(backward.data() + 2 * shift, backward.data() + shift, n);
                ASSERT_EQ(backward.substr(2 * shift, n), t);
            }
        }
    }
}

TEST(ByteDigits, CountsAndValuesOfDigitRuns) {
    Draw draw;
    for (int trial = 0; trial < 50000; ++trial) {
        // Runs of digits of every length, then a byte at the digits' edges.
        std::string t = draw.text(draw.next() % 9, kDigits);
        t += draw.text(8, kEdges);
        const uint64_t v = bytes::load8_text(t.data());
        const int k = bytes::plain::digit_count(t.data());
        ASSERT_EQ(bytes::digit_count(v), k) << t;
        for (int j = 1; j <= k; ++j) ASSERT_EQ(bytes::digits_value(v, j), bytes::plain::digits_value(t.data(), j));
        // k = 0 is included here, where short_digits_value must give 0; k = 8 is left out, as
        // short_digits_value takes only k < 8.
        for (int j = 0; j <= k && j < 8; ++j)
            ASSERT_EQ(bytes::short_digits_value(v, j), bytes::plain::digits_value(t.data(), j));
    }
}

TEST(ByteDigits, EightDigitTexts) {
    Draw draw;
    std::vector<uint32_t> values = {0, 1, 9, 10, 99, 100, 9999, 10000, 99999999};
    // A stride through the whole range below 10^8, on top of the edge values where a lane's
    // quotient changes.
    for (uint32_t r = 0; r < 100000000; r += 9973) values.push_back(r);
    for (int i = 0; i < 20000; ++i) values.push_back(static_cast<uint32_t>(draw.next() % 100000000));
    for (const uint32_t r : values) {
        char fast[8], plain[8];
        bytes::store8_text(fast, bytes::eight_digit_text(r));
        bytes::plain::eight_digit_text(r, plain);
        ASSERT_EQ(std::string(fast, 8), std::string(plain, 8)) << r;
    }
}

TEST(ByteDigits, DecimalTextsUpToSixteenBytes) {
    // Mostly digits, so that longer texts can still be decimal; the bytes
    // after the text (which the 16-byte forms read) anything at all.
    Draw draw;
    // Weighted towards digits, points and minus signs, so that texts up to 16 bytes are often
    // decimal and both answers are tested.
    const std::string alphabet = kEdges + std::string(30, '0') + "123456789.....----";
    for (std::size_t n = 0; n <= 16; ++n) {
        for (int trial = 0; trial < 4000; ++trial) {
            // Sixteen bytes after the text, as the 16-byte forms read that far from its start.
            const std::string t = draw.text(n, alphabet) + draw.text(16, kEdges);
            const bool expected = bytes::plain::decimal_text(t.data(), n);
            ASSERT_EQ(bytes::portable_decimal16(t.data(), n), expected) << n << ": " << t.substr(0, n);
#if defined(__SSE2__)
            ASSERT_EQ(bytes::sse2_decimal16(t.data(), n), expected) << n << ": " << t.substr(0, n);
#endif
            // decimal_upto16 takes only lengths 1 to 16.
            if (n == 0) continue;
            // The form that reads nothing past the text, at the end of its memory.
            const std::vector<char> alone(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(n));
            ASSERT_EQ(bytes::decimal_upto16(alone.data(), n), expected) << n << ": " << t.substr(0, n);
        }
    }
}

TEST(ByteDigits, NumberShapes) {
    Draw draw;
    // Many digits and points, so that some draws have all sixteen bytes in the run and the false
    // answer is tested too.
    const std::string alphabet = kEdges + "0123456789012345678901234567890123456789......";
    for (int trial = 0; trial < 100000; ++trial) {
        const std::string t = draw.text(16, alphabet);
        bytes::NumberShape plain{}, fast{};
        const bool stops = bytes::plain::number_shape16(t.data(), &plain);
#if defined(__SSE2__)
        ASSERT_EQ(bytes::sse2_number_shape16(t.data(), &fast), stops) << t;
        if (stops) {
            ASSERT_EQ(fast.stop, plain.stop) << t;
            ASSERT_EQ(fast.sign, plain.sign) << t;
            ASSERT_EQ(fast.points, plain.points) << t;
        }
#else
        // Without SSE2, number_shape16 always answers false.
        ASSERT_FALSE(bytes::number_shape16(t.data(), &fast));
#endif
    }
}

TEST(ByteMasks, BothFormsGiveThePlainMasks) {
    Draw draw;
    const std::string alphabet = kEdges + ",,,,\"\"\"\"\xac\xa2";
    for (int trial = 0; trial < 20000; ++trial) {
        const std::string t = draw.text(64, alphabet);
        const bytes::BlockMasks plain = bytes::plain::block_masks(t.data());
        const bytes::BlockMasks portable = bytes::portable_block_masks(t.data());
        ASSERT_EQ(portable.commas, plain.commas);
        ASSERT_EQ(portable.quotes, plain.quotes);
#if defined(__SSE2__)
        const bytes::BlockMasks sse2 = bytes::sse2_block_masks(t.data());
        ASSERT_EQ(sse2.commas, plain.commas);
        ASSERT_EQ(sse2.quotes, plain.quotes);
#endif
        // The AND of two draws sets about a quarter of the bits, giving sparser masks than one
        // draw.
        const uint64_t x = draw.next() & draw.next();
        ASSERT_EQ(bytes::prefix_parity(x), bytes::plain::prefix_parity(x));
    }
}

}  // namespace
