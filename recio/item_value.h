// A value read for an item, as the item's kind stores it.
#pragma once

#include <cstdint>
#include <type_traits>

namespace recio {

// Truncated toward zero, saturating beyond the 32-bit range.
inline int32_t to_int32(double v) {
    if (v >= 2147483648.0) return INT32_MAX;
    if (v <= -2147483649.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Int16: the low 16 bits of the 32-bit integer; Int32: that integer;
// Real32: rounded to the nearest float; Real64: the value.
template <class T>
T stored(double v) {
    if constexpr (std::is_same_v<T, int16_t>) {
        return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(to_int32(v))));
    } else if constexpr (std::is_same_v<T, int32_t>) {
        return to_int32(v);
    } else {
        return static_cast<T>(v);
    }
}

}  // namespace recio
