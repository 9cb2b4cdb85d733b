// Units of sorvreg, shared by its main program and tregr: the files of the
// run, and the console streams connected at start.
#pragma once

#include <cstdint>

inline constexpr int32_t kIn = 3;       // regin.csv
inline constexpr int32_t kOut = 2;      // regout.csv
inline constexpr int32_t kLog = 13;     // reglog.csv
inline constexpr int32_t kStdErr = 0;   // standard error
inline constexpr int32_t kStdOut = 6;   // standard output
// Never opened: the main program closes it at the end all the same.
inline constexpr int32_t kNeverOpened = 1;
