// List-directed read statements: each item takes the next value of the list
// (list_tokens.h) and stores it as its kind requires; the statement ends at
// the start of the line after the last one it used.
#include "read_list.h"

#include <bit>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Where the plain number at p would end: the sign, digits and points from p
// taken as one run, found from one 16-byte load; null when the run fills all
// sixteen bytes. Only a guess, which the caller checks against the scanner.
// It does not wait for the digits to be read, so that the next value's place
// is known early: the scanner's own end waits for its two runs of digits in
// turn, and taken from one value to the next, that chain sets the pace.
inline const char* plain_end_guess(const char* p) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i digit = _mm_cmplt_epi8(_mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>('0' + 128))),
                                         _mm_set1_epi8(static_cast<char>(-128 + 10)));
    const __m128i point = _mm_cmpeq_epi8(v, _mm_set1_epi8('.'));
    unsigned run = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(digit, point)));
    run |= static_cast<unsigned>(p[0] == '-' || p[0] == '+');
    const unsigned stop = ~run & 0xFFFFu;
    if (stop == 0) return nullptr;
    return p + std::countr_zero(stop);
#else
    (void)p;
    return nullptr;
#endif
}

// A run of real items each given a plain number followed straight by a comma,
// taken from item k on with the source in a register: each number is read
// by the scanner as take_plain reads it, at the place its predecessor's
// guessed end gives, and kept only when the scanner ends there too (on the
// comma). Returns the first item not taken; the source is then at its text.
template <class T>
[[gnu::always_inline]] inline std::size_t take_plain_run(CharSource& s, T* out, std::size_t k, std::size_t count) {
    const char* p = s.p;
    while (k < count && s.end - p >= kPlainWindow) {
        const char* guess = plain_end_guess(p);
        if (guess == nullptr || *guess != ',') break;
        double v;
        const char* after = scan_plain_number(p, false, &v);
        // The comparison is made with a copy the compiler cannot see to be
        // the guess, so that it does not take the scanner's end, equal to it
        // from here on, for the next place.
        const char* checked = guess;
        asm("" : "+r"(checked));
        if (after != checked) break;
        out[k++] = stored<T>(v);
        p = guess + 1;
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
