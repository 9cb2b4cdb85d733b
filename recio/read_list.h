// List-directed read statements: numeric values in free form, separated by
// commas, blanks, tabs or line ends, with null values, repeat counts and the
// slash. Every failure ends the run through the fatal report (units.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "item_kind.h"

// One item of a read statement: a variable, or consecutive array elements
// (each element one item, in order).
struct ReadItem {
    ItemKind kind;
    void* target;
    std::size_t count;
    ReadItem(int16_t* p) : kind(ItemKind::Int16), target(p), count(1) {}
    ReadItem(int32_t* p) : kind(ItemKind::Int32), target(p), count(1) {}
    ReadItem(float* p) : kind(ItemKind::Real32), target(p), count(1) {}
    ReadItem(double* p) : kind(ItemKind::Real64), target(p), count(1) {}
    ReadItem(std::span<int16_t> s) : kind(ItemKind::Int16), target(s.data()), count(s.size()) {}
    ReadItem(std::span<int32_t> s) : kind(ItemKind::Int32), target(s.data()), count(s.size()) {}
    ReadItem(std::span<float> s) : kind(ItemKind::Real32), target(s.data()), count(s.size()) {}
    ReadItem(std::span<double> s) : kind(ItemKind::Real64), target(s.data()), count(s.size()) {}
    // Spans of a fixed size, e.g. std::span(x) of an array float x[50].
    template <class T, std::size_t N>
    ReadItem(std::span<T, N> s) : ReadItem(std::span<T>(s)) {}
};

// One list-directed read statement, e.g. read_list(11, {&first, &n, &lambda}).
void read_list(int32_t unit, std::initializer_list<ReadItem> items);
