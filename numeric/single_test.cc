// The single-precision functions (single.h) and what they are built on,
// against MPFR: a short sample here, the long check in single_probe.
#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <random>

#include "double_double.h"
#include "quarter_turns.h"
#include "single.h"
#include "single_cases.h"
#include "single_constants.h"

namespace {

using single_cases::Args;
using single_cases::Tally;
using single_reference::Fn;

constexpr Fn kFunctions[] = {Fn::sqrt, Fn::log, Fn::exp, Fn::atan2, Fn::sin, Fn::cos};

// |value - (hi + lo)| / |value| for an MPFR value.
double relative_error(const mpfr_t value, dd::DD z) {
    mpfr_t approx, diff;
    mpfr_inits2(2400, approx, diff, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(approx, z.hi, MPFR_RNDN);
    mpfr_add_d(approx, approx, z.lo, MPFR_RNDN);
    mpfr_sub(diff, approx, value, MPFR_RNDN);
    mpfr_div(diff, diff, value, MPFR_RNDN);
    const double e = std::fabs(mpfr_get_d(diff, MPFR_RNDN));
    mpfr_clears(approx, diff, static_cast<mpfr_ptr>(nullptr));
    return e;
}

// A double-double of random size 2^[-300, 300], normalized.
dd::DD random_dd(std::mt19937_64& gen) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const int k = std::uniform_int_distribution<int>(-300, 300)(gen);
    const double hi = std::ldexp(unit(gen), k);
    return dd::fast_two_sum(hi, std::ldexp(unit(gen), k - 53));
}

TEST(DoubleDouble, ExactTransformsAndBoundedOperations) {
    std::mt19937_64 gen(1);
    mpfr_t x, y, r;
    mpfr_inits2(2400, x, y, r, static_cast<mpfr_ptr>(nullptr));
    double worst_add = 0, worst_mul = 0, worst_div = 0;
    for (int i = 0; i < 20000; ++i) {
        const dd::DD a = random_dd(gen), b = random_dd(gen);
        mpfr_set_d(x, a.hi, MPFR_RNDN);
        mpfr_add_d(x, x, a.lo, MPFR_RNDN);
        mpfr_set_d(y, b.hi, MPFR_RNDN);
        mpfr_add_d(y, y, b.lo, MPFR_RNDN);
        // two_sum and two_prod: exact.
        mpfr_set_d(r, a.hi, MPFR_RNDN);
        mpfr_add_d(r, r, b.hi, MPFR_RNDN);
        ASSERT_EQ(relative_error(r, dd::two_sum(a.hi, b.hi)), 0.0) << a.hi << " + " << b.hi;
        mpfr_set_d(r, a.hi, MPFR_RNDN);
        mpfr_mul_d(r, r, b.hi, MPFR_RNDN);
        ASSERT_EQ(relative_error(r, dd::two_prod(a.hi, b.hi)), 0.0) << a.hi << " * " << b.hi;
        // Sums of like sizes (cancellation included), products and quotients.
        const dd::DD c = {std::ldexp(b.hi, std::ilogb(a.hi) - std::ilogb(b.hi)),
                          std::ldexp(b.lo, std::ilogb(a.hi) - std::ilogb(b.hi))};
        mpfr_set_d(y, c.hi, MPFR_RNDN);
        mpfr_add_d(y, y, c.lo, MPFR_RNDN);
        mpfr_add(r, x, y, MPFR_RNDN);
        if (mpfr_zero_p(r) == 0) worst_add = std::max(worst_add, relative_error(r, dd::add(a, c)));
        mpfr_mul(r, x, y, MPFR_RNDN);
        worst_mul = std::max(worst_mul, relative_error(r, dd::mul(a, c)));
        mpfr_div_d(r, x, b.hi, MPFR_RNDN);
        worst_div = std::max(worst_div, relative_error(r, dd::div(a, b.hi)));
    }
    mpfr_clears(x, y, r, static_cast<mpfr_ptr>(nullptr));
    EXPECT_LE(worst_add, 3.01 * 0x1p-106);
    EXPECT_LE(worst_mul, 9 * 0x1p-106);
    EXPECT_LE(worst_div, 5 * 0x1p-106);
}

TEST(SingleConstants, AreTheNearestValues) {
    using namespace single_constants;
    using single_reference::Constant;
    auto pair = [](Constant c, int i) {
        dd::DD z;
        single_reference::nearest_pair(c, i, z.hi, z.lo);
        return z;
    };
    auto same = [](dd::DD a, dd::DD b) { return a.hi == b.hi && a.lo == b.lo; };
    EXPECT_TRUE(same(kPi, pair(Constant::pi, 0)));
    EXPECT_TRUE(same(kPiHalf, pair(Constant::pi_half, 0)));
    EXPECT_TRUE(same(kLn2, pair(Constant::ln2, 0)));
    EXPECT_EQ(kThreePiQuarter, pair(Constant::three_pi_quarter, 0).hi);
    EXPECT_EQ(kTwoOverPi, pair(Constant::two_over_pi, 0).hi);
    EXPECT_EQ(kInvLn2, pair(Constant::inv_ln2, 0).hi);
    EXPECT_EQ(kSqrt2, pair(Constant::sqrt2, 0).hi);
    for (int i = 1; i <= 8; ++i) EXPECT_TRUE(same(kAtanEighths[i - 1], pair(Constant::atan_eighths, i))) << i;
    for (int w = 0; w < kTwoOverPiWords; ++w) EXPECT_EQ(kTwoOverPiBits[w], single_reference::two_over_pi_word(w)) << w;

    // The parts: few enough bits for exact products, and what they leave.
    auto significant_bits = [](double v) {
        const uint64_t m = (std::bit_cast<uint64_t>(v) & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
        return 53 - std::countr_zero(m);
    };
    EXPECT_LE(significant_bits(kPiHalf1), 33);
    EXPECT_LE(significant_bits(kPiHalf2), 33);
    const double pi_parts[] = {kPiHalf1, kPiHalf2, kPiHalf3};
    EXPECT_LT(single_reference::rest_after(Constant::pi_half, pi_parts, 3), 0x1p-122);
    EXPECT_EQ(std::fmod(kLn2Part1 * 0x1p32, 1.0), 0.0);
    EXPECT_LE(significant_bits(kLn2Part1), 29);
    const double ln2_parts[] = {kLn2Part1, kLn2Part2, kLn2Part3};
    EXPECT_LT(single_reference::rest_after(Constant::ln2, ln2_parts, 3), 0x1p-144);
}

TEST(QuarterTurns, WordProductsMatchTheCompilersWideProduct) {
    std::mt19937_64 gen(2);
    for (int i = 0; i < 100000; ++i) {
        const uint64_t a = gen() >> (gen() % 64), b = gen() >> (gen() % 64);
        uint64_t hi, lo;
        single_tiers::multiply_words(a, b, hi, lo);
        const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
        ASSERT_EQ(hi, static_cast<uint64_t>(p >> 64)) << a << " * " << b;
        ASSERT_EQ(lo, static_cast<uint64_t>(p)) << a << " * " << b;
    }
}

// Angles of every size from pi/4 to the largest double, next to multiples
// of pi/2, and the double known to lie closest to one.
TEST(QuarterTurns, MatchTheExactReduction) {
    std::mt19937_64 gen(3);
    std::vector<double> angles = {0x1.921fb54442d19p-1, 1.0, 2.0, 0x1p20, 0x1p21, 6381956970095103.0 * 0x1p797,
                                  std::numeric_limits<double>::max()};
    for (int i = 0; i < 3000; ++i) {
        const int k = std::uniform_int_distribution<int>(0, 1023)(gen);
        angles.push_back(std::ldexp(std::uniform_real_distribution<double>(1.0, 2.0)(gen), k));
    }
    for (int i = 0; i < 500; ++i) {
        const double a = single_reference::half_pi_multiple(static_cast<int64_t>(gen() >> (gen() % 62)));
        if (a > 1.0) angles.push_back(std::nextafter(a, gen() & 1 ? 0.0 : 1e300));
    }
    for (double a : angles) {
        const single_tiers::QuarterTurns t = single_tiers::quarter_turns(a);
        double ratio;
        const int quadrant = single_reference::quarter_turns(a, t.r.hi, t.r.lo, ratio);
        EXPECT_EQ(t.quadrant, quadrant) << a;
        EXPECT_LE(ratio, 1.0) << a;
    }
}

// Rounding to double first: a value above a float midpoint m by less than
// half an ulp of double rounds to m, then to the even float beside it.
TEST(SingleDecide, RoundsToDoubleFirst) {
    const double m = 1.0 + 0x1p-24;  // between 1 and 1 + 2^-23, which is odd
    float out = 0;
    // Just above m, within a quarter of a double's ulp: 1 (even).
    EXPECT_TRUE(single_tiers::decide(single_tiers::ApproxDD{{m, 0x1p-55}, 0x1p-90}, out));
    EXPECT_EQ(out, 1.0f);
    // Beyond half a double's ulp above m: 1 + 2^-23.
    EXPECT_TRUE(single_tiers::decide(single_tiers::ApproxDD{{m + 0x1p-52, 0.0}, 0x1p-90}, out));
    EXPECT_EQ(out, 1.0f + 0x1p-23f);
    // Straddling the double midpoint above m: open.
    EXPECT_FALSE(single_tiers::decide(single_tiers::ApproxDD{{m, 0x1p-53}, 0x1p-90}, out));
    // A fast value whose bound reaches m: open; one that stays clear: 1.
    EXPECT_FALSE(single_tiers::decide(single_tiers::Approx{m - 0x1p-50, 0x1p-49}, out));
    EXPECT_TRUE(single_tiers::decide(single_tiers::Approx{m - 0x1p-30, 0x1p-49}, out));
    EXPECT_EQ(out, 1.0f);
}

void expect_all_match(Fn f, const std::vector<Args>& cases, Tally& tally) {
    for (const Args& x : cases)
        EXPECT_TRUE(single_cases::check(f, x, true, tally)) << single_reference::name(f) << "(" << x.a << ", " << x.b
                                                            << ")";
    EXPECT_EQ(tally.mismatches, 0) << single_reference::name(f);
    EXPECT_EQ(tally.bound_failures, 0) << single_reference::name(f);
    EXPECT_EQ(tally.undecided, 0) << single_reference::name(f);
}

TEST(SingleFunctions, RandomArgumentsMatchTheReference) {
    for (Fn f : kFunctions) {
        Tally tally;
        expect_all_match(f, single_cases::random_args(f, 3000, 25), tally);
    }
}

TEST(SingleFunctions, EdgeArgumentsMatchTheReference) {
    for (Fn f : kFunctions) {
        Tally tally;
        expect_all_match(f, single_cases::edge_args(f), tally);
    }
}

// Results next to midpoints; for sine and cosine the search finds results
// close enough that many roundings go to the double-double evaluation.
TEST(SingleFunctions, HardArgumentsMatchTheReference) {
    for (Fn f : kFunctions) {
        if (f == Fn::sqrt) continue;
        const std::vector<Args> cases = single_cases::hard_args(f, 2000, 26);
        EXPECT_EQ(cases.size(), 2000u) << single_reference::name(f);
        Tally tally;
        expect_all_match(f, cases, tally);
        if (f == Fn::sin || f == Fn::cos) {
            EXPECT_GT(tally.precise, 100) << single_reference::name(f);
        }
    }
}

// Arguments whose float rounding the fast evaluation leaves open, so that
// the double-double evaluation decides it: among those found by scanning
// every float (log, exp: 350 and 91 in all) and 2^28 pairs of floats (atan2)
// with single_probe.
TEST(SingleFunctions, FastPathOpenCasesMatchTheReference) {
    const float log_args[] = {
        0x1.6b6dfep-124f, 0x1.528acp-119f, 0x1.4bc09p-111f, 0x1.e62fb2p-96f, 0x1.4a4e2ep-89f, 0x1.b96da8p-87f,
        0x1.dfb66ap-84f,  0x1.415a08p-78f, 0x1.7bcbdp-75f,  0x1.ff2a68p-73f, 0x1.3f9a74p-67f, 0x1.edabp-58f,
        0x1.61554cp-54f,  0x1.9930a4p-47f, 0x1.b842e4p-41f, 0x1.031204p-35f, 0x1.312936p-23f, 0x1.5e4ecep-17f,
        0x1.d243dep-13f,  0x1.a38e26p-11f, 0x1.b863ecp-3f,  0x1.addc8ap+1f,  0x1.09814ap+8f,  0x1.244e9ep+13f,
        0x1.8e005ap+16f,  0x1.57c29ep+22f, 0x1.5153dcp+26f, 0x1.eaa4fcp+36f, 0x1.726898p+43f, 0x1.055ebap+52f,
        0x1.5ff6bcp+58f,  0x1.0ecb46p+64f, 0x1.7c261ap+71f, 0x1.1d83d8p+75f, 0x1.a47216p+80f, 0x1.c29284p+90f,
        0x1.6ed754p+97f,  0x1.0bbddp+105f, 0x1.b0cfbcp+114f, 0x1.eed41p+121f,
    };
    // Among them the results next to 1 + 2^-24 and 1 - 2^-25, midpoints whose
    // neighbours only the rounding to double first tells apart.
    const float exp_args[] = {
        0x1.fffffcp-25f,  0x1p-24f,         0x1.bffffap-22f,  0x1.efffe2p-20f,  0x1.fdff02p-17f,  0x1.747de2p-15f,
        0x1.5b3c52p-14f,  0x1.8d7cb6p-12f,  0x1.31e68cp-9f,   0x1.c1141cp-7f,   0x1.5ffc5cp-6f,   0x1.f613acp-4f,
        0x1.b78498p-1f,   0x1.cce332p+0f,   0x1.62b666p+1f,   0x1.48e1c4p+2f,   0x1.f12cdcp+3f,   0x1.eef802p+4f,
        0x1.112856p+6f,   -0x1.fffffcp-26f, -0x1p-25f,        -0x1.000004p-25f, -0x1.400002p-23f, -0x1.600004p-22f,
        -0x1.38000cp-20f, -0x1.2c0016p-19f, -0x1.93813ep-16f, -0x1.b09b6cp-13f, -0x1.e4854cp-11f, -0x1.c1c4b8p-10f,
        -0x1.39771cp-8f,  -0x1.e1dbe2p-8f,  -0x1.71e81ep-6f,  -0x1.e251d6p-4f,  -0x1.cf6ab2p-3f,  -0x1.da035ep-2f,
        -0x1.03d5bep+0f,  -0x1.705ce4p+1f,  -0x1.7acc62p+3f,  -0x1.d2259ap+3f,
    };
    const Args atan2_args[] = {
        {-0x1.78ee4p-2, -0x1.327facp-3},     {0x1.f76194p+105, 0x1.b0e8a2p+95},  {0x1.cfdf2p-1, 0x1.881d5ep-2},
        {0x1.57d1c4p-1, 0x1.d93cd4p-1},      {-0x1.f1513ep-3, 0x1.39e46p-8},     {-0x1.b6af92p-2, 0x1.20f868p-1},
        {-0x1.0c5f84p-1, -0x1.e276fep-2},    {-0x1.8042d2p+18, 0x1.4a530ap+4},   {0x1.f6939ep-85, -0x1.af6104p-105},
        {-0x1.26b474p-33, 0x1.44869ep+32},   {0x1.ee5516p+4, -0x1.4fbc02p-15},   {-0x1.04c66cp+16, 0x1.3af3b8p+11},
        {0x1.39ada8p-2, 0x1.272646p-4},      {-0x1.86ec1p-28, 0x1.b38ed6p+77},   {0x1.1ade3cp-1, 0x1.8d7adp-1},
        {-0x1.a1da74p-8, -0x1.cc0e7ep-5},    {-0x1.0a1006p-2, -0x1.2a8e3ap-1},   {-0x1.b8048p-1, 0x1.bf7854p-1},
        {-0x1.b142a4p-1, 0x1.67b194p-4},     {-0x1.a40a84p+2, 0x1.d3357ap+35},   {0x1.b99486p-32, 0x1.6f8d12p+12},
        {-0x1.08aac8p-17, -0x1.ce5c3ep-10},  {0x1.c7309p-17, 0x1.b1126p-1},      {-0x1.a5b3f4p-2, 0x1.79322p-2},
        {-0x1.22edacp-2, -0x1.83d298p-4},    {-0x1.d2df66p-2, 0x1.db539ep-1},    {-0x1.cfabf8p-1, -0x1.eb65d6p-2},
        {0x1.264f28p-1, -0x1.721534p-1},     {0x1.f2899p-5, -0x1.d36af4p+20},    {0x1.f28992p-5, -0x1.d36af4p+20},
    };
    auto floats = [](const auto& values) {
        std::vector<Args> out;
        for (float v : values) out.push_back({static_cast<double>(v), 0.0});
        return out;
    };
    const std::pair<Fn, std::vector<Args>> sets[] = {
        {Fn::log, floats(log_args)},
        {Fn::exp, floats(exp_args)},
        {Fn::atan2, std::vector<Args>(std::begin(atan2_args), std::end(atan2_args))},
    };
    for (const auto& [f, cases] : sets) {
        Tally tally;
        expect_all_match(f, cases, tally);
        EXPECT_EQ(tally.precise, static_cast<int64_t>(cases.size())) << single_reference::name(f);
    }
}

}  // namespace
