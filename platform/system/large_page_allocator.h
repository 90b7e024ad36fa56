// An allocator for large pixel stores. Every block it hands out starts
// zeroed without a pass over it: blocks of 2 MB and more come straight
// from the kernel (fresh pages, aligned to 2 MB and offered for huge pages,
// so that filling them takes one page fault per 2 MB instead of one per
// 4 KB, and unmapped again when freed), smaller ones from calloc.
//
// Elements made without a value are default-initialised, i.e. not written:
// a vector sized with resize(n) or made with vector(n) keeps the zeros the
// block came with. A vector shrunk and grown again within its capacity sees
// the old bytes there instead; pass a value (resize(n, 0)) in that case.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

template <class T>
class LargePageAllocator {
public:
    using value_type = T;

    LargePageAllocator() = default;
    template <class U>
    LargePageAllocator(const LargePageAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t n)
    {
        if (n > static_cast<size_t>(-1) / sizeof(T) - kHugePage)
            throw std::bad_alloc();
        const size_t bytes = n * sizeof(T);
        if (bytes < kHugePage) {
            if (void* p = std::calloc(bytes ? bytes : 1, 1))
                return static_cast<T*>(p);
            throw std::bad_alloc();
        }
        // One huge page more than asked for, so that an aligned start lies
        // inside; the unaligned head and the tail go back at once.
        const size_t rounded = Rounded(bytes);
        void* raw = mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            throw std::bad_alloc();
        const auto start = reinterpret_cast<uintptr_t>(raw);
        const uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
        if (const size_t head = aligned - start)
            munmap(raw, head);
        if (const size_t tail = kHugePage - (aligned - start))
            munmap(reinterpret_cast<void*>(aligned + rounded), tail);
        void* p = reinterpret_cast<void*>(aligned);
        madvise(p, rounded, MADV_HUGEPAGE);  // a hint: refused, the block works as it is
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) noexcept
    {
        const size_t bytes = n * sizeof(T);
        if (bytes < kHugePage)
            std::free(p);
        else
            munmap(p, Rounded(bytes));
    }

    // Default-initialises: the zeros of a fresh block are not written again.
    template <class U>
    void construct(U* p) noexcept(noexcept(::new (static_cast<void*>(p)) U))
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const LargePageAllocator<U>&) const noexcept
    {
        return true;
    }

private:
    static constexpr size_t kHugePage = size_t(2) << 20;

    static size_t Rounded(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }
};
