// Time of day: the light colour by clock minute, season and weather, and the
// recolouring of the palette-indexed world textures by month.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_loading.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "platform/wintypes.h"

// Light colours [season][weather][day, dusk, night, dawn], 0xAARRGGBB.
extern const D3DCOLOR g_TimeOfDayColourTable[4][4][4];

struct TimeOfDayColourValue {
    D3DCOLOR colour;     // raw colour brightened toward white by its alpha, alpha 0xFF
    D3DCOLOR raw;        // the interpolated table colour
    int32_t phase;       // 0 day, 1 dusk, 2 night, 3 dawn
    uint8_t blend;       // 0 by day .. 255 at night
};

void ColourByMinute(int32_t hour, int32_t minute, int32_t weather, int32_t season, D3DCOLOR* colour, D3DCOLOR* raw,
                    int32_t* phase, uint8_t* blend);
TimeOfDayColourValue ColourByMinute(int32_t hour, int32_t minute, int32_t weather, int32_t season);

// What the colour reads from the clock and the sky each frame.
struct TimeOfDayClock {
    int32_t hour;
    int32_t minute;
    int32_t season;
    int32_t weather;  // the current weather kind
};

class CTimeOfDayColour {
public:
    D3DCOLOR m_colColour = 0xFFFFFFFFu;
    D3DCOLOR m_colRaw = 0;
    int32_t m_iPhase = 0;
    uint8_t m_byBlend = 0;
    D3DCOLOR m_colSavedColour = 0;
    D3DCOLOR m_colSavedRaw = 0;
    int32_t m_iSavedPhase = 0;
    uint8_t m_bySavedBlend = 0;
    int32_t m_iMode = 1;  // 0 fixed, 1 follow the clock, 2 blending after a weather change
    uint32_t m_uBlendProgress = 0;
    uint32_t m_uBlendDuration = 0;
    uint32_t m_uMsAccumulator = 0;
    int32_t m_iWeather = 0;

    // World creation: follows the clock for the current weather; the fixed
    // colour is that of 12:00 in spring with clear weather.
    void Init();
    void Init(int32_t weatherNow);
    // One frame of the running phase with the game milliseconds of the frame
    // (the clock, season and weather read from their globals, or given).
    void Advance(uint32_t ms);
    void Advance(uint32_t ms, const TimeOfDayClock& clock);
    // 1: follow the clock (from the fixed mode, recomputed at once); any other
    // value: the fixed colour (from following or blending, at once).
    void SetOverride(int32_t flag);
    void SetOverride(int32_t flag, const TimeOfDayClock& clock);
    // Starts blending to the current weather over `minutes` game minutes
    // (negative: 180, 0: 1).
    void StartBlend(int32_t minutes);

private:
    void Blend(uint32_t minutes, const TimeOfDayClock& clock);
    void Take(const TimeOfDayColourValue& v);
};

// Palette sets by month (1..12).
int32_t GetPaletteSetForMonth(int32_t month);
// File names of the palettes [palette number 0..5][set 0..6].
extern const char* const g_TimeOfDayPaletteNames[6][7];
constexpr const char* TIME_OF_DAY_PALETTE_FOLDER = "Graphics\\palette";
// Palette number of a texture file: a 10-character base name with 'p' or 'P'
// at index 7 and the number in the two characters after it; -1 otherwise.
int32_t PaletteNumberOfFile(const char* path);

// A texture registered for recolouring.
struct TimeOfDayTexture {
    IDirect3DTexture9* pTexture = nullptr;
    std::vector<uint8_t> indexImage;  // width x height, top row first
    D3DXIMAGE_INFO info{};            // width, height, depth 0, mips 0, format, texture, TGA
    int32_t iGroup = 0;
    int32_t iPaletteNumber = 0;
};

constexpr int32_t TOD_PALETTE_STEPS = 12;
constexpr uint32_t TOD_STEP_MS = 21600000u;  // six game hours per transition step

class CTimeOfDayPalette {
public:
    // `alphaFormat` is the device's alpha texture format (that of
    // g_pD3DDevice when not given); it decides the format the registered
    // textures are written in.
    explicit CTimeOfDayPalette(IDirect3DDevice9* device);
    CTimeOfDayPalette(IDirect3DDevice9* device, D3DFORMAT alphaFormat);
    ~CTimeOfDayPalette();
    CTimeOfDayPalette(const CTimeOfDayPalette&) = delete;
    CTimeOfDayPalette& operator=(const CTimeOfDayPalette&) = delete;

    bool IsInitialised() const { return m_bInitialised; }

    // Loads a recolourable texture and registers it; safe to call from
    // several threads at once (the lists then hold the textures in the
    // order their loads ended).
    IDirect3DTexture9* RegisterTexture(const char* file, int32_t group, D3DXIMAGE_INFO* info);
    // The texture RegisterTexture would make of the file, from its header
    // alone; false when it would refuse the file by its name or header.
    bool TextureLayoutOfFile(const char* file, D3D9TextureLayout* layout) const;
    // One frame with the game milliseconds of the frame, the current weather
    // and option 0 (time of day on) read from their globals, or given.
    // `colour` (g_pTimeOfDayColour) receives a blend when the weather
    // changes; it may be null.
    void Update(uint32_t ms);
    void Update(uint32_t ms, int32_t weatherNow, int32_t timeOfDayOption, CTimeOfDayColour* colour);
    void RecolourAll(int32_t set);
    void RecolourTexture(TimeOfDayTexture& record, const uint32_t* palette);
    // The option handling: 0 off; when switching on, steady if the target is
    // shown, else recolour at the next update.
    void Enable(BOOL on);
    void SetTarget(int32_t set) { m_iTargetSet = set; }
    int32_t GetTarget() const { return m_iTargetSet; }
    // Builds the transition tables from set `from` to set `to`; FALSE when a
    // palette of either set does not load.
    BOOL BuildTransition(int32_t from, int32_t to);
    // Moves the transition on by `steps`; TRUE when it reached its last step.
    BOOL AdvanceTransition(int32_t steps);
    // Reads palette (number, set) converted to the texture mode; FALSE when it does not load.
    BOOL LoadPalette(int32_t number, int32_t set, uint32_t* out256, bool convert) const;
    // The calendar rule that picks the target set, with the temperature and
    // weather of the sky, or given.
    void ChoosePaletteTarget(int32_t month, int32_t day, int32_t flag);
    void ChoosePaletteTarget(int32_t month, int32_t day, int32_t flag, int32_t temperature, int32_t weather);

    int32_t m_iTextureMode = 0;  // 0 A8R8G8B8, 1 A1R5G5B5, 2 A4R4G4B4
    IDirect3DDevice9* m_pDevice = nullptr;
    uint32_t* m_pTransition[6] = {};  // per palette number: 12 steps x 256 entries
    std::vector<TimeOfDayTexture*> m_AllRecords;
    std::vector<TimeOfDayTexture*> m_GroupLists[5];
    std::vector<TimeOfDayTexture*> m_NumberLists[6];
    std::mutex m_RegisterLock;  // held while a registration appends to the lists
    int32_t m_iState = 2;  // 0 off, 1 recolour at next update, 2 steady, 3 stepping a transition
    int32_t m_iStep = 0;
    int32_t m_iCurrentSet = -1;
    int32_t m_iTargetSet = -1;
    int32_t m_iLastWeather = 0;
    uint32_t m_uMsAccumulator = 0;

private:
    // The file's name marks it recolourable (palettes 2 to 4, a TGA file)
    // and the palette can register it.
    bool TakesFile(const char* file) const;
    uint32_t ConvertEntry(uint32_t argb) const;
    D3DFORMAT ModeFormat() const;
    void FreeTransitionTables();

    bool m_bInitialised = false;
    // The (from, to) pair whose transition failed to build; not retried
    // until the current or target set changes.
    int32_t m_iFailedFrom = -2;
    int32_t m_iFailedTo = -2;
};

extern CTimeOfDayColour* g_pTimeOfDayColour;
extern CTimeOfDayPalette* g_pTimeOfDayPalette;
// The palette's save section: 4 bytes, the int32 number of the palette set
// chosen for the clock (-1 without a palette). The set the textures show is
// not stored: a load recolours from the month. A read sets the target of
// the palette when there is one; any size but 4 is refused.
constexpr size_t PALETTE_SECTION_BYTES = 4;
size_t GetPaletteSectionSize();
BOOL WritePaletteSection(BYTE* dest, size_t size);
BOOL ReadPaletteSection(const BYTE* source, size_t size);
// The clock, season and weather the colour follows, from their globals.
TimeOfDayClock CurrentTimeOfDayClock();
