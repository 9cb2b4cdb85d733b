// Formatted write statements: a format text is parsed once into a flat list
// of elements (groups as matching open and close marks), then walked for
// each statement with its items.
#include <cstring>
#include <string>
#include <vector>

#include "memory.h"
#include "line_buffer.h"
#include "number_text.h"
#include "unit_table.h"
#include "units.h"
#include "write.h"

namespace recio {

enum class ElementKind : uint8_t { Literal, Slash, Fixed, General, Text, Open, Close };

struct FormatElement {
    ElementKind kind = ElementKind::Literal;
    int32_t repeat = 1;
    int32_t width = 0;     // F, G, Aw; 0 for a plain A
    int32_t decimals = 0;  // F, G
    std::string text;      // literal
};

}  // namespace recio

struct Format {
    std::string text;
    std::vector<recio::FormatElement> elements;  // elements[0] opens the whole format
    std::size_t revert = 1;  // where a reused format resumes
    std::size_t depth = 1;   // deepest nesting of groups
};

namespace recio {
namespace {

constexpr int32_t kMaxCount = 1 << 20;  // repeat counts and widths beyond this are not formats
constexpr std::size_t kMaxDepth = 32;   // nesting of groups

struct Parser {
    std::string_view s;
    std::size_t pos = 0;
    Format* f;
};

FormatElement element(ElementKind kind) {
    FormatElement e;
    e.kind = kind;
    return e;
}

[[noreturn]] void bad_format() { io_fatal(100, "format"); }

void skip_blanks(Parser& p) {
    while (p.pos < p.s.size() && (p.s[p.pos] == ' ' || p.s[p.pos] == '\t')) ++p.pos;
}

bool at_digit(Parser& p) {
    skip_blanks(p);
    return p.pos < p.s.size() && p.s[p.pos] >= '0' && p.s[p.pos] <= '9';
}

int32_t number(Parser& p) {
    if (!at_digit(p)) bad_format();
    int32_t v = 0;
    while (at_digit(p)) {
        v = v * 10 + (p.s[p.pos++] - '0');
        if (v > kMaxCount) bad_format();
    }
    return v;
}

char next_char(Parser& p) {
    skip_blanks(p);
    if (p.pos >= p.s.size()) bad_format();
    return p.s[p.pos];
}

// A quoted literal, from its opening delimiter.
void parse_literal(Parser& p, char delim) {
    ++p.pos;
    FormatElement e = element(ElementKind::Literal);
    for (;;) {
        if (p.pos >= p.s.size()) bad_format();
        const char t = p.s[p.pos++];
        if (t == delim) {
            if (p.pos < p.s.size() && p.s[p.pos] == delim) {
                e.text += delim;  // a doubled delimiter stands for one
                ++p.pos;
                continue;
            }
            break;
        }
        e.text += t;
    }
    p.f->elements.push_back(std::move(e));
}

// The elements of one parenthesised list, after its "(" up to its ")".
void parse_list(Parser& p, std::size_t depth) {
    if (depth > kMaxDepth) bad_format();
    if (depth > p.f->depth) p.f->depth = depth;
    for (;;) {
        char c = next_char(p);
        if (c == ',') {
            ++p.pos;
            continue;
        }
        if (c == ')') {
            ++p.pos;
            p.f->elements.push_back(element(ElementKind::Close));
            return;
        }
        if (c == '\'' || c == '"' || c == '\x02') {
            parse_literal(p, c);
            continue;
        }
        int32_t repeat = 1;
        if (at_digit(p)) {
            repeat = number(p);
            if (repeat == 0) bad_format();
            c = next_char(p);
        }
        ++p.pos;
        FormatElement e = element(ElementKind::Slash);
        e.repeat = repeat;
        switch (c) {
            case '/':
                p.f->elements.push_back(e);
                break;
            case '(':
                e.kind = ElementKind::Open;
                if (depth == 1) p.f->revert = p.f->elements.size();
                p.f->elements.push_back(e);
                parse_list(p, depth + 1);
                break;
            case 'F': case 'f': case 'G': case 'g':
                e.kind = (c == 'F' || c == 'f') ? ElementKind::Fixed : ElementKind::General;
                e.width = number(p);
                if (next_char(p) != '.') bad_format();
                ++p.pos;
                e.decimals = number(p);
                if (e.decimals > 400) bad_format();  // the most decimals a field can show
                p.f->elements.push_back(e);
                break;
            case 'A': case 'a':
                e.kind = ElementKind::Text;
                if (at_digit(p)) e.width = number(p);
                p.f->elements.push_back(e);
                break;
            default:
                bad_format();
        }
    }
}

// The items of a statement, one array element at a time.
struct ItemCursor {
    const WriteItem* item;
    const WriteItem* end;
    std::size_t k;
};

void skip_empty(ItemCursor& c) {
    while (c.item != c.end && c.item->is_array && c.k >= c.item->count) {
        ++c.item;
        c.k = 0;
    }
}

bool has_item(ItemCursor& c) {
    skip_empty(c);
    return c.item != c.end;
}

void render(const FormatElement& e, ItemCursor& c) {
    const WriteItem& it = *c.item;
    double value = 0;
    bool numeric = true;
    if (it.is_array) {
        switch (it.kind) {
            case ItemKind::Int32: value = static_cast<const int32_t*>(it.array)[c.k]; break;
            case ItemKind::Real32: value = static_cast<const float*>(it.array)[c.k]; break;
            default: value = static_cast<const double*>(it.array)[c.k]; break;
        }
        ++c.k;
    } else {
        switch (it.kind) {
            case ItemKind::Int16:
            case ItemKind::Int32: value = it.i; break;
            case ItemKind::Real32: value = it.f; break;
            case ItemKind::Real64: value = it.d; break;
            case ItemKind::Text: numeric = false; break;
        }
        ++c.item;
        c.k = 0;
    }
    if (e.kind == ElementKind::Text) {
        if (!numeric) {
            const std::string_view s = it.text();
            const std::size_t w = e.width == 0 ? s.size() : static_cast<std::size_t>(e.width);
            char* out = line_reserve(w);
            if (w > s.size()) {
                std::memset(out, ' ', w - s.size());
                std::memcpy(out + (w - s.size()), s.data(), s.size());
            } else {
                std::memcpy(out, s.data(), w);
            }
            line_buffer.len += w;
            return;
        }
        // A number under A: a field of asterisks.
        const std::size_t w = e.width == 0 ? 1 : static_cast<std::size_t>(e.width);
        std::memset(line_reserve(w), '*', w);
        line_buffer.len += w;
        return;
    }
    const std::size_t w = static_cast<std::size_t>(e.width);
    char* out = line_reserve(w);
    if (!numeric) {
        std::memset(out, '*', w);
    } else if (e.kind == ElementKind::Fixed) {
        f_field(value, e.width, e.decimals, out);
    } else {
        g_field(value, e.width, e.decimals, out);
    }
    line_buffer.len += w;
}

// The format text becomes the one the fatal report shows.
void show_in_report(const Format& f) {
    StatementState& st = statement_state;
    if (st.format_cap < f.text.size()) {
        char* p = static_cast<char*>(sys::reallocate(st.format_text, f.text.size()));
        if (!p) io_fatal(113, "malloc failure");
        st.format_text = p;
        st.format_cap = f.text.size();
    }
    if (!f.text.empty()) std::memcpy(st.format_text, f.text.data(), f.text.size());
    st.format_len = f.text.size();
    st.format_kind = 2;
}

// The walk of the format with the items: literals and fields into the line,
// lines ended at slashes, groups repeated, and the format used again from its
// last outer group while items remain. Stops where an item is wanted and none
// is left; the statement ends the last line.
void walk(Unit& u, const Format& f, ItemCursor& cur) {
    // Open groups: the index of each opening mark and the passes left.
    std::size_t group_at[kMaxDepth + 1];
    int32_t passes_left[kMaxDepth + 1];
    std::size_t depth = 0;
    std::size_t pc = 1;
    int32_t uses = 0;             // uses of the current data element
    bool took_item = false;       // since the format was last (re)started
    const std::size_t last = f.elements.size() - 1;
    for (;;) {
        const FormatElement& e = f.elements[pc];
        switch (e.kind) {
            case ElementKind::Literal:
                line_append(e.text.data(), e.text.size());
                ++pc;
                break;
            case ElementKind::Slash:
                for (int32_t i = 0; i < e.repeat; ++i) line_end(u);
                ++pc;
                break;
            case ElementKind::Open:
                group_at[depth] = pc;
                passes_left[depth] = e.repeat;
                ++depth;
                ++pc;
                break;
            case ElementKind::Close:
                if (pc == last) {
                    // The whole format is used up: reused while items remain
                    // (a format without data elements cannot take them).
                    if (!has_item(cur) || !took_item) return;
                    line_end(u);
                    took_item = false;
                    depth = 0;
                    pc = f.revert;
                    break;
                }
                if (--passes_left[depth - 1] > 0) {
                    pc = group_at[depth - 1] + 1;
                } else {
                    --depth;
                    ++pc;
                }
                break;
            default:  // a data element
                if (!has_item(cur)) return;
                render(e, cur);
                took_item = true;
                if (++uses >= e.repeat) {
                    uses = 0;
                    ++pc;
                }
                break;
        }
    }
}

}  // namespace
}  // namespace recio

using namespace recio;

FormatPtr parse_format(std::string_view text) {
    auto f = std::make_shared<Format>();
    f->text = std::string(text);
    Parser p{text, 0, f.get()};
    if (next_char(p) != '(') bad_format();
    ++p.pos;
    f->elements.push_back(element(ElementKind::Open));
    parse_list(p, 1);
    skip_blanks(p);
    if (p.pos != text.size()) bad_format();
    return f;
}

void write_formatted(int32_t unit, const FormatPtr& format, std::initializer_list<WriteItem> items) {
    Unit& u = start_writing(unit, "write start", false);
    const Format& f = *format;
    show_in_report(f);
    line_buffer.len = 0;
    ItemCursor cur{items.begin(), items.end(), 0};
    walk(u, f, cur);
    line_end(u);
    finish_writing(u);
}
