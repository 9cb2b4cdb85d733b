// Packing of one field's place in the table's text into 64 bits: the offset
// in the upper 40 bits, the length in the lower 24. A field that does not
// fit keeps the all-ones length and its offset bits index long_fields.
#pragma once

#include <cstdint>

constexpr int length_bits = 24;
constexpr uint64_t long_marker = (uint64_t{1} << length_bits) - 1;
constexpr uint64_t max_packed_offset = (uint64_t{1} << (64 - length_bits)) - 1;
