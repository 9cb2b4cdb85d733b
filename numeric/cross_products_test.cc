// The cross-product kernel against the literal loop that takes one observation
// at a time: every entry bit for bit, in both layouts and in both the
// four-lane and the eight-lane vectors, for orders around the lane widths,
// observation counts around the pass size, and any number of observations
// per call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "cross_products.h"

namespace {

// Values of mixed magnitudes (2^-18 .. 2^18), so that the rounding of a sum
// depends on the order of its terms.
std::vector<float> mixed_values(std::size_t count, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-6, 6);
    std::vector<float> v(count);
    for (float& x : v) x = std::ldexp(mantissa(gen), 3 * exponent(gen));
    return v;
}

using Position = std::function<std::size_t(std::size_t i, std::size_t j)>;

// entry(i, j) = dev(l, i) * dev(l, j) + entry(i, j), observation l after
// observation l, i <= j.
void one_at_a_time(std::vector<float>& out, const std::vector<float>& dev, std::size_t n, std::size_t m,
                   const Position& pos, bool reverse = false) {
    for (std::size_t q = 0; q < n; ++q) {
        const std::size_t l = reverse ? n - 1 - q : q;
        for (std::size_t j = 0; j < m; ++j)
            for (std::size_t i = 0; i <= j; ++i) {
                float& e = out[pos(i, j)];
                e = dev[l * m + i] * dev[l * m + j] + e;
            }
    }
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

struct Case {
    std::size_t m;         // variables
    std::size_t n;         // observations
    std::size_t per_call;  // observations given to one call (the last call takes the rest)
};

const Case kCases[] = {
    {1, 1, 1},  {1, 9, 9},  {2, 5, 4},   {3, 17, 8},   {4, 8, 8},   {5, 23, 8},
    {7, 19, 3}, {8, 16, 16}, {9, 25, 8}, {13, 40, 40}, {33, 21, 8}, {33, 21, 5}, {47, 17, 8},
};

const CrossLanes kLanes[] = {CrossLanes::baseline, CrossLanes::wide};

std::string lanes_name(CrossLanes lanes) {
    if (lanes == CrossLanes::baseline) return "baseline lanes";
    return cross_wide_available() ? "wide lanes" : "wide lanes (not on this processor: the baseline)";
}

// Runs the kernel in calls of c.per_call observations and the literal loop
// from the same starting values; out has `size` entries.
void check(const Case& c, std::size_t size, const Position& pos,
           const std::function<void(float* out, const float* dev, std::size_t m, std::size_t b)>& kernel) {
    SCOPED_TRACE("m " + std::to_string(c.m) + ", n " + std::to_string(c.n) + ", per call " +
                 std::to_string(c.per_call));
    const std::vector<float> dev = mixed_values(c.n * c.m, static_cast<unsigned>(c.m * 100 + c.n));
    const std::vector<float> start = mixed_values(size, static_cast<unsigned>(c.m));
    std::vector<float> got = start, want = start;
    for (std::size_t l0 = 0; l0 < c.n; l0 += c.per_call)
        kernel(got.data(), dev.data() + l0 * c.m, c.m, std::min(c.per_call, c.n - l0));
    one_at_a_time(want, dev, c.n, c.m, pos);
    EXPECT_TRUE(same_bits(got, want));
}

std::size_t packed_pos(std::size_t i, std::size_t j) { return i + j * (j + 1) / 2; }

TEST(CrossProducts, PackedEqualsOneObservationAtATime) {
    for (const Case& c : kCases) {
        check(c, c.m * (c.m + 1) / 2, packed_pos,
              [](float* out, const float* dev, std::size_t m, std::size_t b) {
                  add_cross_products_packed(out, dev, m, b);
              });
    }
    for (const CrossLanes lanes : kLanes) {
        SCOPED_TRACE(lanes_name(lanes));
        for (const Case& c : kCases) {
            check(c, c.m * (c.m + 1) / 2, packed_pos,
                  [lanes](float* out, const float* dev, std::size_t m, std::size_t b) {
                      add_cross_products_packed(out, dev, m, b, lanes);
                  });
        }
    }
}

// The leading dimension exceeds the order by 3: the rows below the order and
// the lower triangle keep their starting values, which the comparison covers.
TEST(CrossProducts, ColumnMajorEqualsRowByRowInUpperTriangle) {
    for (const Case& c : kCases) {
        const std::size_t ld = c.m + 3;
        check(c, ld * c.m, [ld](std::size_t i, std::size_t j) { return j * ld + i; },
              [](float* out, const float* dev, std::size_t m, std::size_t b) {
                  add_cross_products(out, m + 3, dev, m, b);
              });
    }
    for (const CrossLanes lanes : kLanes) {
        SCOPED_TRACE(lanes_name(lanes));
        for (const Case& c : kCases) {
            const std::size_t ld = c.m + 3;
            check(c, ld * c.m, [ld](std::size_t i, std::size_t j) { return j * ld + i; },
                  [lanes](float* out, const float* dev, std::size_t m, std::size_t b) {
                      add_cross_products(out, m + 3, dev, m, b, lanes);
                  });
        }
    }
}

// Two observations (1, 2) and (3, -1) by hand: 1 + 9, 2 - 3 and 4 + 1.
TEST(CrossProducts, SmallCaseByHand) {
    const float dev[] = {1.0f, 2.0f, 3.0f, -1.0f};
    std::vector<float> packed(3, 0.0f);
    add_cross_products_packed(packed.data(), dev, 2, 2);
    EXPECT_EQ(packed, (std::vector<float>{10.0f, -1.0f, 5.0f}));

    std::vector<float> full = {0.0f, 7.0f, 0.0f, 0.0f};  // the lower entry (1, 0) stays 7
    add_cross_products(full.data(), 2, dev, 2, 2);
    EXPECT_EQ(full, (std::vector<float>{10.0f, 7.0f, -1.0f, 5.0f}));
}

// The comparisons above can see the order of the terms: with these values the
// sums taken in reverse observation order differ from those in order.
TEST(CrossProducts, TestValuesTellTheOrderOfTermsApart) {
    const std::size_t m = 9, n = 25;
    const std::vector<float> dev = mixed_values(n * m, m * 100 + n);
    std::vector<float> forward(m * (m + 1) / 2, 0.0f), backward = forward;
    one_at_a_time(forward, dev, n, m, packed_pos);
    one_at_a_time(backward, dev, n, m, packed_pos, true);
    EXPECT_FALSE(same_bits(forward, backward));
}

}  // namespace
