// A growing array of plain values in one block from malloc. It grows with
// realloc, which moves a large block by remapping its pages rather than
// copying them, so growth never needs the old and the new block at once, and
// room made but not yet written takes no memory.
#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace server {

template <class T>
class FlatArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    FlatArray() = default;
    ~FlatArray() { std::free(data_); }
    FlatArray(FlatArray&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          room_(std::exchange(other.room_, 0))
    {
    }
    FlatArray& operator=(FlatArray&& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(room_, other.room_);
        return *this;
    }
    FlatArray(const FlatArray& other) { append(other.data_, other.size_); }
    FlatArray& operator=(const FlatArray&) = delete;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T& back() { return data_[size_ - 1]; }

    void reserve(std::size_t n)
    {
        if (n <= room_)
            return;
        void* moved = std::realloc(data_, n * sizeof(T));
        if (!moved)
            throw std::bad_alloc();
        data_ = static_cast<T*>(moved);
        room_ = n;
        ask_for_huge_pages();
    }

    void push_back(const T& value)
    {
        grow(1);
        data_[size_++] = value;
    }

    void append(const T* values, std::size_t n)
    {
        if (n == 0)
            return;
        grow(n);
        std::memcpy(static_cast<void*>(data_ + size_), values, n * sizeof(T));
        size_ += n;
    }

    void insert(std::size_t at, const T& value)
    {
        grow(1);
        std::memmove(static_cast<void*>(data_ + at + 1), data_ + at, (size_ - at) * sizeof(T));
        data_[at] = value;
        ++size_;
    }

    void erase(std::size_t at)
    {
        std::memmove(static_cast<void*>(data_ + at), data_ + at + 1, (size_ - at - 1) * sizeof(T));
        --size_;
    }

    // The first n values only; the room stays.
    void truncate(std::size_t n) { size_ = std::min(n, size_); }

    // n values, each as given.
    void assign(std::size_t n, const T& value)
    {
        size_ = 0;
        reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            data_[i] = value;
        size_ = n;
    }

private:
    // A large array is read at random (indexes, sorting): in pages of 2 MiB
    // it takes far fewer page faults and address translations than in 4 KiB.
    void ask_for_huge_pages()
    {
        constexpr std::uintptr_t PAGE = 4096;
        constexpr std::size_t LARGE = std::size_t{4} << 20;
        if (room_ * sizeof(T) < LARGE)
            return;
        const auto start = (reinterpret_cast<std::uintptr_t>(data_) + PAGE - 1) & ~(PAGE - 1);
        const auto end = (reinterpret_cast<std::uintptr_t>(data_ + room_)) & ~(PAGE - 1);
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    }

    void grow(std::size_t more)
    {
        if (size_ + more > room_)
            reserve(std::max(size_ + more, room_ + room_ / 2 + 16));
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t room_ = 0;
};

}  // namespace server
