/*
 * Computes the reference values for the single-precision functions and the constants they use,
 * with MPFR. Each function works at a chosen precision with round-to-nearest and converts to
 * double once at the end. Values come through evaluate, which applies an Fn to two doubles, or
 * constant, which builds a named constant. Num clears each temporary when its scope ends. Only
 * contract changes MPFR's global exponent range, and it restores the range before returning.
 */
#include "single_reference.h"

#include <gmp.h>
#include <mpfr.h>

#include <cmath>
#include <limits>

namespace single_reference {

namespace {

constexpr mpfr_prec_t kExact = 320;  // "exact" values: far beyond every bound checked

// An MPFR number that clears itself.
struct Num {
    mpfr_t v;
    explicit Num(mpfr_prec_t prec) { mpfr_init2(v, prec); }
    // Copying is deleted so that no two Num objects clear the same mpfr_t.
    Num(const Num&) = delete;
    Num& operator=(const Num&) = delete;
    ~Num() { mpfr_clear(v); }
};

// Copies a and b into 53-bit numbers, which hold any double exactly, then evaluates f once at
// out's precision. Returns MPFR's ternary value, the sign of rounded minus exact, which contract
// needs for range checking. b is read only by atan2, as its second operand.
int evaluate(Fn f, double a, double b, mpfr_t out) {
    Num x(53), y(53);
    mpfr_set_d(x.v, a, MPFR_RNDN);
    mpfr_set_d(y.v, b, MPFR_RNDN);
    switch (f) {
        case Fn::sqrt: return mpfr_sqrt(out, x.v, MPFR_RNDN);
        case Fn::log: return mpfr_log(out, x.v, MPFR_RNDN);
        case Fn::exp: return mpfr_exp(out, x.v, MPFR_RNDN);
        case Fn::atan2: return mpfr_atan2(out, x.v, y.v, MPFR_RNDN);
        case Fn::sin: return mpfr_sin(out, x.v, MPFR_RNDN);
        case Fn::cos: return mpfr_cos(out, x.v, MPFR_RNDN);
    }
    return 0;
}

// The exact value of a constant.
void constant(Constant c, int i, mpfr_t out) {
    // Each step rounds to out's precision. i is read only by atan_eighths.
    switch (c) {
        case Constant::pi: mpfr_const_pi(out, MPFR_RNDN); break;
        case Constant::pi_half:
            mpfr_const_pi(out, MPFR_RNDN);
            mpfr_div_2ui(out, out, 1, MPFR_RNDN);
            break;
        case Constant::three_pi_quarter:
            mpfr_const_pi(out, MPFR_RNDN);
            mpfr_mul_ui(out, out, 3, MPFR_RNDN);
            mpfr_div_2ui(out, out, 2, MPFR_RNDN);
            break;
        case Constant::two_over_pi:
            mpfr_const_pi(out, MPFR_RNDN);
            mpfr_ui_div(out, 2, out, MPFR_RNDN);
            break;
        case Constant::ln2: mpfr_const_log2(out, MPFR_RNDN); break;
        case Constant::inv_ln2:
            mpfr_const_log2(out, MPFR_RNDN);
            mpfr_ui_div(out, 1, out, MPFR_RNDN);
            break;
        case Constant::sqrt2: mpfr_sqrt_ui(out, 2, MPFR_RNDN); break;
        case Constant::atan_eighths:
            mpfr_set_si(out, i, MPFR_RNDN);
            mpfr_div_ui(out, out, 8, MPFR_RNDN);
            mpfr_atan(out, out, MPFR_RNDN);
            break;
    }
}

}  // namespace

const char* name(Fn f) {
    switch (f) {
        case Fn::sqrt: return "sqrt";
        case Fn::log: return "log";
        case Fn::exp: return "exp";
        case Fn::atan2: return "atan2";
        case Fn::sin: return "sin";
        case Fn::cos: return "cos";
    }
    return "?";
}

float contract(Fn f, double a, double b) {
    // Rounded as a double is: 53 bits, the exponent range of doubles, and
    // subnormal results with the precision they have.
    const mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
    // MPFR keeps significands in [1/2, 1), so these bounds match a double's: 2^1024 is the first
    // overflow, and 2^-1074 = 2^-1073 / 2 is the smallest subnormal.
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    double d;
    {
        Num r(53);
        int t = evaluate(f, a, b, r.v);
        // check_range uses t to turn an out-of-range result into zero or infinity. subnormalize
        // then rounds a tiny result to the bits a subnormal double keeps, and t lets it avoid
        // rounding twice.
        t = mpfr_check_range(r.v, t, MPFR_RNDN);
        mpfr_subnormalize(r.v, t, MPFR_RNDN);
        d = mpfr_get_d(r.v, MPFR_RNDN);
    }
    // The range is global MPFR state, so restoring it keeps the 320-bit evaluations elsewhere from
    // being clipped at double limits.
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
    return static_cast<float>(d);
}

double bound_ratio(Fn f, double a, double b, double hi, double lo, double e) {
    // hi + lo can span from 2^1024 down to 2^-1074, over 2098 bits, so 2400 bits hold the sum
    // exactly and only the difference is rounded.
    Num exact(kExact), approx(2400), diff(64);
    evaluate(f, a, b, exact.v);
    mpfr_set_d(approx.v, hi, MPFR_RNDN);
    mpfr_add_d(approx.v, approx.v, lo, MPFR_RNDN);  // exact at this precision
    mpfr_sub(diff.v, approx.v, exact.v, MPFR_RNDN);
    return std::fabs(mpfr_get_d(diff.v, MPFR_RNDN)) / e;
}

double midpoint_distance(Fn f, double a, double b) {
    Num exact(kExact), diff(64);
    evaluate(f, a, b, exact.v);
    // NaN, infinities and zero have no relative distance.
    if (!mpfr_regular_p(exact.v)) return 1.0;
    const double d = mpfr_get_d(exact.v, MPFR_RNDN);
    const float g = static_cast<float>(d);
    constexpr float inf = std::numeric_limits<float>::infinity();
    // lo and hi are the floats on either side of d. With d = 1 + 2^-30: g = 1, lo = 1, hi = 1 +
    // 2^-23, mid = 1 + 2^-24, and the result is about 2^-24.
    const float lo = static_cast<double>(g) <= d ? g : std::nextafter(g, -inf);
    const float hi = static_cast<double>(g) <= d ? std::nextafter(g, inf) : g;
    if (std::isinf(lo) || std::isinf(hi)) return 1.0;
    // Two adjacent floats sum to at most 25 significant bits, so the sum and the halving are exact
    // in double.
    const double mid = (static_cast<double>(lo) + static_cast<double>(hi)) / 2;
    mpfr_sub_d(diff.v, exact.v, mid, MPFR_RNDN);
    mpfr_div(diff.v, diff.v, exact.v, MPFR_RNDN);
    return std::fabs(mpfr_get_d(diff.v, MPFR_RNDN));
}

double angle_of(bool cosine, double v, int64_t j) {
    Num x(kExact), turn(kExact);
    mpfr_set_d(x.v, v, MPFR_RNDN);
    if (cosine) mpfr_acos(x.v, x.v, MPFR_RNDN);
    else mpfr_asin(x.v, x.v, MPFR_RNDN);
    mpfr_const_pi(turn.v, MPFR_RNDN);
    mpfr_mul_2ui(turn.v, turn.v, 1, MPFR_RNDN);
    mpfr_mul_si(turn.v, turn.v, static_cast<long>(j), MPFR_RNDN);
    mpfr_add(x.v, x.v, turn.v, MPFR_RNDN);
    return mpfr_get_d(x.v, MPFR_RNDN);
}

double half_pi_multiple(int64_t k) {
    Num x(kExact);
    mpfr_const_pi(x.v, MPFR_RNDN);
    mpfr_mul_si(x.v, x.v, static_cast<long>(k), MPFR_RNDN);
    mpfr_div_2ui(x.v, x.v, 1, MPFR_RNDN);
    return mpfr_get_d(x.v, MPFR_RNDN);
}

int quarter_turns(double a, double hi, double lo, double& ratio) {
    constexpr mpfr_prec_t prec = 1600;  // a * 2/pi to 2^-500 for every double a
    Num t(prec), n(prec), q(prec), r(prec), approx(2400), diff(64), bound(64);
    mpfr_const_pi(r.v, MPFR_RNDN);
    mpfr_set_d(t.v, a, MPFR_RNDN);
    mpfr_mul_2ui(t.v, t.v, 1, MPFR_RNDN);
    mpfr_div(t.v, t.v, r.v, MPFR_RNDN);  // a * 2/pi
    // n is the integer nearest a*2/pi, so t - n lies in [-1/2, 1/2] and r lies within pi/4 of 0.
    mpfr_rint(n.v, t.v, MPFR_RNDN);
    // The quadrant is n - 4 floor(n/4), which stays in 0..3 even when n is far beyond a long. For
    // a = 2: t ≈ 1.273, n = 1, quadrant 1, r ≈ 0.429.
    mpfr_div_2ui(q.v, n.v, 2, MPFR_RNDN);
    mpfr_floor(q.v, q.v);
    mpfr_mul_2ui(q.v, q.v, 2, MPFR_RNDN);
    mpfr_sub(q.v, n.v, q.v, MPFR_RNDN);  // n modulo 4
    const int quadrant = static_cast<int>(mpfr_get_si(q.v, MPFR_RNDN));
    mpfr_sub(t.v, t.v, n.v, MPFR_RNDN);
    mpfr_mul(t.v, t.v, r.v, MPFR_RNDN);
    mpfr_div_2ui(t.v, t.v, 1, MPFR_RNDN);  // r
    mpfr_set_d(approx.v, hi, MPFR_RNDN);
    mpfr_add_d(approx.v, approx.v, lo, MPFR_RNDN);
    mpfr_sub(diff.v, approx.v, t.v, MPFR_RNDN);
    const double rd = std::fabs(mpfr_get_d(t.v, MPFR_RNDN));
    ratio = std::fabs(mpfr_get_d(diff.v, MPFR_RNDN)) / (rd * std::exp2(-102.4) + std::exp2(-200));
    return quadrant;
}

void nearest_pair(Constant c, int i, double& hi, double& lo) {
    Num v(2000);
    constant(c, i, v.v);
    // With c held to 2000 bits, c - hi is computed without loss, so lo is that rest rounded once.
    hi = mpfr_get_d(v.v, MPFR_RNDN);
    mpfr_sub_d(v.v, v.v, hi, MPFR_RNDN);
    lo = mpfr_get_d(v.v, MPFR_RNDN);
}

double rest_after(Constant c, const double* parts, int n) {
    Num v(2000);
    constant(c, 0, v.v);
    for (int k = 0; k < n; ++k) mpfr_sub_d(v.v, v.v, parts[k], MPFR_RNDN);
    return std::fabs(mpfr_get_d(v.v, MPFR_RNDN));
}

uint64_t two_over_pi_word(int w) {
    Num v(64 * (w + 2) + 64);
    constant(Constant::two_over_pi, 0, v.v);
    // Since 2/pi < 1, scaling by 2^(64(w+1)) and taking the floor gives the first 64(w+1) fraction
    // digits as an integer. Reducing mod 2^64 keeps the last 64 of them; for w = 0 that is
    // floor(2/pi * 2^64).
    mpfr_mul_2ui(v.v, v.v, 64 * (w + 1), MPFR_RNDN);
    mpfr_floor(v.v, v.v);
    mpz_t z;
    mpz_init(z);
    mpfr_get_z(z, v.v, MPFR_RNDN);
    mpz_fdiv_r_2exp(z, z, 64);
    uint64_t word = 0;
    // The word is built from 32-bit halves because mpz_get_ui returns an unsigned long, which may
    // be only 32 bits wide.
    for (int half = 1; half >= 0; --half) {
        mpz_t part;
        mpz_init(part);
        mpz_fdiv_q_2exp(part, z, 32 * half);
        mpz_fdiv_r_2exp(part, part, 32);
        word = (word << 32) | static_cast<uint64_t>(mpz_get_ui(part));
        mpz_clear(part);
    }
    mpz_clear(z);
    return word;
}

}  // namespace single_reference
