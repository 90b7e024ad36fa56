// The hardware capability block: what the processor runs (MMX, SSE), which
// pixel and vertex shader versions the default Direct3D adapter reports and
// whether an Internet connection is at hand. Rewritten by every system
// monitor initialisation; nothing in the program decides anything by it.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

class CSystemMonitor;

// Bytes 0..11 are flags (0 or 1), bytes 12..15 stay 0:
//  0 MMX, 1 SSE, 2..7 pixel shader 1.1, 1.2, 1.3, 1.4, 2.0, 3.0,
//  8..10 vertex shader 1.1, 2.0, 3.0, 11 Internet connection at hand.
extern uint8_t g_HardwareCaps[16];

enum HardwareCapsByte : int32_t {
    HWCAPS_MMX = 0,
    HWCAPS_SSE = 1,
    HWCAPS_PS_FIRST = 2,  // 2..7
    HWCAPS_VS_FIRST = 8,  // 8..10
    HWCAPS_INTERNET = 11,
};

// Clears the block and fills it (the shader versions from the monitor's
// Direct3D object, one capability query per flag; a failing query leaves
// its flag 0).
void DetectHardwareCaps(CSystemMonitor* monitor);
// The shader flags of bytes 2..10 from the two reported versions.
void SetShaderCaps(uint32_t pixelShaderVersion, uint32_t vertexShaderVersion, uint8_t* caps);

// 1 when an Internet connection is at hand (nothing is sent).
BOOL IsNetworkAvailable();
// 1 when the default adapter's hardware device reports at least that
// vertex (pixel) shader version, compared as unsigned numbers.
BOOL SupportsVertexShaderVersion(CSystemMonitor* monitor, uint32_t version);
BOOL SupportsPixelShaderVersion(CSystemMonitor* monitor, uint32_t version);
