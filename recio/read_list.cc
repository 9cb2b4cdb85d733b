// List-directed read statements: values separated by commas, blanks, tabs or
// line ends, with null values, repeat counts and the slash, converted through
// a buffer of at most 40 significant digits and a decimal exponent.
//
// The reader works on the unit's input buffer through two pointers kept in
// registers; only a buffer boundary or a CR takes the slow path.
#include <charconv>
#include <cmath>
#include <cstring>

#include "read_list.h"
#include "unit_table.h"
#include "units.h"

namespace recio {
namespace {

constexpr int kEnd = -1;          // the end mark of the file
constexpr int kMaxDigits = 40;    // significant digits kept of a value

struct Source {
    Unit* u;
    const char* p;
    const char* end;
    bool eof_seen;  // the end of the file was met during this statement
};

struct ReadState {
    int64_t repeat;  // items still to take the current value
    bool quit;       // a "/" ended the statement
    bool have_value;
    double value;
};

void reload(Source& s) {
    s.u->in_pos = const_cast<char*>(s.p);
    refill(*s.u);
    s.p = s.u->in_pos;
    s.end = s.u->in_end;
}

int get_slow(Source& s) {
    if (!s.u->in_eof && !s.u->at_end) reload(s);
    if (s.p == s.end) {
        s.u->at_end = true;
        s.eof_seen = true;
        return kEnd;
    }
    return static_cast<unsigned char>(*s.p++);
}

// A CR was read: with an LF after it, the two are one line end.
int after_cr(Source& s) {
    if (s.p == s.end && !s.u->in_eof) reload(s);  // keeps the CR before the new data
    if (s.p < s.end && *s.p == '\n') {
        ++s.p;
        return '\n';
    }
    return '\r';
}

inline int get(Source& s) {
    int c;
    if (s.p < s.end) [[likely]] {
        c = static_cast<unsigned char>(*s.p++);
    } else {
        c = get_slow(s);
    }
    if (c == '\r') [[unlikely]] return after_cr(s);
    return c;
}

inline void unget(Source& s, int c) {
    if (c != kEnd) --s.p;
}

inline bool is_digit(int c) { return static_cast<unsigned>(c - '0') < 10u; }

const double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// digits[0..n) (no leading or trailing zeros) times ten to the power exp, to
// the nearest double.
double to_double(const char* digits, int n, int64_t exp) {
    if (n <= 15 && exp >= -22 && exp <= 22) {
        // Both factors are exact doubles: one rounding, the nearest result.
        uint64_t m = 0;
        for (int i = 0; i < n; ++i) m = m * 10 + static_cast<uint64_t>(digits[i] - '0');
        const double v = static_cast<double>(m);
        return exp >= 0 ? v * kPowersOfTen[exp] : v / kPowersOfTen[-exp];
    }
    const int64_t magnitude = exp + n;  // the value lies in [10^(magnitude-1), 10^magnitude)
    if (magnitude > 400) return HUGE_VAL;
    if (magnitude < -400) return 0.0;
    char text[kMaxDigits + 24];
    std::memcpy(text, digits, static_cast<std::size_t>(n));
    char* p = text + n;
    *p++ = 'e';
    p = std::to_chars(p, text + sizeof text, exp).ptr;
    double v = 0;
    const auto r = std::from_chars(text, p, v);
    if (r.ec == std::errc::result_out_of_range) v = magnitude > 0 ? HUGE_VAL : 0.0;
    return v;
}

// Number parsing for one item; see the file comment. Does nothing while a
// repeated (or null) value is pending.
void parse_number(Source& s, ReadState& st, bool integer_required) {
    if (st.repeat > 0) return;
    st.repeat = 1;
    st.have_value = false;
    bool after_star = false;
    char digits[kMaxDigits];
    int n;
    bool negative;
    bool seen;           // at least one digit, zeros included
    bool too_many;       // integer digits beyond the 40 kept
    int64_t exp;
    int c;
again:
    n = 0;
    negative = false;
    seen = false;
    too_many = false;
    exp = 0;
    c = get(s);
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = get(s);
    }
    while (c == '0') {
        seen = true;
        c = get(s);
    }
    while (is_digit(c)) {
        seen = true;
        if (n < kMaxDigits) {
            digits[n++] = static_cast<char>(c);
        } else {
            ++exp;
            too_many = true;
        }
        c = get(s);
    }
    if (c == '*' && !after_star) {
        if (n == 0 || too_many || negative) io_fatal(112, "bad repetition count");
        int64_t count = 0;
        for (int i = 0; i < n; ++i) {
            count = count > (INT64_MAX - 9) / 10 ? INT64_MAX : count * 10 + (digits[i] - '0');
        }
        st.repeat = count;
        after_star = true;
        goto again;
    }
    if (c == '.') {
        if (integer_required) io_fatal(115, "invalid integer");
        c = get(s);
        if (n == 0) {
            while (c == '0') {
                seen = true;
                --exp;
                c = get(s);
            }
        }
        while (is_digit(c)) {
            seen = true;
            if (n < kMaxDigits) {
                digits[n++] = static_cast<char>(c);
                --exp;
            }
            c = get(s);
        }
    }
    {
        bool has_exponent = false;
        bool exp_negative = false;
        if (c == '+' || c == '-') {
            has_exponent = true;
            exp_negative = c == '-';
            c = get(s);
        } else if (seen && (c == 'E' || c == 'e' || c == 'D' || c == 'd')) {
            if (integer_required) io_fatal(115, "invalid integer");
            has_exponent = true;
            c = get(s);
            if (c == '+' || c == '-') {
                exp_negative = c == '-';
                c = get(s);
            }
        }
        if (has_exponent) {
            if (!is_digit(c)) io_fatal(112, "exponent field");
            int64_t e = 0;
            while (is_digit(c)) {
                e = e * 10 + (c - '0');
                if (e > 99999999) io_fatal(112, "exponent field");
                c = get(s);
            }
            exp += exp_negative ? -e : e;
        }
    }
    unget(s, c);
    if (n > 0) {
        while (digits[n - 1] == '0') {
            --n;
            ++exp;
        }
        const double v = to_double(digits, n, exp);
        st.value = negative ? -v : v;
    } else {
        st.value = 0;
    }
    if (seen) {
        st.have_value = true;
    } else if (!(c == ',' || c == '/' || (after_star && (c == ' ' || c == '\t' || c == '\n')))) {
        io_fatal(112, "invalid number");
    }
}

int32_t to_int32(double v) {
    if (v >= 2147483648.0) return INT32_MAX;
    if (v <= -2147483649.0) return INT32_MIN;
    return static_cast<int32_t>(v);  // truncated toward zero
}

void store(const ReadItem& item, std::size_t k, double v) {
    switch (item.kind) {
        case ItemKind::Int16:
            static_cast<int16_t*>(item.target)[k] =
                static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(to_int32(v))));
            break;
        case ItemKind::Int32: static_cast<int32_t*>(item.target)[k] = to_int32(v); break;
        case ItemKind::Real32: static_cast<float*>(item.target)[k] = static_cast<float>(v); break;
        case ItemKind::Real64: static_cast<double*>(item.target)[k] = v; break;
        case ItemKind::Text: break;
    }
}

// The rest of the last line used is skipped; the end of the file sets at_end.
void skip_line(Source& s) {
    if (s.u->at_end) return;
    for (;;) {
        const void* nl = std::memchr(s.p, '\n', static_cast<std::size_t>(s.end - s.p));
        if (nl) {
            s.p = static_cast<const char*>(nl) + 1;
            return;
        }
        s.p = s.end;
        if (get_slow(s) == '\n') return;
        if (s.u->at_end) return;
    }
}

}  // namespace
}  // namespace recio

using namespace recio;

void read_list(int32_t unit, std::initializer_list<ReadItem> items) {
    Unit& u = start_reading(unit);
    Source s{&u, u.in_pos, u.in_end, false};
    ReadState st{0, false, false, 0.0};
    for (const ReadItem& item : items) {
        const bool integer_required = item.kind == ItemKind::Int16 || item.kind == ItemKind::Int32;
        for (std::size_t k = 0; k < item.count; ++k) {
            if (s.eof_seen) io_fatal(-1, "list in");
            if (st.repeat == 0) {
                st.have_value = false;
                for (;;) {
                    const int c = get(s);
                    if (c == ' ' || c == '\t' || c == '\n') continue;
                    if (c == ',') {
                        st.repeat = 1;  // a null value
                        goto take;
                    }
                    if (c == '/') {
                        st.quit = true;
                        goto done;
                    }
                    if (c == kEnd) io_fatal(-1, "list in");
                    unget(s, c);
                    break;
                }
            }
            parse_number(s, st, integer_required);
            {
                int c;
                do c = get(s);
                while (c == ' ' || c == '\t');
                if (!(c == ',' && st.repeat <= 1)) unget(s, c);
            }
        take:
            if (st.have_value) store(item, k, st.value);
            if (st.repeat > 0) --st.repeat;
        }
    }
done:
    skip_line(s);
    u.in_pos = const_cast<char*>(s.p);
    u.in_end = const_cast<char*>(s.end);
}
