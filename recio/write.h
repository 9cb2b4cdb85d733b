// Write statements: list-directed (each item in its free form, lines broken
// before column 80) and formatted (a format text of literals, F, G and A
// fields, slashes and repeated groups). A unit that cannot be written ends
// the run through the fatal report (units.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "item_kind.h"

// One item of a write statement: a value, a text, or consecutive array
// elements (each element one item, in order). Small, since the programs
// build one or two for every line they write.
struct WriteItem {
    ItemKind kind;
    bool is_array = false;
    std::size_t count = 1;  // elements of an array; characters of a text
    union {
        int32_t i;
        float f;
        double d;
        const char* chars;  // a text of `count` characters
        const void* array;  // with is_array: `count` elements of `kind`
    };
    WriteItem(int32_t v) : kind(ItemKind::Int32), i(v) {}
    WriteItem(float v) : kind(ItemKind::Real32), f(v) {}
    WriteItem(double v) : kind(ItemKind::Real64), d(v) {}
    WriteItem(const char* s) : WriteItem(std::string_view(s)) {}
    WriteItem(std::string_view s) : kind(ItemKind::Text), count(s.size()), chars(s.data()) {}
    WriteItem(const std::string& s) : WriteItem(std::string_view(s)) {}
    WriteItem(std::span<const int32_t> s) : kind(ItemKind::Int32), is_array(true), count(s.size()), array(s.data()) {}
    WriteItem(std::span<const float> s) : kind(ItemKind::Real32), is_array(true), count(s.size()), array(s.data()) {}
    WriteItem(std::span<const double> s) : kind(ItemKind::Real64), is_array(true), count(s.size()), array(s.data()) {}
    WriteItem(std::span<int32_t> s) : WriteItem(std::span<const int32_t>(s)) {}
    WriteItem(std::span<float> s) : WriteItem(std::span<const float>(s)) {}
    WriteItem(std::span<double> s) : WriteItem(std::span<const double>(s)) {}
    template <class T, std::size_t N>
    WriteItem(std::span<T, N> s) : WriteItem(std::span<const std::remove_const_t<T>>(s)) {}
    std::string_view text() const { return {chars, count}; }
};

// A format text parsed once, e.g. static const FormatPtr means = parse_format("(' MEANS'/(8F10.4))").
struct Format;
using FormatPtr = std::shared_ptr<const Format>;
FormatPtr parse_format(std::string_view text);

// One list-directed write statement, e.g. write_list(12, {t[i], ","}).
void write_list(int32_t unit, std::initializer_list<WriteItem> items);
// The statements write_list(unit, {v, text}) for every v of values in
// order, without building their item lists.
void write_list_lines(int32_t unit, std::span<const double> values, std::string_view text);
// One formatted write statement.
void write_formatted(int32_t unit, const FormatPtr& format, std::initializer_list<WriteItem> items);
