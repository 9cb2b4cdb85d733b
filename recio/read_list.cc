// List-directed read statements: each item takes the next value of the list
// (list_tokens.h) and stores it as its kind requires; the statement ends at
// the start of the line after the last one it used.
#include "read_list.h"

#include <bit>
#include <type_traits>

#include "byte_digits.h"
#include "char_source.h"
#include "list_tokens.h"
#include "plain_decimal.h"
#include "unit_table.h"

namespace recio {
namespace {

int32_t to_int32(double v) {
    if (v >= 2147483648.0) return INT32_MAX;
    if (v <= -2147483649.0) return INT32_MIN;
    return static_cast<int32_t>(v);  // truncated toward zero
}

// A value as the item's kind stores it.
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

// A run of real items each given a plain number of the commonest forms
// followed straight by a comma, taken from item k on with the source in a
// register. The forms are those the plain scanner takes in its shortest way
// (plain::short_forms): up to 8 digits, then a point and up to 7 digits
// (at least one digit in all), or up to 8 digits alone; each value is made
// from its digits exactly as there. Anything else ends the run, and the
// caller takes it the usual way. Returns the first item not taken; the
// source is then at its text.
//
// The run's end is found from the load's masks, not by reading the digits:
// the next number's place does not wait for this one's value, so that
// several numbers are converted side by side.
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
        double v;
        if (points == 0) {
            const int digits = r.stop - r.sign;
            if (digits < 1 || digits > 8) break;
            v = static_cast<double>(static_cast<int64_t>(bytes::digits_value(bytes::load8_text(q), digits)));
        } else {
            if ((points & (points - 1)) != 0) break;  // a second point
            const int at = std::countr_zero(points);
            const int whole_digits = at - r.sign, fraction_digits = r.stop - at - 1;
            if (whole_digits > 8 || fraction_digits > 7 || whole_digits + fraction_digits == 0) break;
            const uint64_t w = bytes::load8_text(q);
            const uint64_t whole = whole_digits < 8 ? bytes::short_digits_value(w, whole_digits) : bytes::digits_value(w, 8);
            const uint64_t m = whole * kTens[fraction_digits] + bytes::short_digits_value(bytes::load8_text(p + at + 1), fraction_digits);
            // At most 15 digits and a power of ten up to 10^7, both exact
            // doubles: the quotient is the nearest double.
            v = static_cast<double>(static_cast<int64_t>(m)) / kPowersOfTen[fraction_digits];
        }
        // Adding zero makes the -0 of "-0.0" the +0 of a number without
        // significant digits, as the scanner does.
        out[k++] = stored<T>((negative ? -v : v) + 0.0);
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
    Unit& u = start_reading(unit);
    CharSource s{&u, u.in_pos, u.in_end, false};
    take_items(s, items);
    skip_rest_of_line(s);
    u.in_pos = const_cast<char*>(s.p);
    u.in_end = const_cast<char*>(s.end);
}
