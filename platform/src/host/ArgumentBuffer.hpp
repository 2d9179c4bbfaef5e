// Call arguments of exactly the length asked for, kept in place when they are few.
#pragma once

#include <cstddef>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace host::detail {

// `count` value-initialised elements. Up to `InPlace` of them live in the buffer itself (no heap
// allocation); more are allocated with exactly `count` elements. Either way a read past the
// last element is a read past the arguments: under AddressSanitizer the unused tail of the
// in-place buffer is poisoned, so such a read is reported as it is for a heap block.
template <class T, std::size_t InPlace> class ArgumentBuffer {
public:
    explicit ArgumentBuffer(std::size_t count) : count_(count) {
        if (count > InPlace) {
            heap_ = std::make_unique<T[]>(count);
            data_ = heap_.get();
            return;
        }
        data_ = inPlace_;
#if defined(__SANITIZE_ADDRESS__)
        ASAN_POISON_MEMORY_REGION(inPlace_ + count, (InPlace - count) * sizeof(T));
#endif
    }
    ArgumentBuffer(const ArgumentBuffer&) = delete;
    ArgumentBuffer& operator=(const ArgumentBuffer&) = delete;
    ~ArgumentBuffer() {
#if defined(__SANITIZE_ADDRESS__)
        // Before the elements are destroyed: the tail's destructors touch it.
        ASAN_UNPOISON_MEMORY_REGION(inPlace_, sizeof inPlace_);
#endif
    }

    T* data() { return data_; }
    const T* data() const { return data_; }
    std::size_t size() const { return count_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

private:
    T inPlace_[InPlace]{};
    std::unique_ptr<T[]> heap_;
    T* data_ = nullptr;
    std::size_t count_;
};

} // namespace host::detail
