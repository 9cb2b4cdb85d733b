// Where the commas and double quotes of 64 bytes are, as two bit masks (bit
// i for byte i), and the running parity of such a mask. The field walk
// (table/field_walk.h) asks the masks once per 64 bytes and then visits only
// the marked bytes, instead of testing every byte.
//
// Two forms give the same masks: the 16-byte compares that every x86-64
// processor has, and a portable form eight bytes at a time for any other
// processor. Both are always compiled, so that the tests compare them (with
// each other and with the plain form below) and run every walk over the
// masks with each.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "byte_words.h"

namespace bytes {

struct BlockMasks {
    uint64_t commas = 0;
    uint64_t quotes = 0;
};

// The portable form: the exact matches of each word of eight bytes (text
// order, on any processor), whose eight high bits a multiply gathers into
// one byte.
inline uint64_t portable_byte_mask(const char* p, unsigned char b) {
    uint64_t mask = 0;
    for (int k = 0; k < 8; ++k) {
        const uint64_t equal = exact_matches(load8_text(p + 8 * k), b);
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

// Bit i set when an odd number of the bits 0 to i of x are set.
inline uint64_t prefix_parity(uint64_t x) {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

// The same, one byte (or bit) at a time.
namespace plain {

inline BlockMasks block_masks(const char* p) {
    BlockMasks m;
    for (int i = 0; i < 64; ++i) {
        if (p[i] == ',') m.commas |= uint64_t{1} << i;
        if (p[i] == '"') m.quotes |= uint64_t{1} << i;
    }
    return m;
}

inline uint64_t prefix_parity(uint64_t x) {
    uint64_t parity = 0, odd = 0;
    for (int i = 0; i < 64; ++i) {
        odd ^= (x >> i) & 1;
        parity |= odd << i;
    }
    return parity;
}

}  // namespace plain

}  // namespace bytes
