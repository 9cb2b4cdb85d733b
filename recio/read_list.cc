// List-directed read statements: each item takes the next value of the list
// (list_tokens.h) and stores it as its kind requires; the statement ends at
// the start of the line after the last one it used.
#include "read_list.h"

#include <bit>
#include <type_traits>

#include "char_source.h"
#include "item_value.h"
#include "list_tokens.h"
#include "plain_decimal.h"
#include "read_list_plain.h"
#include "unit_table.h"

namespace recio {
namespace {

// A plain number for the next item, where the buffer holds it with room to
// spare: the blanks, tabs and line ends before it passed over, the number
// read in the short way (plain_decimal.h). False, with the source where it
// was or past those separators, when the next value is not such a number;
// the list tokenizer then takes it the general way.
[[gnu::always_inline]] inline bool take_plain(CharSource& s, bool integer_required, double* value) {
    const char* p = s.p;
    while (s.end - p >= kPlainWindow) {
        const char c = *p;
        if (c == ' ' || c == '\t' || c == '\n') {
            ++p;
        } else if (c == '\r' && p[1] == '\n') {
            p += 2;
        } else {
            const char* after = scan_plain_number(p, integer_required, value);
            s.p = after ? after : p;
            return after != nullptr;
        }
    }
    s.p = p;
    return false;
}

// A run of real items each given a short form (plain_decimal.h) followed
// straight by a comma, taken from item k on with the source in a register.
// Anything else ends the run, and the caller takes it the usual way.
// Returns the first item not taken; the source is then at its text.
//
// The run's end is found from one 16-byte load (bytes::number_shape16), not
// by reading the digits: the next number's place does not wait for this
// one's value, so that several numbers are converted side by side.
template <class T>
[[gnu::always_inline]] inline std::size_t take_plain_run(CharSource& s, T* out, std::size_t k, std::size_t count) {
    using namespace plain;
    const char* p = s.p;
    while (k < count && s.end - p >= kPlainWindow) {
        bytes::NumberShape r;
        if (!bytes::number_shape16(p, &r) || p[r.stop] != ',') break;
        const unsigned points = r.points & ((1u << r.stop) - 1);
        const char* q = p + r.sign;
        const bool negative = p[0] == '-';
        double magnitude;
        if (points == 0) {
            const int digits = r.stop - r.sign;
            // The bounds are written out here rather than through a shared
            // test function: with one, the compiler lays out this loop (the
            // reading programs' hottest) worse, and they take about 1% more
            // instructions.
            if (digits < 1 || digits > kShortWhole) break;
            magnitude = short_integer_magnitude(bytes::digits_value(bytes::load8_text(q), digits));
        } else {
            if ((points & (points - 1)) != 0) break;  // a second point
            const int at = std::countr_zero(points);
            const int whole_digits = at - r.sign, fraction_digits = r.stop - at - 1;
            if (whole_digits > kShortWhole || fraction_digits > kShortFraction || whole_digits + fraction_digits == 0) break;
            const uint64_t w = bytes::load8_text(q);
            const uint64_t whole =
                whole_digits < kShortWhole ? bytes::short_digits_value(w, whole_digits) : bytes::digits_value(w, 8);
            const uint64_t fraction = bytes::short_digits_value(bytes::load8_text(p + at + 1), fraction_digits);
            magnitude = short_decimal_magnitude(whole, fraction, fraction_digits);
        }
        out[k++] = stored<T>(signed_short(negative, magnitude));
        p += r.stop + 1;
        // A line end after the comma is passed over as take_plain passes it,
        // so that a run goes on from one line to the next (a value and its
        // comma a line, as a series is written); not after the statement's
        // last item, whose record the statement leaves.
        if (k < count && p[0] == '\r' && p[1] == '\n') p += 2;
    }
    s.p = p;
    return k;
}

// The values of `count` consecutive items of one kind; false when a "/"
// ended the statement. The source and the reading state are copied into
// locals for the loop, so that they stay in registers. With no repetition or
// null pending, a plain number is taken the short way; the state then stays
// as it is.
template <class T>
bool take(CharSource& source, ListState& state, T* out, std::size_t count) {
    constexpr bool integer_required = std::is_integral_v<T>;
    CharSource s = source;
    ListState st = state;
    bool more = true;
    for (std::size_t k = 0; k < count; ++k) {
        if constexpr (!integer_required) {
            if (st.repeat == 0) {
                k = take_plain_run(s, out, k, count);
                if (k == count) break;
            }
        }
        double v;
        if (st.repeat == 0 && take_plain(s, integer_required, &v)) {
            // The separator: a comma straight after, or as the list has it.
            if (*s.p == ',') {
                ++s.p;
                // A line end after it, as take_plain_run passes it over.
                if (k + 1 < count && s.end - s.p >= 2 && s.p[0] == '\r' && s.p[1] == '\n') s.p += 2;
            } else {
                skip_separator(s, st);
            }
            out[k] = stored<T>(v);
            continue;
        }
        next_value(s, st, integer_required);
        if (st.quit) {
            more = false;
            break;
        }
        if (st.have_value) out[k] = stored<T>(st.value);
        if (st.repeat > 0) --st.repeat;
    }
    source = s;
    state = st;
    return more;
}

// The items of one statement, until they are all filled or a "/" ends it.
void take_items(CharSource& s, std::initializer_list<ReadItem> items) {
    ListState st{0, false, false, 0.0};
    for (const ReadItem& item : items) {
        bool more = true;
        switch (item.kind) {
            case ItemKind::Int16: more = take(s, st, static_cast<int16_t*>(item.target), item.count); break;
            case ItemKind::Int32: more = take(s, st, static_cast<int32_t*>(item.target), item.count); break;
            case ItemKind::Real32: more = take(s, st, static_cast<float*>(item.target), item.count); break;
            case ItemKind::Real64: more = take(s, st, static_cast<double*>(item.target), item.count); break;
            case ItemKind::Text: break;
        }
        if (!more) return;
    }
}

}  // namespace
}  // namespace recio

using namespace recio;

void read_list(int32_t unit, std::initializer_list<ReadItem> items) {
    // The conversions rest on rounding to nearest (decimal_convert.h). A
    // statement made in another mode is read by the plain reader, which sets
    // rounding to nearest for it (and gives the same values): apart, so that
    // this path stays as it is.
    if (!rounds_to_nearest()) [[unlikely]] {
        read_list_plain(unit, items);
        return;
    }
    Unit& u = start_reading(unit);
    CharSource s{&u, u.in_pos, u.in_end, false};
    take_items(s, items);
    skip_rest_of_line(s);
    u.in_pos = const_cast<char*>(s.p);
    u.in_end = const_cast<char*>(s.end);
}
