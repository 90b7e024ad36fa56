// The process's local heap: movable-free, fixed blocks that remember their
// size. Texts handed out by the message formatter live here and are freed
// with LocalFree by their owner.
#pragma once

#include <cstddef>

#include "platform/wintypes.h"

using HLOCAL = void*;

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;
constexpr UINT LMEM_DISCARDED = 0x4000;
constexpr UINT LMEM_INVALID_HANDLE = 0x8000;

// A block of at least bytes bytes (a 0-byte block is allowed), or null when
// memory runs out. Only fixed blocks exist; flags other than LMEM_ZEROINIT
// are ignored.
HLOCAL LocalAlloc(UINT flags, size_t bytes);
// Frees the block; null is accepted. Returns null on success.
HLOCAL LocalFree(HLOCAL block);
// The size the block was allocated with; 0 for null.
size_t LocalSize(HLOCAL block);
// 0 for a live fixed block (never discarded), LMEM_INVALID_HANDLE for null.
UINT LocalFlags(HLOCAL block);

// Blocks of 1 MiB and more are mapped from the system each on its own and
// go back to it when freed. The C heap otherwise raises that size (up to
// 32 MiB) each time such a block is freed, and the large blocks of a world
// torn down and built again (a device reset) then stay resident in the
// heap between live ones. Called once at start-up, before other threads.
void PlatformMapLargeBlocks();
// The C runtime's heap minimisation: the free memory of every thread's
// heap goes back to the system (whole free pages, and the free top of each
// heap). Returns 0 (it cannot fail); the heap stays usable as before.
int _heapmin();

// A block of `bytes` bytes that reads as zeros and holds memory only for
// the pages written since (mapped from the system on its own, in small
// pages): for large grids of which little is ever filled in. Null when
// memory runs out or `bytes` is 0.
void* PlatformAllocZeroPages(size_t bytes);
// Makes the whole block read as zeros again, its written pages given back.
void PlatformClearZeroPages(void* block, size_t bytes);
// Gives the block back; null is accepted. `bytes` is the size it was made with.
void PlatformFreeZeroPages(void* block, size_t bytes);
