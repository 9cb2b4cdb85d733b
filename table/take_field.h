// The field rule taken literally, one byte at a time: the reference the fast
// loader (fields.h, measure.cc, fill.cc) is checked against. It shares no
// code with the loader, so a fault in one shows as a difference.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Takes the first field off the line, which keeps what follows that field,
// and adds to warnings one for each bad double quote met: a quote inside a
// quoted field followed by neither a quote nor a comma.
std::string take_field(std::string_view& line, uint64_t& warnings);
