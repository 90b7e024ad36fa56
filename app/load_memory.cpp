/*
 * Trims the heap at the start, middle and end of a load, with huge-page gathering switched on at
 * the start and off at the end.
 */
#include "app/load_memory.h"

#include "graphics/d3d_device.h"
#include "platform/d3d9/d3d9_loading.h"
#include "platform/system/heap_pages.h"
#include "platform/system/localheap.h"

void BeginLoadMemory()
{
    if (g_pD3DDevice && g_pD3DDevice->m_pDevice)
        D3D9LetGoOfDrawRecords(g_pD3DDevice->m_pDevice);
    _heapmin();
    PlatformGatherHugePages(true);
}

void TrimAfterLoad() { _heapmin(); }

void EndLoadMemory()
{
    _heapmin();
    PlatformGatherHugePages(false);
}
