#include "platform/system/localheap.h"

#include <cstdlib>
#include <cstring>

#include <malloc.h>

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

bool PlatformTrimHeap() { return malloc_trim(0) != 0; }
