// List-directed write statements: each item turned into its text, a new line
// begun where an item would reach column 80, and a line end at the end.
#include <cstring>

#include "line_buffer.h"
#include "number_text.h"
#include "unit_table.h"
#include "units.h"
#include "write.h"

namespace recio {
namespace {

constexpr std::size_t kLineLimit = 80;

constexpr std::size_t kIntRoom = 16;   // what list_int_text may use
constexpr std::size_t kRealRoom = 32;  // what list_real_text may use

// The line ends before the text of n characters just made at its end, and
// the text moves to the start of the next. Apart, as it is rare.
[[gnu::noinline]] void break_before(Unit& u, char* text, std::size_t n) {
    if (line_buffer.in_place != nullptr) {
        // The line end takes the text's place: the text is kept aside.
        char kept[kRealRoom];
        std::memcpy(kept, text, n);
        line_end(u);
        std::memcpy(line_reserve(n), kept, n);
    } else {
        emit_line(u, line_buffer.data, line_buffer.len);
        std::memmove(line_buffer.data, text, n);
        line_buffer.len = 0;
    }
}

// The text of the item made in place at the end of the line; when the break
// test says so, the line ends before it and the text moves to the start of
// the next.
inline void place(Unit& u, char* text, std::size_t n, std::size_t counted) {
    if (line_buffer.len != 0 && line_buffer.len + counted >= kLineLimit) [[unlikely]] break_before(u, text, n);
    line_buffer.len += n;
}

// An integer's break test counts its digits only.
void put_int(Unit& u, int32_t v) {
    char* text = line_reserve(kIntRoom);
    std::size_t digits = 0;
    const std::size_t n = list_int_text(v, text, &digits);
    place(u, text, n, digits);
}

void put_real(Unit& u, double v) {
    char* text = line_reserve(kRealRoom);
    const std::size_t n = list_real_text(v, text);
    place(u, text, n, n);
}

void put_text(Unit& u, std::string_view s) {
    if (line_buffer.len != 0 && line_buffer.len + s.size() >= kLineLimit) line_end(u);
    if (line_buffer.len == 0) line_append(" ", 1);
    line_append(s.data(), s.size());
}

}  // namespace
}  // namespace recio

using namespace recio;

namespace {

// One list-directed statement: the items `put` puts, between the statement's
// start and its line end.
template <class Put>
void list_statement(int32_t unit, const Put& put) {
    Unit& u = start_writing(unit, "list output start", true);
    statement_state.format_kind = 1;
    line_start_in_place(u);  // from here to line_finish, the in-place rule of line_buffer.h
    put(u);
    line_finish(u);
    finish_writing(u);
}

}  // namespace

void write_list(int32_t unit, std::initializer_list<WriteItem> items) {
    list_statement(unit, [&](Unit& u) {
        for (const WriteItem& item : items) {
            if (item.is_array) {
                for (std::size_t k = 0; k < item.count; ++k) {
                    switch (item.kind) {
                        case ItemKind::Int32: put_int(u, static_cast<const int32_t*>(item.array)[k]); break;
                        case ItemKind::Real32: put_real(u, static_cast<const float*>(item.array)[k]); break;
                        case ItemKind::Real64: put_real(u, static_cast<const double*>(item.array)[k]); break;
                        default: break;
                    }
                }
                continue;
            }
            switch (item.kind) {
                case ItemKind::Int16:
                case ItemKind::Int32: put_int(u, item.i); break;
                case ItemKind::Real32: put_real(u, item.f); break;
                case ItemKind::Real64: put_real(u, item.d); break;
                case ItemKind::Text: put_text(u, item.text()); break;
            }
        }
    });
}

void write_list_lines(int32_t unit, std::span<const double> values, std::string_view text) {
    for (const double v : values) {
        list_statement(unit, [&](Unit& u) {
            put_real(u, v);
            put_text(u, text);
        });
    }
}
