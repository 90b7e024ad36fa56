/*
 * Measures short stretches of code in processor time-stamp ticks, between Start and Stop, and
 * draws debug text with the device's font.
 */
#include "app/debug_timer.h"

#include <cstdio>

#include "graphics/d3d_device.h"
#include "platform/system/cpu.h"
#include "platform/d3dx9/d3dx9core.h"
#include "platform/system/kernel.h"

void CDebugTimer::Start()
{
    const uint64_t t = ReadTimeStampCounter();
    m_dwStartHigh = uint32_t(t >> 32);
    m_dwStartLow = uint32_t(t);
}

int32_t CDebugTimer::Stop()
{
    const uint64_t t = ReadTimeStampCounter();
    m_dwStopHigh = uint32_t(t >> 32);
    m_dwStopLow = uint32_t(t);
    // Only the low halves are subtracted, modulo 2^32, so one wrap does no harm: from 0xFFFFFFF0
    // to 0x10 gives 32. Spans must stay below 2^31 ticks.
    m_iElapsed = int32_t(m_dwStopLow - m_dwStartLow);
    return m_iElapsed;
}

void CDebugTimer::Output() const
{
    char text[64];
    // "経過クロック数=%d\n" in cp932.
    std::snprintf(text, sizeof text, "\x8c\x6f\x89\xdf\x83\x4e\x83\x8d\x83\x62\x83\x4e\x90\x94=%d\n", m_iElapsed);
    OutputDebugStringA(text);
}

void DrawDebugText(const char* text, int x, int y, D3DCOLOR colour)
{
    CD3DDevice* device = g_pD3DDevice;
    if (!text || !device || !device->m_pFont)
        return;
    RECT rect{x, y, 1600, 1200};
    ID3DXSprite* sprite = device->m_pSprite;
    if (sprite && FAILED(sprite->Begin(D3DXSPRITE_ALPHABLEND)))
        sprite = nullptr;  // the font draws through a sprite of its own
    device->m_pFont->DrawTextA(sprite, text, -1, &rect, DT_NOPREFIX | DT_EXPANDTABS, colour);
    // End must pair with a successful Begin; after a failed one sprite is null.
    if (sprite)
        sprite->End();
}
