// Where the commas and double quotes of 64 bytes are, as two bit masks (bit
// i for byte i). Whole-file passes ask this once per 64 bytes and then visit
// only the marked bytes, instead of testing every byte.
//
// Two forms give the same masks: the 16-byte compares that every x86-64
// processor has, and a portable form eight bytes at a time for any other
// processor. Both are always compiled, so that the tests compare them and
// run every walk over the masks with each.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace scan {

struct BlockMasks {
    uint64_t commas = 0;
    uint64_t quotes = 0;
};

// The portable form. The high bit of each byte of a word is set when that
// byte equals b (no false marks); the multiply gathers the eight high bits
// into one byte.
inline uint64_t portable_byte_mask(const char* p, unsigned char b) {
    uint64_t mask = 0;
    for (int k = 0; k < 8; ++k) {
        unsigned char bytes[8];
        std::memcpy(bytes, p + 8 * k, 8);
        uint64_t w = 0;
        for (int i = 0; i < 8; ++i) w |= uint64_t{bytes[i]} << (8 * i);  // byte i at bits 8i.., on any processor
        constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull, lows = ~highs;
        const uint64_t x = w ^ (ones * b);
        const uint64_t equal = ~(((x & lows) + lows) | x) & highs;
        // Bit 7 of byte i moves to bit 56 + i.
        const uint64_t gathered = ((equal >> 7) * 0x0102040810204080ull) >> 56;
        mask |= gathered << (8 * k);
    }
    return mask;
}

inline BlockMasks portable_block_masks(const char* p) {
    return {portable_byte_mask(p, ','), portable_byte_mask(p, '"')};
}

#if defined(__SSE2__)
inline BlockMasks sse2_block_masks(const char* p) {
    const __m128i comma = _mm_set1_epi8(','), quote = _mm_set1_epi8('"');
    BlockMasks m;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        m.commas |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, comma)))) << (16 * k);
        m.quotes |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote)))) << (16 * k);
    }
    return m;
}
#endif

// The two forms as types, so that a walk over the masks (field_walk.h) can
// be compiled with either: NativeMasks in the programs, each form in the
// tests. of(p) gives the masks of the 64 bytes from p on, all readable.
struct PortableMasks {
    static BlockMasks of(const char* p) { return portable_block_masks(p); }
};
#if defined(__SSE2__)
struct Sse2Masks {
    static BlockMasks of(const char* p) { return sse2_block_masks(p); }
};
using NativeMasks = Sse2Masks;
#else
using NativeMasks = PortableMasks;
#endif

}  // namespace scan
