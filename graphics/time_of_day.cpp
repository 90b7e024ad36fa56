/*
 * Derives a scene colour from clock, season and weather, and recolours colour-mapped textures when
 * the palette set changes. ColourByMinute does the colour arithmetic; CTimeOfDayColour applies it
 * as time advances, cross-fading when the weather changes. CTimeOfDayPalette keeps the index image
 * of each registered texture, so that its texels can be rewritten from another palette.
 * ChoosePaletteTarget picks a target set and Update moves towards it, at once or through prebuilt
 * steps. Update also starts the colour object's weather blend, but that blend moves on only
 * through CTimeOfDayColour::Advance.
 */
#include "graphics/time_of_day.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>

#include "platform/d3dx9/image_decode.h"
#include "platform/system/readfile.h"

// Indexed by season, weather, then DAY, DUSK, NIGHT or DAWN. The top byte is the strength of the
// tint: Brighten turns 0x00000000 into plain white.
const D3DCOLOR g_TimeOfDayColourTable[4][4][4] = {
    {
        {0x00000000, 0x789C5814, 0xC83B686C, 0x789C5814},
        {0x5ABADBE6, 0x5A798572, 0xC82A3637, 0x5A798572},
        {0x5A4A6757, 0x6E5C6656, 0xC8203738, 0x8C4A6E81},
        {0x5A5A7B69, 0x641B62A9, 0xC8315667, 0x8C4A6E81},
    },
    {
        {0x00000000, 0x6ED88900, 0xDC315667, 0x6ED88900},
        {0x46BADBE6, 0x5A7B9D8B, 0xDC2B4849, 0x5A5A7B69},
        {0x5A5A7B69, 0x645D7869, 0xC8203738, 0x5A5D7869},
        {0x5A5A7B69, 0x645D7869, 0xC8315667, 0x5A5D7869},
    },
    {
        {0x00000000, 0x789C5814, 0xC83B686C, 0x789C5814},
        {0x5ABADBE6, 0x5A798572, 0xC82A3637, 0x5A798572},
        {0x5A4A6757, 0x6E5C6656, 0xC822292A, 0x8C4A6E81},
        {0x5A5A7B69, 0x6E5C6656, 0xC822292A, 0x8C4A6E81},
    },
    {
        {0x00000000, 0x789C5814, 0xC83B686C, 0x789C5814},
        {0x78BADBE6, 0x5A798572, 0xC82A3637, 0x5A798572},
        {0x3C6C8E93, 0x6E5C6656, 0xC822292A, 0x8C4A6E81},
        {0x3C6C8E93, 0x6E5C6656, 0xC822292A, 0x8C4A6E81},
    },
};

namespace {

enum { DAY = 0, DUSK = 1, NIGHT = 2, DAWN = 3 };

// The largest picture file the palette takes.
constexpr size_t kLargestPicture = 64u << 20;

// Weighting both ends keeps the unsigned arithmetic valid when from is larger than to. The result
// is cut, not rounded: 128 to 255 at 0.5 is 191.5 and gives 191. v must lie in 0..1.
uint32_t Lerp(uint32_t from, uint32_t to, float v)
{
    return static_cast<uint32_t>((1.0f - v) * static_cast<float>(from) + v * static_cast<float>(to));
}

// Each byte is blended by itself, alpha included, so no channel carries into its neighbour.
D3DCOLOR LerpColour(D3DCOLOR from, D3DCOLOR to, float v)
{
    D3DCOLOR r = 0;
    for (int s = 0; s < 32; s += 8)
        r |= (Lerp((from >> s) & 0xFF, (to >> s) & 0xFF, v) & 0xFF) << s;
    return r;
}

// Brightens a raw colour toward white by its own alpha; alpha becomes 0xFF.
D3DCOLOR Brighten(D3DCOLOR raw)
{
    // The factor is 1/255. For 0x789C5814 the alpha 120 gives about 0.47, and red 156 becomes 156
    // * 0.47 + 0.53 * 255, which is 208.
    const float a = static_cast<float>(raw >> 24) * 0.003921569f;
    D3DCOLOR r = 0xFF000000u;
    for (int s = 0; s < 24; s += 8) {
        float c = static_cast<float>((raw >> s) & 0xFF);
        r |= (static_cast<uint32_t>(c * a + (1.0f - a) * 255.0f) & 0xFF) << s;
    }
    return r;
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

// Day and night hold one colour; dusk and dawn each pass through two spans of 90 minutes. An
// output pointer may be null when the caller has no use for that value.
void ColourByMinute(int32_t hour, int32_t minute, int32_t weather, int32_t season, D3DCOLOR* colour, D3DCOLOR* raw,
                    int32_t* phase, uint8_t* blend)
{
    // Out-of-range season or weather would index outside the table.
    const D3DCOLOR* t = g_TimeOfDayColourTable[Clamp(season, 0, 3)][Clamp(weather, 0, 3)];
    // The second modulo brings negative times into 0..1439: hour -1 gives -60, then 1380, which is
    // 23:00. Hour 25 gives 60.
    const int32_t m = ((hour * 60 + minute) % 1440 + 1440) % 1440;
    D3DCOLOR c;
    int32_t ph;
    uint32_t b;
    auto span = [&](int32_t start, D3DCOLOR from, D3DCOLOR to, uint32_t bFrom, uint32_t bTo) {
        // The factor is 1/90, the length of a span. At 17:45 m is 1065, so v is 45/90 and the
        // blend is 64, halfway from 0 to 128. The next span starts on the exact end colour of the
        // one before, which avoids a jump.
        float v = static_cast<float>(m - start) * 0.011111111f;
        c = LerpColour(from, to, v);
        b = Lerp(bFrom, bTo, v);
    };
    if (m >= 420 && m <= 1019) {
        ph = 0;
        c = t[DAY];
        b = 0;
    } else if (m >= 1020 && m <= 1109) {
        ph = 1;
        span(1020, t[DAY], t[DUSK], 0, 128);
    } else if (m >= 1110 && m <= 1199) {
        ph = 1;
        span(1110, t[DUSK], t[NIGHT], 128, 255);
    } else if (m >= 1200 || m <= 239) {
        // Night runs across midnight, from 20:00 to 03:59. Testing it here leaves 240..419 for the
        // dawn branches, which therefore check no lower limit.
        ph = 2;
        c = t[NIGHT];
        b = 255;
    } else if (m <= 329) {
        ph = 3;
        span(240, t[NIGHT], t[DAWN], 255, 128);
    } else {
        ph = 3;
        span(330, t[DAWN], t[DAY], 128, 0);
    }
    if (raw)
        *raw = c;
    if (colour)
        *colour = Brighten(c);
    if (phase)
        *phase = ph;
    if (blend)
        *blend = static_cast<uint8_t>(b);
}

TimeOfDayColourValue ColourByMinute(int32_t hour, int32_t minute, int32_t weather, int32_t season)
{
    TimeOfDayColourValue v{};
    ColourByMinute(hour, minute, weather, season, &v.colour, &v.raw, &v.phase, &v.blend);
    return v;
}

void CTimeOfDayColour::Take(const TimeOfDayColourValue& v)
{
    m_colColour = v.colour;
    m_colRaw = v.raw;
    m_iPhase = v.phase;
    m_byBlend = v.blend;
}

void CTimeOfDayColour::Init(int32_t weatherNow)
{
    // Until the first Advance the colour is plain white with no tint.
    m_colColour = 0xFFFFFFFFu;
    m_colRaw = 0;
    m_iPhase = 0;
    m_byBlend = 0;
    m_iWeather = weatherNow;
    m_iMode = 1;
    m_uBlendProgress = 0;
    m_uBlendDuration = 0;
    m_uMsAccumulator = 0;
    // Noon with season 0 and weather 0 has raw colour 0, so the saved colour shown in mode 0 is
    // white as well.
    TimeOfDayColourValue noon = ColourByMinute(12, 0, 0, 0);
    m_colSavedColour = noon.colour;
    m_colSavedRaw = noon.raw;
    m_iSavedPhase = noon.phase;
    m_bySavedBlend = noon.blend;
}

void CTimeOfDayColour::Advance(uint32_t ms, const TimeOfDayClock& clock)
{
    if (ms == 0)
        return;
    // Mode 0 holds the saved colour, mode 1 follows the clock with the weather in m_iWeather, and
    // mode 2 cross-fades from that weather to the clock's.
    switch (m_iMode) {
    case 0:
        Take({m_colSavedColour, m_colSavedRaw, m_iSavedPhase, m_bySavedBlend});
        break;
    case 1:
        Take(ColourByMinute(clock.hour, clock.minute, m_iWeather, clock.season));
        m_uMsAccumulator = 0;
        break;
    case 2: {
        m_uMsAccumulator += ms;
        if (m_uMsAccumulator < 60000)
            break;
        // The blend counts whole minutes of passed time and the remainder is dropped: 150000 ms
        // advance it by 2. Between those points the colour stays as it was.
        uint32_t minutes = m_uMsAccumulator / 60000;
        m_uMsAccumulator = 0;
        Blend(minutes, clock);
        break;
    }
    default:
        break;
    }
}

void CTimeOfDayColour::Blend(uint32_t minutes, const TimeOfDayClock& clock)
{
    // Capping the progress keeps f at or below 1, which Lerp relies on. After 45 of 180 minutes f
    // is 0.25.
    m_uBlendProgress = std::min(m_uBlendProgress + minutes, m_uBlendDuration);
    const float f = m_uBlendDuration ? static_cast<float>(m_uBlendProgress) / static_cast<float>(m_uBlendDuration) : 1.0f;
    // Both ends are taken at the present clock time, so dusk or dawn goes on during the fade.
    // m_iWeather stays the old weather until the end.
    TimeOfDayColourValue a = ColourByMinute(clock.hour, clock.minute, m_iWeather, clock.season);
    TimeOfDayColourValue b = ColourByMinute(clock.hour, clock.minute, clock.weather, clock.season);
    m_colColour = LerpColour(a.colour, b.colour, f);
    m_colRaw = LerpColour(a.raw, b.raw, f);
    m_byBlend = static_cast<uint8_t>(Lerp(a.blend, b.blend, f));
    // The phase depends on the time alone, so a and b agree on it.
    m_iPhase = b.phase;
    if (m_uBlendProgress >= m_uBlendDuration) {
        // The new weather becomes the base before mode 1 resumes; otherwise the next Advance would
        // jump back to the old weather's colour.
        m_iWeather = clock.weather;
        m_iMode = 1;
    }
}

// Flag 1 returns to the clock, any other value holds the saved colour. An override ends a running
// blend: coming back leads to mode 1 with m_iWeather as it stood, not to mode 2.
void CTimeOfDayColour::SetOverride(int32_t flag, const TimeOfDayClock& clock)
{
    if (flag == 1) {
        if (m_iMode == 0) {
            m_iMode = 1;
            Take(ColourByMinute(clock.hour, clock.minute, m_iWeather, clock.season));
        }
    } else if (m_iMode == 1 || m_iMode == 2) {
        m_iMode = 0;
        Take({m_colSavedColour, m_colSavedRaw, m_iSavedPhase, m_bySavedBlend});
    }
}

void CTimeOfDayColour::StartBlend(int32_t minutes)
{
    m_iMode = 2;
    m_uBlendProgress = 0;
    // A negative length means the usual 180 minutes, and 0 becomes 1 so that the duration is never
    // zero.
    m_uBlendDuration = minutes < 0 ? 180u : minutes == 0 ? 1u : static_cast<uint32_t>(minutes);
}

// The result is a column of g_TimeOfDayPaletteNames. The numbers do not follow the calendar:
// October is 3, November 2, December 6, January 5 and February 4.
int32_t GetPaletteSetForMonth(int32_t month)
{
    switch (month) {
    case 1: return 5;
    case 2: return 4;
    case 3: case 4: case 5: return 0;
    case 6: case 7: case 8: case 9: return 1;
    case 10: return 3;
    case 11: return 2;
    case 12: return 6;
    default: return 0;
    }
}

// Rows are palette numbers, columns are sets. Some sets share a file, as sets 2 to 4 do in row 0,
// so a change between them leaves those colours alone.
const char* const g_TimeOfDayPaletteNames[6][7] = {
    {"p00s0w0t00.tga", "p00s1w0t00.tga", "p00s2w0t00.tga", "p00s2w0t00.tga", "p00s2w0t00.tga", "p00s3w0t00.tga", "p00s3w0t00.tga"},
    {"p01s0w0t00.tga", "p01s1w0t00.tga", "p01s2w0t00.tga", "p01s2w0t00.tga", "p01s2w0t00.tga", "p01s3w0t00.tga", "p01s3w0t00.tga"},
    {"p02s0w0t00.tga", "p02s1w0t00.tga", "p02s2w0t01.tga", "p02s2w0t00.tga", "p02s3w0t00.tga", "p02s3w0t01.tga", "p02s3w0t02.tga"},
    {"p03s0w0t00.tga", "p03s1w0t00.tga", "p03s2w0t01.tga", "p03s2w0t00.tga", "p03s3w0t00.tga", "p03s3w0t01.tga", "p03s3w0t02.tga"},
    {"p04s0w0t00.tga", "p04s1w0t00.tga", "p04s2w0t01.tga", "p04s2w0t00.tga", "p04s3w0t00.tga", "p04s3w0t01.tga", "p04s3w0t02.tga"},
    {"p05s0w0t00.tga", "p05s1w0t00.tga", "p05s2w0t00.tga", "p05s2w0t00.tga", "p05s2w0t00.tga", "p05s3w0t00.tga", "p05s3w0t00.tga"},
};

int32_t PaletteNumberOfFile(const char* path)
{
    if (!path)
        return -1;
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            base = p + 1;
    size_t len = std::strlen(base);
    const char* dot = std::strrchr(base, '.');
    if (dot)
        len = static_cast<size_t>(dot - base);
    // The base name must have ten characters, the last three being "p" and two digits:
    // "abcdefgp03.tga" gives 3. The length test comes first because it makes the reads at 7 to 9
    // valid.
    if (len != 10 || (base[7] != 'p' && base[7] != 'P'))
        return -1;
    if (base[8] < '0' || base[8] > '9' || base[9] < '0' || base[9] > '9')
        return -1;
    return (base[8] - '0') * 10 + (base[9] - '0');
}

CTimeOfDayPalette::CTimeOfDayPalette(IDirect3DDevice9* device, D3DFORMAT alphaFormat) : m_pDevice(device)
{
    m_iTextureMode = alphaFormat == D3DFMT_A1R5G5B5 ? 1 : alphaFormat == D3DFMT_A4R4G4B4 ? 2 : 0;
    for (int k = 0; k < 6; ++k) {
        m_pTransition[k] = new (std::nothrow) uint32_t[TOD_PALETTE_STEPS * 256]();
        if (!m_pTransition[k]) {
            // All six tables or none: the early return skips m_bInitialised, which TakesFile and
            // BuildTransition check before any work.
            FreeTransitionTables();
            return;
        }
    }
    m_bInitialised = true;
}

CTimeOfDayPalette::~CTimeOfDayPalette()
{
    // m_AllRecords owns the records and their textures. The group and number lists hold the same
    // pointers, so they are just cleared.
    for (TimeOfDayTexture* r : m_AllRecords) {
        if (r->pTexture)
            r->pTexture->Release();
        delete r;
    }
    m_AllRecords.clear();
    for (auto& l : m_GroupLists)
        l.clear();
    for (auto& l : m_NumberLists)
        l.clear();
    FreeTransitionTables();
}

void CTimeOfDayPalette::FreeTransitionTables()
{
    for (auto& t : m_pTransition) {
        delete[] t;
        t = nullptr;
    }
}

D3DFORMAT CTimeOfDayPalette::ModeFormat() const
{
    return m_iTextureMode == 1 ? D3DFMT_A1R5G5B5 : m_iTextureMode == 2 ? D3DFMT_A4R4G4B4 : D3DFMT_A8R8G8B8;
}

uint32_t CTimeOfDayPalette::ConvertEntry(uint32_t c) const
{
    // For 0x80FF8040 mode 1 gives 0xFE08 and mode 2 gives 0x8F84. With a single alpha bit, any
    // alpha other than 0 becomes opaque.
    const uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    switch (m_iTextureMode) {
    case 1: return ((a != 0) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    case 2: return ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
    default: return c;
    }
}

// out must have room for 256 entries and is written only after the whole palette has been read.
// Pass convert as false when the colours are still to be interpolated, since that needs 8-bit
// channels.
BOOL CTimeOfDayPalette::LoadPalette(int32_t number, int32_t set, uint32_t* out, bool convert) const
{
    if (number < 0 || number > 5 || set < 0 || set > 6 || !out)
        return FALSE;
    std::string path = std::string(TIME_OF_DAY_PALETTE_FOLDER) + "\\" + g_TimeOfDayPaletteNames[number][set];
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(path.c_str(), bytes, 1u << 20) != ReadFileResult::Ok)
        return FALSE;
    std::array<uint32_t, 256> pal;
    if (!ReadTgaColourMap(bytes.data(), bytes.size(), pal))
        return FALSE;
    for (int i = 0; i < 256; ++i)
        out[i] = convert ? ConvertEntry(pal[i]) : pal[i];
    return TRUE;
}

// The palette must already be in the texture's format, as ConvertEntry leaves it, and have 256
// entries because an index can be any byte. If the lock fails, the texture keeps its present
// colours.
void CTimeOfDayPalette::RecolourTexture(TimeOfDayTexture& rec, const uint32_t* palette)
{
    if (!rec.pTexture || !palette)
        return;
    D3DLOCKED_RECT lr{};
    if (FAILED(rec.pTexture->LockRect(0, &lr, nullptr, 0)))
        return;
    const UINT w = rec.info.Width, h = rec.info.Height;
    for (UINT y = 0; y < h; ++y) {
        // Rows in the texture lie Pitch bytes apart, which may be more than their texels take; the
        // index image has exactly w bytes per row.
        uint8_t* row = static_cast<uint8_t*>(lr.pBits) + static_cast<ptrdiff_t>(y) * lr.Pitch;
        const uint8_t* idx = rec.indexImage.data() + static_cast<size_t>(y) * w;
        if (m_iTextureMode == 0) {
            for (UINT x = 0; x < w; ++x)
                std::memcpy(row + x * 4, &palette[idx[x]], 4);
        } else {
            for (UINT x = 0; x < w; ++x) {
                uint16_t v = static_cast<uint16_t>(palette[idx[x]]);
                std::memcpy(row + x * 2, &v, 2);
            }
        }
    }
    rec.pTexture->UnlockRect(0);
}

bool CTimeOfDayPalette::TakesFile(const char* file) const
{
    if (!m_bInitialised || !m_pDevice || !file)
        return false;
    const int32_t number = PaletteNumberOfFile(file);
    const char* dot = std::strrchr(file, '.');
    // Palettes 2 to 4 are the ones RecolourAll and AdvanceTransition walk; a texture with another
    // number would never be recoloured.
    return number >= 2 && number <= 4 && dot && strcasecmp(dot, ".tga") == 0;
}

bool CTimeOfDayPalette::TextureLayoutOfFile(const char* file, D3D9TextureLayout* layout) const
{
    if (!layout || !TakesFile(file))
        return false;
    // The header alone, from the file's first bytes, found and refused as
    // RegisterTexture's whole read finds and refuses the file.
    CpuImageInfo header;
    ReadFileResult read = ReadFileResult::Ok;
    if (!ReadImageInfoOfFile(file, kLargestPicture, header, read) || header.fileFormat != IMAGE_FILE_TGA ||
        !header.indexed)
        return false;
    // As RegisterTexture makes it: the picture's size, one level.
    *layout = {header.width, header.height, 1, ModeFormat()};
    return true;
}

IDirect3DTexture9* CTimeOfDayPalette::RegisterTexture(const char* file, int32_t group, D3DXIMAGE_INFO* info)
{
    if (group < 0 || group > 4 || !TakesFile(file))
        return nullptr;
    const int32_t number = PaletteNumberOfFile(file);
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(file, bytes, kLargestPicture) != ReadFileResult::Ok)
        return nullptr;
    // The picture must be colour-mapped with one byte per texel; the decoder
    // checks the header, the map and every index against the file.
    CpuImage img;
    if (!DecodeTga(bytes.data(), bytes.size(), img) || !img.indexed)
        return nullptr;
    IDirect3DTexture9* tex = nullptr;
    if (FAILED(m_pDevice->CreateTexture(img.width, img.height, 1, 0, ModeFormat(), D3DPOOL_MANAGED, &tex, nullptr)) || !tex)
        return nullptr;
    auto* rec = new (std::nothrow) TimeOfDayTexture;
    if (!rec) {
        // No record owns the texture yet, so it has to be released here.
        tex->Release();
        return nullptr;
    }
    rec->pTexture = tex;
    rec->indexImage = std::move(img.indices);
    rec->info = {img.width, img.height, 0, 0, ModeFormat(), D3DRTYPE_TEXTURE, D3DXIFF_TGA};
    rec->iGroup = group;
    rec->iPaletteNumber = number;
    uint32_t pal[256];
    for (int i = 0; i < 256; ++i)
        pal[i] = ConvertEntry(img.palette[i]);
    // The texture starts with the picture's own colour map and keeps it until a palette change
    // reaches it.
    RecolourTexture(*rec, pal);
    // Reading, decoding and colouring are finished before the lock is taken, so other registering
    // threads wait for the list insertions alone.
    std::lock_guard<std::mutex> g(m_RegisterLock);
    m_AllRecords.push_back(rec);
    m_GroupLists[group].push_back(rec);
    m_NumberLists[number].push_back(rec);
    if (info)
        *info = rec->info;
    // No reference is added for the caller: the one from CreateTexture stays with the record, and
    // the destructor releases it.
    return tex;
}

void CTimeOfDayPalette::RecolourAll(int32_t set)
{
    uint32_t pal[256];
    for (int32_t k = 2; k <= 4; ++k) {
        // A palette that does not load leaves the textures of its number as they are; the other
        // numbers still change.
        if (!LoadPalette(k, set, pal, true))
            continue;
        for (TimeOfDayTexture* r : m_NumberLists[k])
            RecolourTexture(*r, pal);
    }
}

BOOL CTimeOfDayPalette::BuildTransition(int32_t from, int32_t to)
{
    if (!m_bInitialised)
        return FALSE;
    uint32_t a[256], b[256];
    for (int32_t k = 0; k < 6; ++k) {
        // All six palettes of both sets must load, or the transition is refused.
        if (!LoadPalette(k, from, a, false) || !LoadPalette(k, to, b, false))
            return FALSE;
        for (int32_t j = 0; j < TOD_PALETTE_STEPS; ++j) {
            // The factor is 1/11, so row 0 holds the from colours and row 11 reaches the target.
            const float g = static_cast<float>(j) * 0.09090909f;
            uint32_t* row = m_pTransition[k] + j * 256;
            // Interpolation comes before the conversion, because packed 16-bit entries cannot be
            // blended byte by byte.
            for (int i = 0; i < 256; ++i)
                row[i] = ConvertEntry(LerpColour(a[i], b[i], g));
        }
    }
    return TRUE;
}

BOOL CTimeOfDayPalette::AdvanceTransition(int32_t steps)
{
    // Several steps due at once go straight to the last of them, and the clamp stops at the final
    // row. Reaching that row is what the return value reports.
    m_iStep = Clamp(m_iStep + steps, 0, TOD_PALETTE_STEPS - 1);
    for (int32_t k = 2; k <= 4; ++k)
        for (TimeOfDayTexture* r : m_NumberLists[k])
            RecolourTexture(*r, m_pTransition[k] + m_iStep * 256);
    return m_iStep == TOD_PALETTE_STEPS - 1;
}

void CTimeOfDayPalette::Update(uint32_t ms, int32_t weatherNow, int32_t timeOfDayOption, CTimeOfDayColour* colour)
{
    if (ms == 0 || timeOfDayOption == 0)
        return;
    if (weatherNow != m_iLastWeather) {
        // Mode 0 is left alone, so an override is not broken by a weather change. The new weather
        // is still noted, and the change is not replayed later.
        if (colour && colour->m_iMode != 0)
            colour->StartBlend(180);
        m_iLastWeather = weatherNow;
    }
    if (m_iState == 1 && m_iTargetSet != m_iCurrentSet) {
        // State 1 comes from Enable and asks for the target palette at once, without a transition.
        RecolourAll(m_iTargetSet);
        m_iCurrentSet = m_iTargetSet;
        m_iState = 2;
        m_iStep = 0;
    } else if (m_iTargetSet != m_iCurrentSet &&
               !(m_iFailedFrom == m_iCurrentSet && m_iFailedTo == m_iTargetSet)) {
        // A transition whose palettes do not load is not tried again every
        // frame; it is tried again once the current or target set changes.
        if (BuildTransition(m_iCurrentSet, m_iTargetSet)) {
            m_iState = 3;
            m_iStep = 0;
            // The current set changes when the transition starts, not when it ends; otherwise the
            // next call would build the tables again. The steps need no set number, as the tables
            // hold their colours.
            m_iCurrentSet = m_iTargetSet;
            // -2 matches no set, so the record of a failed pair is emptied.
            m_iFailedFrom = m_iFailedTo = -2;
        } else {
            m_iFailedFrom = m_iCurrentSet;
            m_iFailedTo = m_iTargetSet;
        }
    }
    m_uMsAccumulator += ms;
    if (m_uMsAccumulator < TOD_STEP_MS)
        return;
    const int32_t steps = static_cast<int32_t>(m_uMsAccumulator / TOD_STEP_MS);
    m_uMsAccumulator = 0;
    // Steps count only in state 3. State 2 means the textures have arrived at the current set.
    if (m_iState == 3 && AdvanceTransition(steps))
        m_iState = 2;
}

void CTimeOfDayPalette::Enable(BOOL on)
{
    if (!on)
        m_iState = 0;
    else if (m_iState == 0)
        m_iState = m_iTargetSet == m_iCurrentSet ? 2 : 1;
}

void CTimeOfDayPalette::ChoosePaletteTarget(int32_t month, int32_t day, int32_t flag, int32_t temperature,
                                            int32_t weather)
{
    // The first call starts from the month's usual set. Later calls change the target only when a
    // condition below is met, so a temperature moving around its limit does not switch the palette
    // back and forth.
    if (m_iTargetSet == -1)
        m_iTargetSet = GetPaletteSetForMonth(month);
    switch (month) {
    case 3: case 4: case 5: m_iTargetSet = 0; break;
    case 6: case 7: case 8: m_iTargetSet = 1; break;
    case 9:
        // September needs both a late day and a low temperature, while October needs one of the
        // two. On 5 October set 1 stays at 18 and becomes 3 at 15, then remains 3 if it gets
        // warmer.
        if (m_iTargetSet != 3 && day >= 20 && temperature <= 15)
            m_iTargetSet = 3;
        break;
    case 10:
        if (m_iTargetSet != 3 && (day > 10 || temperature <= 15))
            m_iTargetSet = 3;
        break;
    case 11:
        if (m_iTargetSet != 2 && (day > 15 || temperature <= 8))
            m_iTargetSet = 2;
        break;
    case 12:
        // This test precedes the others so that it applies even when the target is already 6,
        // which the branch below would keep.
        if (day == 1 && flag == 0) {
            m_iTargetSet = 4;
        } else if (m_iTargetSet != 6) {
            // December moves towards 6, with 5 as a possible stage between: from set 2, day 16
            // gives 5 and day 20 gives 6.
            if (day >= 20)
                m_iTargetSet = 6;
            else if (m_iTargetSet != 5 && (day >= 15 || weather == 3))
                m_iTargetSet = 5;
        }
        break;
    case 1:
        // January ends at 4, which February then holds. Day 15 or a temperature of 12 leads to 5
        // first, and from day 20 the target is 4.
        if (m_iTargetSet != 4) {
            if (day >= 20)
                m_iTargetSet = 4;
            else if (m_iTargetSet != 5 && (day >= 15 || temperature >= 12))
                m_iTargetSet = 5;
        }
        break;
    case 2: m_iTargetSet = 4; break;
    default: break;
    }
}
