// Small text tests on plain ASCII (file names and titles; no locale).
#pragma once

#include <string_view>

namespace sys {

inline char ascii_lower(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

// True when the name ends in ".csv" in any letter case.
inline bool has_csv_ending(std::string_view name) {
    if (name.size() < 4) return false;
    const std::string_view ending = name.substr(name.size() - 4);
    constexpr std::string_view csv = ".csv";
    for (std::size_t i = 0; i < 4; ++i)
        if (ascii_lower(ending[i]) != csv[i]) return false;
    return true;
}

}  // namespace sys
