/*
 * Fills a global block of capability flags from processor probes, the Direct3D adapter's reported
 * shader versions and a connection test, and answers the same questions singly. HalCaps is the
 * shared way to the adapter; without a monitor or a Direct3D object it reports failure, which the
 * callers turn into 0.
 */
#include "bench/hardware_caps.h"

#include <cstring>

#include "bench/system_monitor.h"
#include "platform/system/cpu.h"
#include "platform/d3d9/d3d9.h"
#include "platform/diagnostics/iphlpapi.h"
#include "platform/system/lasterror.h"

uint8_t g_HardwareCaps[16] = {};

namespace {

// The versions each flag byte stands for, in byte order.
struct ShaderCap {
    bool pixel;
    uint32_t version;
};
// The order is the byte order: entry i goes to byte 2 + i, so entry 6, the first vertex version,
// lands in byte 8.
constexpr ShaderCap kShaderCaps[9] = {
    {true, D3DPS_VERSION(1, 1)},  {true, D3DPS_VERSION(1, 2)},  {true, D3DPS_VERSION(1, 3)},
    {true, D3DPS_VERSION(1, 4)},  {true, D3DPS_VERSION(2, 0)},  {true, D3DPS_VERSION(3, 0)},
    {false, D3DVS_VERSION(1, 1)}, {false, D3DVS_VERSION(2, 0)}, {false, D3DVS_VERSION(3, 0)},
};

bool HalCaps(CSystemMonitor* monitor, D3DCAPS9* caps)
{
    return monitor && monitor->m_pD3D &&
           SUCCEEDED(monitor->m_pD3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, caps));
}

}  // namespace

void SetShaderCaps(uint32_t pixelShaderVersion, uint32_t vertexShaderVersion, uint8_t* caps)
{
    for (int i = 0; i < 9; ++i) {
        // Pixel and vertex version numbers carry different high words, so each must be compared
        // with its own kind. A reported pixel version 2.0 sets 1.1 to 2.0 and leaves 3.0 clear.
        const uint32_t reported = kShaderCaps[i].pixel ? pixelShaderVersion : vertexShaderVersion;
        caps[HWCAPS_PS_FIRST + i] = reported >= kShaderCaps[i].version ? 1 : 0;
    }
}

void DetectHardwareCaps(CSystemMonitor* monitor)
{
    std::memset(g_HardwareCaps, 0, sizeof(g_HardwareCaps));
    g_HardwareCaps[HWCAPS_MMX] = ProbeMmx() ? 1 : 0;
    g_HardwareCaps[HWCAPS_SSE] = ProbeSse() ? 1 : 0;
    for (int i = 0; i < 9; ++i) {
        D3DCAPS9 caps{};
        if (!HalCaps(monitor, &caps))
            continue;
        // SetShaderCaps writes nine flags; the scratch block lets this pass take over just its
        // own.
        uint8_t one[16] = {};
        SetShaderCaps(caps.PixelShaderVersion, caps.VertexShaderVersion, one);
        g_HardwareCaps[HWCAPS_PS_FIRST + i] = one[HWCAPS_PS_FIRST + i];
    }
    g_HardwareCaps[HWCAPS_INTERNET] = InternetAttemptConnect(0) == ERROR_SUCCESS ? 1 : 0;
}

BOOL IsNetworkAvailable() { return InternetAttemptConnect(0) == ERROR_SUCCESS ? TRUE : FALSE; }

BOOL SupportsVertexShaderVersion(CSystemMonitor* monitor, uint32_t version)
{
    D3DCAPS9 caps{};
    return HalCaps(monitor, &caps) && caps.VertexShaderVersion >= version ? TRUE : FALSE;
}

BOOL SupportsPixelShaderVersion(CSystemMonitor* monitor, uint32_t version)
{
    D3DCAPS9 caps{};
    return HalCaps(monitor, &caps) && caps.PixelShaderVersion >= version ? TRUE : FALSE;
}
