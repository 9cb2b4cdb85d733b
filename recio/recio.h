// Record I/O of the analysis programs: numbered units connected to files,
// list-directed reading, list-directed and formatted writing, and the end of a
// run (normal, by signal, or by the fatal I/O report on standard error).
//
// Units 0 (standard error), 5 (standard input) and 6 (standard output) are
// connected when the program starts; the layer sets itself up (unit table,
// signal handlers, closing of every unit at exit) before main runs, so a
// program needs no set-up call of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

enum class ItemKind { Int16, Int32, Real32, Real64, Text };

// --- Units, files and run end -------------------------------------------

// Connects a named file to the unit: read-write without truncation, else
// read-only, else created for writing; on failure the fatal report ("open").
void open_unit(int32_t unit, std::string_view file_name);
// Disconnects the unit; a written, seekable file is cut at its position.
void close_unit(int32_t unit);
// Ends the unit's file at its current position now, as a written file is cut
// on close: a file opened and ended before any write is left empty.
void end_file(int32_t unit);
// The normal end: every unit closed in ascending order, exit status 0.
[[noreturn]] void stop_run();
// The fatal I/O report on standard error, every unit closed, then abort.
[[noreturn]] void io_fatal(int32_t code, std::string_view context);

// --- Reading ---------------------------------------------------------------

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

// --- Writing ---------------------------------------------------------------

// One item of a write statement: a value, a text, or consecutive array
// elements (each element one item, in order).
struct WriteItem {
    ItemKind kind;
    int32_t i = 0;
    float f = 0;
    double d = 0;
    std::string_view text;
    const void* array = nullptr;  // with is_array: `count` elements of `kind`
    std::size_t count = 1;
    bool is_array = false;
    WriteItem(int32_t v) : kind(ItemKind::Int32), i(v) {}
    WriteItem(float v) : kind(ItemKind::Real32), f(v) {}
    WriteItem(double v) : kind(ItemKind::Real64), d(v) {}
    WriteItem(const char* s) : kind(ItemKind::Text), text(s) {}
    WriteItem(std::string_view s) : kind(ItemKind::Text), text(s) {}
    WriteItem(const std::string& s) : kind(ItemKind::Text), text(s) {}
    WriteItem(std::span<const int32_t> s) : kind(ItemKind::Int32), array(s.data()), count(s.size()), is_array(true) {}
    WriteItem(std::span<const float> s) : kind(ItemKind::Real32), array(s.data()), count(s.size()), is_array(true) {}
    WriteItem(std::span<const double> s) : kind(ItemKind::Real64), array(s.data()), count(s.size()), is_array(true) {}
    WriteItem(std::span<int32_t> s) : WriteItem(std::span<const int32_t>(s)) {}
    WriteItem(std::span<float> s) : WriteItem(std::span<const float>(s)) {}
    WriteItem(std::span<double> s) : WriteItem(std::span<const double>(s)) {}
    template <class T, std::size_t N>
    WriteItem(std::span<T, N> s) : WriteItem(std::span<const std::remove_const_t<T>>(s)) {}
};

// A format text parsed once, e.g. static const Format means = parse_format("(' MEANS'/(8F10.4))").
struct Format;
using FormatPtr = std::shared_ptr<const Format>;
FormatPtr parse_format(std::string_view text);

// One list-directed write statement, e.g. write_list(12, {t[i], ","}).
void write_list(int32_t unit, std::initializer_list<WriteItem> items);
// One formatted write statement.
void write_formatted(int32_t unit, const FormatPtr& format, std::initializer_list<WriteItem> items);

// --- Stores ----------------------------------------------------------------

// Zeroed memory for a store: calloc for small stores; large ones are mapped
// directly and asked for huge pages, which are zeroed lazily too and cost far
// fewer page faults when filled. Null when the memory cannot be had.
void* store_allocate(std::size_t bytes);
void store_release(void* p, std::size_t bytes);

// A zeroed store of `count` values of a trivial type, indexed from 0. Pages
// are zeroed lazily: a store sized from a large count costs nothing until it
// is filled. Exhausted memory (or a count too large to hold) ends the run
// through the fatal report (113, "malloc failure").
template <class T>
class Store {
public:
    Store() = default;
    explicit Store(uint64_t count) {
        if (count == 0) return;
        if (count > SIZE_MAX / sizeof(T)) io_fatal(113, "malloc failure");
        data_ = static_cast<T*>(store_allocate(static_cast<std::size_t>(count) * sizeof(T)));
        if (!data_) io_fatal(113, "malloc failure");
        size_ = static_cast<std::size_t>(count);
    }
    Store(Store&& o) noexcept : data_(o.data_), size_(o.size_) { o.data_ = nullptr; o.size_ = 0; }
    Store& operator=(Store&& o) noexcept {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        return *this;
    }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    ~Store() { store_release(data_, size_ * sizeof(T)); }

    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::span<T> span() { return {data_, size_}; }
    std::span<const T> span() const { return {data_, size_}; }
    // A contiguous range, so that std::span(store) names all of it.
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
};

// The product of counts as a store size; a negative count counts as zero.
inline uint64_t store_count(std::initializer_list<int64_t> factors) {
    uint64_t total = 1;
    for (int64_t f : factors) {
        const uint64_t u = f > 0 ? static_cast<uint64_t>(f) : 0;
        if (u != 0 && total > UINT64_MAX / u) return UINT64_MAX;  // cannot be held: fatal in Store
        total *= u;
    }
    return total;
}
