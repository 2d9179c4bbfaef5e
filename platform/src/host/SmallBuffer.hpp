// A buffer of n default-constructed values that lives inline for small n (the argument lists of
// ordinary calls) and on the heap otherwise.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace host::detail {

template <class T, std::size_t N = 8>
class SmallBuffer {
public:
    explicit SmallBuffer(std::size_t n) : size_(n) {
        if (n > N) {
            heap_.resize(n);
        }
    }
    SmallBuffer(const SmallBuffer&) = delete;
    SmallBuffer& operator=(const SmallBuffer&) = delete;

    T* data() { return size_ > N ? heap_.data() : inline_.data(); }
    T& operator[](std::size_t i) { return data()[i]; }
    std::size_t size() const { return size_; }

private:
    std::size_t size_;
    std::array<T, N> inline_{};
    std::vector<T> heap_;
};

} // namespace host::detail
