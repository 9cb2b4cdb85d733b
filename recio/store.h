// The programs' stores: zeroed arrays sized from the counts of their input,
// for which running out of memory ends the run through the fatal report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>

#include "memory.h"
#include "units.h"

// A zeroed store of `count` values of a trivial type, indexed from 0. Large
// stores are mapped in huge pages that are zeroed lazily: a store sized from a
// large count costs nothing until it is filled. Exhausted memory (or a count
// too large to hold) ends the run through the fatal report (113, "malloc
// failure").
template <class T>
class Store {
public:
    Store() = default;
    explicit Store(uint64_t count) {
        if (count == 0) return;
        if (count > SIZE_MAX / sizeof(T)) io_fatal(113, "malloc failure");
        data_ = sys::big_array<T>(static_cast<std::size_t>(count));
        if (!data_) io_fatal(113, "malloc failure");
        size_ = static_cast<std::size_t>(count);
    }
    Store(Store&& o) noexcept : data_(std::move(o.data_)), size_(o.size_) { o.size_ = 0; }
    Store& operator=(Store&& o) noexcept {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        return *this;
    }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    std::span<T> span() { return {data(), size_}; }
    std::span<const T> span() const { return {data(), size_}; }
    // A contiguous range, so that std::span(store) names all of it.
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }

private:
    sys::BigArray<T> data_;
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
