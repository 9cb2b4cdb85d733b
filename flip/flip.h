// Transposing a CSV file: line i of the output holds the i-th field of every
// line of the input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "flip_plan.h"

// The output name for an input name ending in ".csv" in any letter case:
// "-flipped" put before the extension, which keeps its case. Empty for any
// other name.
std::string flipped_name(std::string_view input_name);

enum class FlipResult {
    written,
    write_failed,   // the file did not take every byte
    out_of_memory,  // the buffers did not fit in memory; nothing was written
};

// How the output file takes its bytes. A regular file takes each line's
// bytes at the line's own place as soon as they are ready, so all lines are
// built side by side in small buffers. Any other file (a device, a pipe)
// takes them in order: the lines built together after the first are held
// whole until the first is out.
enum class OutputOrder { by_place, in_order };

// Memory for output lines being built. The lines are built in groups that
// fit; each group is one walk over the rows of the text.
struct FlipLimits {
    uint64_t buffer_bytes = uint64_t{4} << 20;  // by_place: every line's buffer of a group together
    uint64_t line_chunk = uint64_t{64} << 10;   // by_place: the most a line buffers before it is written
    uint64_t held_bytes = uint64_t{16} << 20;   // in_order: the lines held while the first is written
    int32_t group_lines = 16384;                // the most lines built together
};

// Writes the text (the whole input file, measured by plan_flip into a plan
// of status ok) transposed to the open file: `columns` lines of `rows`
// fields each, every field as quote_field writes it, every line ending
// CR LF. After a failed write nothing more is written.
FlipResult write_flipped(std::string_view text, const FlipPlan& plan, int fd, OutputOrder order,
                         const FlipLimits& limits = {});
