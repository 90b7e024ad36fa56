// The time-of-day objects as the frame and the world creation drive them:
// clock, season, weather and option 0 read from their globals.
#include <cstring>

#include "core/game_clock.h"
#include "core/options.h"
#include "graphics/d3d_device.h"
#include "graphics/time_of_day.h"
#include "graphics/weather_state.h"

CTimeOfDayColour* g_pTimeOfDayColour = nullptr;
CTimeOfDayPalette* g_pTimeOfDayPalette = nullptr;

size_t GetPaletteSectionSize() { return PALETTE_SECTION_BYTES; }

// The size is checked before anything is written, so a refusal leaves dest untouched. dest itself
// must point to four writable bytes. Without a palette the number written is -1.
BOOL WritePaletteSection(BYTE* dest, size_t size)
{
    if (size != PALETTE_SECTION_BYTES) return FALSE;
    const int32_t number = g_pTimeOfDayPalette ? g_pTimeOfDayPalette->GetTarget() : -1;
    std::memcpy(dest, &number, sizeof number);
    return TRUE;
}

// Succeeds without a palette too: the four bytes are accepted and the number is dropped, so the
// result tells only whether the section was well formed. A refusal leaves the target as it was.
BOOL ReadPaletteSection(const BYTE* source, size_t size)
{
    if (!source || size != PALETTE_SECTION_BYTES) return FALSE;
    int32_t number = 0;
    // Copied as bytes because source need not be aligned for an int32_t.
    std::memcpy(&number, source, sizeof number);
    if (g_pTimeOfDayPalette) g_pTimeOfDayPalette->SetTarget(number);
    return TRUE;
}

TimeOfDayClock CurrentTimeOfDayClock()
{
    return {g_Calendar.hour, g_iGameMinute, GetSeason(), g_WeatherKind};
}

void CTimeOfDayColour::Init() { Init(g_WeatherKind); }

void CTimeOfDayColour::Advance(uint32_t ms) { Advance(ms, CurrentTimeOfDayClock()); }

void CTimeOfDayColour::SetOverride(int32_t flag) { SetOverride(flag, CurrentTimeOfDayClock()); }

// With no device object yet, the alpha format falls back to A8R8G8B8 instead of reading through a
// null pointer.
CTimeOfDayPalette::CTimeOfDayPalette(IDirect3DDevice9* device)
    : CTimeOfDayPalette(device, g_pD3DDevice ? g_pD3DDevice->m_AlphaTextureFormat : D3DFMT_A8R8G8B8)
{
}

void CTimeOfDayPalette::Update(uint32_t ms)
{
    Update(ms, g_WeatherKind, g_OptionBlock[0].value, g_pTimeOfDayColour);
}

void CTimeOfDayPalette::ChoosePaletteTarget(int32_t month, int32_t day, int32_t flag)
{
    ChoosePaletteTarget(month, day, flag, g_Temperature, g_WeatherKind);
}
