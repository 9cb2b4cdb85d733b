/*
 * Reads a list-directed statement value by value through next_value only, storing each into its
 * item's kind; a null leaves the item as it was, and a slash leaves every later item untouched.
 */
#include "read_list_plain.h"

#include <cstddef>

#include "char_source.h"
#include "decimal_convert.h"
#include "item_value.h"
#include "list_tokens.h"
#include "unit_table.h"

using namespace recio;

namespace {

void store(const ReadItem& item, std::size_t k, double v) {
    switch (item.kind) {
        case ItemKind::Int16: static_cast<int16_t*>(item.target)[k] = stored<int16_t>(v); break;
        case ItemKind::Int32: static_cast<int32_t*>(item.target)[k] = stored<int32_t>(v); break;
        case ItemKind::Real32: static_cast<float*>(item.target)[k] = stored<float>(v); break;
        case ItemKind::Real64: static_cast<double*>(item.target)[k] = stored<double>(v); break;
        case ItemKind::Text: break;
    }
}

}  // namespace

void read_list_plain(int32_t unit, std::initializer_list<ReadItem> items) {
    // Held for the whole statement, so the conversions round to nearest whatever mode the caller
    // set.
    const NearestRounding nearest;
    Unit& u = start_reading(unit);
    CharSource s{&u, u.in_pos, u.in_end, false};
    ListState st{0, false, false, 0.0};
    for (const ReadItem& item : items) {
        if (item.kind == ItemKind::Text) continue;  // the reader takes no text
        const bool integer_required = item.kind == ItemKind::Int16 || item.kind == ItemKind::Int32;
        for (std::size_t k = 0; k < item.count && !st.quit; ++k) {
            next_value(s, st, integer_required);
            if (st.quit) break;
            if (st.have_value) store(item, k, st.value);
            // A repeat count such as 3*0.5 hands the same value to the next items until it counts
            // down to zero.
            if (st.repeat > 0) --st.repeat;
        }
        if (st.quit) break;
    }
    // The statement always ends at the next line's start: with "1,2,3,4" read into two items, 3
    // and 4 are lost.
    skip_rest_of_line(s);
    u.in_pos = const_cast<char*>(s.p);
    u.in_end = const_cast<char*>(s.end);
}
