// A ragged CSV file for timing the transposer: rows of varying length with
// numbers, words, empty cells, blank lines and quoted cells (some holding
// commas and doubled quotes, some quoted needlessly).
#pragma once

#include <cstdint>
#include <string>

// Writes about target_bytes bytes to path; the same seed gives the same file.
void make_ragged_csv(const std::string& path, uint64_t target_bytes, uint32_t seed = 1);
