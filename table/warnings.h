// The warnings one pass of the loader gives, in the order it meets them in
// the file.
#pragma once

#include <cstdint>

#include "memory.h"

enum class FieldWarning : uint8_t {
    // A double quote inside a quoted field followed by neither a double
    // quote nor a comma: both are kept in the field.
    unexpected_quote,
    // A quoted field that runs to the end of its line and whose last
    // character is not a double quote: that character is kept.
    unclosed_quote,
};

// One bit per warning (set for unclosed_quote), so that even a file made of
// nothing but bad quotes keeps its list in a sixteenth of its size. Nothing
// is allocated until the first warning.
struct WarningList {
    uint64_t size = 0;
    // Set when the list could not grow: it holds the warnings before that
    // one, and adds no more.
    bool out_of_memory = false;

    void add(FieldWarning w) {
        if (size == capacity && !grow()) return;
        if (w == FieldWarning::unclosed_quote) bits[size >> 6] |= uint64_t{1} << (size & 63);
        ++size;
    }
    FieldWarning at(uint64_t i) const {
        return (bits[i >> 6] >> (i & 63)) & 1 ? FieldWarning::unclosed_quote : FieldWarning::unexpected_quote;
    }

private:
    bool grow();
    sys::BigArray<uint64_t> bits;  // zeroed: a new bit reads unexpected_quote
    uint64_t capacity = 0;         // bits of room
};
