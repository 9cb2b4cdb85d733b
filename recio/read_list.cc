// List-directed read statements: each item takes the next value of the list
// (list_tokens.h) and stores it as its kind requires; the statement ends at
// the start of the line after the last one it used.
#include "read_list.h"

#include <type_traits>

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
        double v;
        if (st.repeat == 0 && take_plain(s, integer_required, &v)) {
            // The separator: a comma straight after, or as the list has it.
            if (*s.p == ',') {
                ++s.p;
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
