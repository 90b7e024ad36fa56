#include "platform/system/localheap.h"

#include <cstdlib>
#include <cstring>

#include <malloc.h>
#include <sys/mman.h>

#include "platform/system/lasterror.h"

namespace {
constexpr int kLargeBlockBytes = 1 << 20;

// Each block carries its size in a header placed before the caller's bytes,
// padded so that the caller's pointer keeps the strictest alignment.
struct alignas(std::max_align_t) BlockHeader {
    size_t size;
};

BlockHeader* HeaderOf(HLOCAL block)
{
    return reinterpret_cast<BlockHeader*>(static_cast<unsigned char*>(block) - sizeof(BlockHeader));
}
}

HLOCAL LocalAlloc(UINT flags, size_t bytes)
{
    if (bytes > static_cast<size_t>(-1) - sizeof(BlockHeader)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* raw = (flags & LMEM_ZEROINIT) ? std::calloc(1, sizeof(BlockHeader) + bytes)
                                        : std::malloc(sizeof(BlockHeader) + bytes);
    if (!raw) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* header = static_cast<BlockHeader*>(raw);
    header->size = bytes;
    return header + 1;
}

HLOCAL LocalFree(HLOCAL block)
{
    if (block)
        std::free(HeaderOf(block));
    return nullptr;
}

size_t LocalSize(HLOCAL block)
{
    return block ? HeaderOf(block)->size : 0;
}

UINT LocalFlags(HLOCAL block)
{
    return block ? 0 : LMEM_INVALID_HANDLE;
}

void PlatformMapLargeBlocks() { mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes); }

int _heapmin()
{
    malloc_trim(0);
    return 0;
}

void* PlatformAllocZeroPages(size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return nullptr;
    // A huge page would take 2 MB for one written byte where the system
    // makes them unasked (a refusal leaves small pages or the system's
    // choice: the block works either way).
    madvise(block, bytes, MADV_NOHUGEPAGE);
    return block;
}

void PlatformClearZeroPages(void* block, size_t bytes)
{
    // Private anonymous pages let go of read as zeros again.
    if (block && bytes && madvise(block, bytes, MADV_DONTNEED) != 0)
        std::memset(block, 0, bytes);
}

void PlatformFreeZeroPages(void* block, size_t bytes)
{
    if (block && bytes)
        munmap(block, bytes);
}
