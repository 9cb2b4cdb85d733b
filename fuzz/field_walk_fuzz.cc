// The field walk (table/field_walk.h), the one fast form of the field rule,
// against take_field, the rule taken literally, on every line of arbitrary
// bytes: both walks (the general one, and the plain one wherever
// plainly_quoted lets it run) and the walk that chooses between them, with
// both forms of the block masks; each at the end of the readable memory and
// with readable bytes after the line, and once taken up again after every
// few fields. Each gives take_field's fields and warnings, with every
// warning before the field it belongs to, and says of every field what its
// own bytes hold (field_walk_check.h). plainly_quoted passes exactly the
// lines that the rule reads as their fields written back plainly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "field_walk_check.h"

namespace {

using field_walk_check::Fields;
using field_walk_check::Walk;

template <class Masks>
void check_walk(std::string_view line, const Fields& expected, Walk walk, std::size_t stop_every, bool room,
                char after) {
    const field_walk_check::Recorder r = field_walk_check::walk_line<Masks>(line, walk, stop_every, room, after);
    if (!r.faults.empty() || !(r.fields == expected)) __builtin_trap();
}

template <class Masks>
void check_line(std::string_view line, const Fields& expected, bool plain, char after, std::size_t stop_every) {
    for (const Walk walk : {Walk::chosen, Walk::any, Walk::plain}) {
        if (walk == Walk::plain && !plain) continue;
        for (const bool room : {false, true}) check_walk<Masks>(line, expected, walk, 0, room, after);
    }
    // Taken up again where each stop said the next field starts, as sorvflip
    // takes up each row for its next group of output lines.
    check_walk<Masks>(line, expected, Walk::chosen, stop_every, true, after);
    const std::string memory = std::string(line) + std::string(64, after);
    LineMasks kept;
    if (plainly_quoted<Masks>(memory.data(), memory.data() + line.size(), memory.data() + memory.size(), kept) != plain)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // The byte after each line where the walk may read past it: the line's
    // own line end, or a comma or a double quote, which must not count.
    const char afters[] = {',', '"', '\n', 'a'};
    const char after = size > 0 ? afters[data[0] % 4] : ',';
    const std::size_t stop_every = size > 0 ? 1 + (data[0] >> 2) % 4 : 1;
    while (!text.empty()) {
        const char* const begin = text.data();
        const char* line_end;
        const char* next = next_line(begin, begin + text.size(), line_end);
        const std::string_view line(begin, static_cast<std::size_t>(line_end - begin));
        text.remove_prefix(static_cast<std::size_t>(next - begin));

        const Fields expected = field_walk_check::reference_fields(line);
        const bool plain = field_walk_check::reference_plainly_quoted(line);
        check_line<bytes::PortableMasks>(line, expected, plain, after, stop_every);
#if defined(__SSE2__)
        check_line<bytes::Sse2Masks>(line, expected, plain, after, stop_every);
#endif
    }
    return 0;
}
