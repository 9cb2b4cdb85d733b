// List-directed read statements: each item takes the next value of the list
// (list_tokens.h) and stores it as its kind requires; the statement ends at
// the start of the line after the last one it used.
#include "read_list.h"

#include "char_source.h"
#include "list_tokens.h"
#include "unit_table.h"

namespace recio {
namespace {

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

// The items of one statement, until they are all filled or a "/" ends it.
void take_items(CharSource& s, std::initializer_list<ReadItem> items) {
    ListState st{0, false, false, 0.0};
    for (const ReadItem& item : items) {
        const bool integer_required = item.kind == ItemKind::Int16 || item.kind == ItemKind::Int32;
        for (std::size_t k = 0; k < item.count; ++k) {
            next_value(s, st, integer_required);
            if (st.quit) return;
            if (st.have_value) store(item, k, st.value);
            if (st.repeat > 0) --st.repeat;
        }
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
