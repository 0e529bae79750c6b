// Memory for large work arrays in large pages: a stretch of its own, mapped fresh, with large pages asked for.
#pragma once
#include <cstddef>
#include <new>
#include <type_traits>

// Where the system has them, a large page maps 2 MB at one fault; with small
// pages a fresh array costs a fault every 4 KB when it is first written,
// which on some machines is dearer than the work done with the array.

// bytes of fresh memory (zero-filled) starting on a 2 MB boundary, with
// large pages asked for; null when the system has none to give. Released by
// plat_large_free with the same size.
void* plat_large_alloc(size_t bytes);
void plat_large_free(void* p, size_t bytes);
// Asks for large pages over the whole 2 MB stretches of [p, p + bytes).
void plat_advise_large_pages(void* p, size_t bytes);

// An array of n elements of a trivial type in memory of its own (small
// arrays from the heap), released with the array. Its elements start as
// zeros when it comes from plat_large_alloc and undefined otherwise.
template <class T>
class LargeArray {
    static_assert(std::is_trivial_v<T>);

public:
    // Arrays below this size come from the heap: its reuse of freed memory
    // serves them without faults.
    static constexpr size_t HEAP_LIMIT = size_t{1} << 22;

    LargeArray() = default;
    explicit LargeArray(size_t n) { allocate(n); }
    LargeArray(const LargeArray&) = delete;
    LargeArray& operator=(const LargeArray&) = delete;
    ~LargeArray() { release(); }

    // Makes the array n elements long, its contents lost; false when the
    // memory cannot be had (the array is then empty).
    bool allocate(size_t n) {
        release();
        if (n == 0) return true;
        if (n > static_cast<size_t>(-1) / sizeof(T)) return false;
        bytes_ = n * sizeof(T);
        if (bytes_ >= HEAP_LIMIT) {
            p_ = static_cast<T*>(plat_large_alloc(bytes_));
            mapped_ = p_ != nullptr;
        }
        if (p_ == nullptr) p_ = new (std::nothrow) T[n];
        if (p_ == nullptr) {
            bytes_ = 0;
            return false;
        }
        size_ = n;
        return true;
    }
    void release() {
        if (mapped_) plat_large_free(p_, bytes_);
        else delete[] p_;
        p_ = nullptr;
        size_ = bytes_ = 0;
        mapped_ = false;
    }
    T* data() const { return p_; }
    size_t size() const { return size_; }
    T& operator[](size_t i) const { return p_[i]; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
    size_t size_ = 0, bytes_ = 0;
    bool mapped_ = false;
};
