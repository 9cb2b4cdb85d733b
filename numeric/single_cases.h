// Arguments for holding the single-precision functions (single.h) against
// their reference (single_reference.h), shared by the tests and the probe.
#pragma once

#include <cstdint>
#include <vector>

#include "single_decide.h"
#include "single_reference.h"

namespace single_cases {

using single_reference::Fn;

// One call's arguments: a (y for atan2) and b (x for atan2; unused else).
// log, exp and atan2 take floats, which a and b then hold exactly.
struct Args {
    double a;
    double b;
};

// n arguments over the ranges the programs pass and beyond: every float
// (sqrt, log, exp, atan2) or every double (sin, cos) has a chance, with
// more weight where the programs' values lie.
std::vector<Args> random_args(Fn f, int n, uint64_t seed);

// n arguments whose exact result lies within 2^-30 (relative) of a midpoint
// between two floats, found by search and each confirmed by the reference:
// for sin and cos, arcsines and arccosines of midpoints; for the others,
// runs of consecutive floats screened by the fast evaluation.
std::vector<Args> hard_args(Fn f, int n, uint64_t seed);

// The arguments among `tries` candidates (runs of consecutive floats or
// doubles from random starts, as random_args draws them) whose rounding the
// fast evaluation leaves open.
std::vector<Args> open_args(Fn f, int64_t tries, uint64_t seed);

// Zeros, infinities, not-a-numbers, subnormals, the edges of each function's
// range and its special cases: near 1 for log, near the overflow and
// underflow edges for exp, every quadrant and axis for atan2, next to
// multiples of pi/2 (up to the largest doubles) for sin and cos.
std::vector<Args> edge_args(Fn f);

// What the calls of f gave, against the reference.
struct Tally {
    int64_t compared = 0;
    int64_t mismatches = 0;
    int64_t special = 0, fast = 0, precise = 0, undecided = 0;
    int64_t bound_failures = 0;  // an evaluation outside its stated bound
};

// f's result for x through its decision path, beside the contract's; with
// bounds, also both evaluations against their bounds and each one's float
// where it decides one (not for special cases). Returns false on a mismatch
// or a bound failure.
bool check(Fn f, const Args& x, bool bounds, Tally& tally);

// The path and result of f for x (sqrt: always special).
single_tiers::Path path_of(Fn f, const Args& x, float& out);

}  // namespace single_cases
