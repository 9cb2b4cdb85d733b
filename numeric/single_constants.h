// The constants of the single-precision functions (single.h): pi, ln 2 and
// arc tangents in double-double, the parts of pi/2 and ln 2 that make
// argument reduction exact, and the binary digits of 2/pi. Each is the
// rounding to nearest of the exact value (a double-double pair: the double
// nearest the value, then the double nearest the rest); the tests check
// every one against an arbitrary-precision evaluation.
#pragma once

#include <cstdint>

#include "double_double.h"

namespace single_constants {

inline constexpr dd::DD kPi = {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};
inline constexpr dd::DD kPiHalf = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
// The double nearest 3pi/4 (the doubles nearest pi, pi/2 and pi/4 are the
// high parts above, scaled).
inline constexpr double kThreePiQuarter = 0x1.2d97c7f3321d2p+1;
inline constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;

// pi/2 in three parts for the reduction of moderate angles: the first two of
// 33 significant bits (so that their products with a whole number below 2^20
// are exact), the third the double nearest the rest, which then differs from
// pi/2 - first - second by under 2^-122.
inline constexpr double kPiHalf1 = 0x1.921fb544p+0;
inline constexpr double kPiHalf2 = 0x1.0b4611a6p-34;
inline constexpr double kPiHalf3 = 0x1.3198a2e037073p-69;

inline constexpr dd::DD kLn2 = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
inline constexpr double kInvLn2 = 0x1.71547652b82fep+0;
// ln 2 in three parts: the first a multiple of 2^-32 (its product with a
// whole number below 2^9 is exact and a multiple of 2^-32), the next two the
// doubles nearest what is left; what the three leave differs from ln 2 by
// under 2^-144.
inline constexpr double kLn2Part1 = 0x1.62e42ffp-1;
inline constexpr double kLn2Part2 = -0x1.718432a1b0e26p-35;
inline constexpr double kLn2Part3 = -0x1.9ff0342542fc3p-90;

// The double nearest the square root of 2.
inline constexpr double kSqrt2 = 0x1.6a09e667f3bcdp+0;

// atan(i/8) for i = 1 .. 8.
inline constexpr dd::DD kAtanEighths[8] = {
    {0x1.fd5ba9aac2f6ep-4, -0x1.cd37686760c17p-59}, {0x1.f5b75f92c80ddp-3, 0x1.8ab6e3cf7afbdp-57},
    {0x1.6f61941e4def1p-2, -0x1.c63aae6f6e918p-56}, {0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56},
    {0x1.1e00babdefeb4p-1, -0x1.928df287a668fp-58}, {0x1.4978fa3269ee1p-1, 0x1.2419a87f2a458p-56},
    {0x1.700a7c5784634p-1, -0x1.8c34d25aadef6p-56}, {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55},
};

// The first 24 * 64 binary digits of 2/pi after the point, most significant
// first: digit j (j = 1, 2, ...) is bit 63 - (j - 1) % 64 of word (j - 1) / 64.
inline constexpr int kTwoOverPiWords = 24;
inline constexpr uint64_t kTwoOverPiBits[kTwoOverPiWords] = {
    0xa2f9836e4e441529, 0xfc2757d1f534ddc0, 0xdb6295993c439041, 0xfe5163abdebbc561,
    0xb7246e3a424dd2e0, 0x06492eea09d1921c, 0xfe1deb1cb129a73e, 0xe88235f52ebb4484,
    0xe99c7026b45f7e41, 0x3991d639835339f4, 0x9c845f8bbdf9283b, 0x1ff897ffde05980f,
    0xef2f118b5a0a6d1f, 0x6d367ecf27cb09b7, 0x4f463f669e5fea2d, 0x7527bac7ebe5f17b,
    0x3d0739f78a5292ea, 0x6bfb5fb11f8d5d08, 0x56033046fc7b6bab, 0xf0cfbc209af4361d,
    0xa9e391615ee61b08, 0x6599855f14a06840, 0x8dffd8804d732731, 0x06061556ca73a8c9,
};

}  // namespace single_constants
