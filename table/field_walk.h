// The field rule's one fast engine: the lines of a text and the fields of
// each line, found from the block masks. Both whole-file users walk the
// fields with it: the loader (measure.cc, fill.cc, for sorvsplit) and
// sorvflip (flip/). A walk visits every comma and double quote of the line
// once, in order, and tells a visitor where each field lies and what its
// quoting holds, without copying or decoding anything.
//
// take_field (take_field.h) is the rule taken literally, one byte at a time;
// the case table (fields_test.cc) and the fuzz target fuzz/field_walk_fuzz.cc
// hold both walks below, with both forms of the masks, against it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "byte_masks.h"
#include "warnings.h"

// A quoted field as it stands in the file. Its text is the content with
// each doubled pair read as one double quote; a bad quote and the character
// after it are both kept.
struct QuotedField {
    const char* content;      // right after the opening quote
    const char* content_end;  // at the closing quote, or the line end when none closes the field
    uint64_t doubled = 0;     // pairs of double quotes standing for one
    uint64_t bad = 0;         // double quotes followed by neither a double quote nor a comma
    bool comma = false;       // the content holds a comma

    uint64_t text_length() const { return static_cast<uint64_t>(content_end - content) - doubled; }
    uint64_t text_quotes() const { return doubled + bad; }
};

// One line of the text: [p, line_end) without its line end. Returns where
// the next line starts. A CR right before the LF belongs to the line end; a
// CR anywhere else is data.
inline const char* next_line(const char* p, const char* text_end, const char*& line_end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(text_end - p)));
    if (!lf) {
        line_end = text_end;
        return text_end;
    }
    line_end = (lf > p && lf[-1] == '\r') ? lf - 1 : lf;
    return lf + 1;
}

// The masks of the 64 bytes from block on, only those before end; bytes
// past readable_end are not read.
template <class Masks>
inline bytes::BlockMasks line_block_masks(const char* block, const char* end, const char* readable_end) {
    bytes::BlockMasks m;
    if (readable_end - block >= 64) {
        m = Masks::of(block);
    } else {
        char padded[64] = {};
        std::memcpy(padded, block, static_cast<size_t>(readable_end - block));
        m = Masks::of(padded);
    }
    const size_t left = static_cast<size_t>(end - block);
    if (left < 64) {
        const uint64_t on_line = (uint64_t{1} << left) - 1;
        m.commas &= on_line;
        m.quotes &= on_line;
    }
    return m;
}

// The general walk: every comma and double quote in turn, as the field rule
// reads them (see walk_fields).
template <class Masks = bytes::NativeMasks, class Visitor>
const char* walk_any_fields(const char* p, const char* end, const char* readable_end, Visitor& visitor) {
    const char* field = p;     // start of the current field
    bool in_quotes = false;    // the current field is quoted
    uint64_t quotes = 0;       // double quotes inside the current unquoted field
    QuotedField q{};           // the current quoted field
    const char* consumed = p;  // quoted: after the last pair (or the opening quote)
    uint64_t taken = 0;        // the first mark of the next block, when a pair took it
    const char* const last = end - 1;

    for (const char* block = p; block < end; block += 64) {
        const bytes::BlockMasks m = line_block_masks<Masks>(block, end, readable_end);
        // The marks not yet dealt with; each is cleared once dealt with.
        uint64_t marks = (m.commas | m.quotes) & ~taken;
        taken = 0;
        for (;;) {
            const uint64_t quote_marks = marks & m.quotes;
            if (!in_quotes) {
                // Every comma before the next double quote ends a field.
                const uint64_t before_quote = quote_marks ? (quote_marks & -quote_marks) - 1 : ~uint64_t{0};
                for (uint64_t commas = marks & before_quote; commas != 0; commas &= commas - 1) {
                    const char* at = block + std::countr_zero(commas);
                    if (!visitor.unquoted(field, at, quotes)) return at + 1;
                    field = at + 1;
                    quotes = 0;
                }
                if (quote_marks == 0) break;
                const int i = std::countr_zero(quote_marks);
                marks &= ~before_quote << 1;  // up to and with the quote
                const char* at = block + i;
                if (at == field) {
                    in_quotes = true;
                    q = QuotedField{};
                    q.content = at + 1;
                    consumed = at + 1;
                } else {
                    ++quotes;
                }
                continue;
            }
            // In a quoted field, commas are its text: only double quotes count.
            if (quote_marks == 0) {
                if (marks & m.commas) q.comma = true;
                break;
            }
            const int i = std::countr_zero(quote_marks);
            const uint64_t below = (quote_marks & -quote_marks) - 1;
            if (marks & m.commas & below) q.comma = true;
            marks &= ~below << 1;
            const char* at = block + i;
            if (at == last) {  // the closing quote, as the line's last byte
                q.content_end = at;
                visitor.quoted(q);
                return end;
            }
            // A pair: the byte after the quote is taken with it.
            if (i < 63) marks &= ~(uint64_t{2} << i);
            else taken = 1;
            const char next = at[1];
            if (next == ',') {
                q.content_end = at;
                if (!visitor.quoted(q)) return at + 2;
                in_quotes = false;
                field = at + 2;
                quotes = 0;
            } else {
                if (next == '"') {
                    ++q.doubled;
                } else {
                    visitor.warn(FieldWarning::unexpected_quote);
                    ++q.bad;
                }
                consumed = at + 2;
            }
        }
    }
    if (!in_quotes) {
        if (field < end) visitor.unquoted(field, end, quotes);
        return end;
    }
    // Never closed: the last byte is kept unless a pair took it.
    if (consumed < end) visitor.warn(FieldWarning::unclosed_quote);
    q.content_end = end;
    visitor.quoted(q);
    return end;
}

// A line (from a field's start) is plainly quoted when each of its double
// quotes opens a field (stands first in it), closes one (stands right before
// a comma or last on the line), or is one of a doubled pair inside a quoted
// field, and no quoted field is left open. Counting quotes from the start
// then tells which commas lie inside quoted fields, and the fields are found
// without following the quotes one by one.
//
// Counted so, a double quote that turns the count odd must follow the line's
// start, a comma or a double quote; one that turns it even must precede a
// comma, a double quote or the line's end. Where both hold, and the count
// ends even, the field rule reads the line in the same way: it has no bad
// quote, no unclosed field, and no double quote inside an unquoted field.

// The masks of a line's first blocks, kept from the test for the walk.
struct LineMasks {
    static constexpr int kept = 8;
    bytes::BlockMasks block[kept];
    uint64_t odd[kept];  // bit i: the quotes up to byte i are odd in number
};

// Declared inline although a template: without the word the compiler
// inlines it less, and sorvflip takes about 2% more instructions.
template <class Masks = bytes::NativeMasks>
inline bool plainly_quoted(const char* p, const char* end, const char* readable_end, LineMasks& kept) {
    uint64_t inside = 0;  // all ones when the count is odd before the block
    uint64_t before = 1;  // bit 0: the byte before the block is a comma or a double quote, or none is
    int b = 0;
    for (const char* block = p; block < end; block += 64, ++b) {
        const bytes::BlockMasks m = line_block_masks<Masks>(block, end, readable_end);
        const uint64_t marks = m.commas | m.quotes;
        const uint64_t odd = bytes::prefix_parity(m.quotes) ^ inside;
        if (b < LineMasks::kept) {
            kept.block[b] = m;
            kept.odd[b] = odd;
        }
        const uint64_t opens = m.quotes & odd, closes = m.quotes & ~odd;
        const size_t left = static_cast<size_t>(end - block);
        uint64_t after = marks >> 1;  // the byte after is a comma or a double quote, or is past the line
        if (left > 64) {
            after |= uint64_t{block[64] == ',' || block[64] == '"'} << 63;
        } else {
            after |= uint64_t{1} << (left - 1);
        }
        if ((opens & ~((marks << 1) | before)) | (closes & ~after)) return false;
        inside = static_cast<uint64_t>(static_cast<int64_t>(odd) >> 63);
        before = marks >> 63;
    }
    return inside == 0;
}

// The walk of a plainly quoted line: calls
//   bool simple(const char* begin, const char* end, bool quoted, bool special)
// for each field [begin, end) as it stands in the file; quoted when it
// starts with a double quote (it then ends with one, and holds only doubled
// pairs between); special when its text holds a comma or a double quote
// (only a quoted field can).
template <class Masks = bytes::NativeMasks, class Visitor>
const char* walk_plain_fields(const char* p, const char* end, const char* readable_end, const LineMasks& kept,
                              Visitor& visitor) {
    const char* field = p;
    uint64_t inside = 0;
    bool special = false;  // a comma or double quote inside the field, in the blocks before
    uint64_t starts = 1;   // bit 0: a field starts at the block's first byte
    int b = 0;
    for (const char* block = p; block < end; block += 64, ++b) {
        bytes::BlockMasks m;
        uint64_t odd;
        if (b < LineMasks::kept) {
            m = kept.block[b];
            odd = kept.odd[b];
        } else {
            m = line_block_masks<Masks>(block, end, readable_end);
            odd = bytes::prefix_parity(m.quotes) ^ inside;
        }
        const uint64_t separators = m.commas & ~odd;
        const size_t left = static_cast<size_t>(end - block);
        uint64_t ends = separators >> 1;  // a field's last byte
        if (left > 64) {
            ends |= uint64_t{block[64] == ',' && !(odd >> 63)} << 63;
        } else {
            ends |= uint64_t{1} << (left - 1);
        }
        // Bytes inside quoted fields that are no field's first or last byte:
        // the commas and doubled quotes of the fields' texts. Each field's
        // are cleared once it is done.
        uint64_t inner = (m.commas | m.quotes) & ~separators & ~((separators << 1) | starts) & ~ends;
        for (uint64_t seps = separators; seps != 0; seps &= seps - 1) {
            const uint64_t up_to = seps ^ (seps - 1);  // the bits up to this separator
            const char* at = block + std::countr_zero(seps);
            const bool has = special | ((inner & up_to) != 0);
            if (!visitor.simple(field, at, *field == '"', has)) return at + 1;
            inner &= ~up_to;
            field = at + 1;
            special = false;
        }
        special |= inner != 0;
        inside = static_cast<uint64_t>(static_cast<int64_t>(odd) >> 63);
        starts = separators >> 63;
    }
    if (field < end) visitor.simple(field, end, *field == '"', special);
    return end;
}

// Walks the fields of the line [p, end) from p, which is the start of a
// field (the line's start, or right after a field's separator). The bytes up
// to readable_end (at or past end) may be read. The visitor is called for
// each field in turn. On a plainly quoted line (above) it is
//   bool simple(const char* begin, const char* end, bool quoted, bool special);
// on any other line:
//   bool unquoted(const char* begin, const char* end, uint64_t quotes)
//       a field not starting with a double quote, taken as it stands;
//       quotes counts the (ordinary) double quotes inside it;
//   bool quoted(const QuotedField& field);
//   void warn(FieldWarning w)  for each bad quote and unclosed field, in
//       the order of the line, each before the field it belongs to.
// A call returning false stops the walk after that field. Returns where the
// next field starts, or end when no field is left.
//
// As the field rule has it: a double quote opens a quoted field only as the
// field's first byte; inside one, a double quote followed by a comma closes
// the field, one followed by a double quote stands for one, any other is a
// bad quote kept with the byte after it. The line's last byte never starts
// such a pair: a double quote there closes the field, and any other byte
// there ends an unclosed field (kept, with a warning). A comma as the line's
// last byte adds no field.
template <class Masks = bytes::NativeMasks, class Visitor>
const char* walk_fields(const char* p, const char* end, const char* readable_end, Visitor& visitor) {
    LineMasks kept;
    if (plainly_quoted<Masks>(p, end, readable_end, kept))
        return walk_plain_fields<Masks>(p, end, readable_end, kept, visitor);
    return walk_any_fields<Masks>(p, end, readable_end, visitor);
}
