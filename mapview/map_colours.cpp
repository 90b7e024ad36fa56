// Map view colours tinted toward the light of the hour, and the effect
// tables of the terrain shading.
#include <algorithm>

#include "graphics/time_of_day.h"
#include "mapview/map_view.h"
#include "platform/system/kernel.h"

namespace {

int ClampByte(int v) { return std::clamp(v, 0, 255); }

// Each channel is clamped before it is shifted, so an overshoot such as 260 becomes 255 instead of
// spilling into the channel above it.
D3DCOLOR Argb(int a, int r, int g, int b)
{
    return (D3DCOLOR(ClampByte(a)) << 24) | (D3DCOLOR(ClampByte(r)) << 16) | (D3DCOLOR(ClampByte(g)) << 8) |
           D3DCOLOR(ClampByte(b));
}

int Channel(D3DCOLOR c, int shift) { return int((c >> shift) & 0xFF); }

}  // namespace

// Moves each colour channel weight/256 of the way toward the key: 200 toward 100 at weight 128
// gives 200 + ((-100 * 128) >> 8) = 150. Weight 0 leaves the colour as it is. The key's own alpha
// is ignored here, and the result takes the alpha passed in.
D3DCOLOR TintTowardColour(D3DCOLOR key, int weight, int red, int green, int blue, int alpha)
{
    const auto tint = [weight](int c, int k) { return c + (((k - c) * weight) >> 8); };
    return Argb(alpha, tint(red, Channel(key, 16)), tint(green, Channel(key, 8)), tint(blue, Channel(key, 0)));
}

// Without a time-of-day colour the key is 0, whose zero alpha makes the tint weight 0, so colours
// stay untinted.
D3DCOLOR CMapView::CurrentKeyColour() { return g_pTimeOfDayColour ? g_pTimeOfDayColour->m_colRaw : 0; }

D3DCOLOR CMapView::TintTowardKey(int red, int green, int blue, int alpha) const
{
    // The key's top byte serves as the tint strength, not as opacity.
    return TintTowardColour(m_colKey, Channel(m_colKey, 24), red, green, blue, alpha);
}

D3DCOLOR CMapView::TintTowardKeyHalf(int red, int green, int blue, int alpha) const
{
    return TintTowardColour(m_colKey, Channel(m_colKey, 24) / 2, red, green, blue, alpha);
}

// Reads from the untinted source on each refresh, so tints don't pile up from one key to the next.
// Each entry keeps its source alpha.
void CMapView::TintPaletteTowardKey(D3DCOLOR* dest, const D3DCOLOR* source, int count) const
{
    for (int i = 0; i < count; ++i)
        dest[i] = TintTowardKeyHalf(Channel(source[i], 16), Channel(source[i], 8), Channel(source[i], 0),
                                    Channel(source[i], 24));
}

void CMapView::InitPalettes()
{
    for (int i = 0; i < MAPVIEW_HEIGHTS; ++i) {
        const int n = std::min(i / 4, 12);
        // The offset climbs from -72 to 0 in steps of 6, one step per four entries: i = 10 gives n
        // = 2 and t = -60, so red is 190.
        const int t = -6 * (12 - n);
        m_aPaletteASource[i] = Argb(255, 250 + t, 213 + t, 107 + t);
        const int u = (i * 72) / 48;
        m_aPaletteBSource[i] = Argb(255, 130 + u, 77 + u, 3 + u);
    }
}

void CMapView::RefreshColours(BOOL force)
{
    const D3DCOLOR key = CurrentKeyColour();
    // With an unchanged key nothing is recomputed, so a changed water alpha or line flag shows
    // only after a forced refresh.
    if (!force && key == m_colKey)
        return;
    // Must be stored before the tints below, which read the key from this member.
    m_colKey = key;
    ++m_nColourRefreshes;
    const int a = (m_iWaterAlpha * 255) / 100;
    m_colWater = TintTowardKey(255, 255, 255, a);
    m_colCoastline = Argb((m_iCoastlineAlpha * 255) / 100, 255, 255, 255);
    if (m_bWaterMeshLine)
        m_colWaterMeshLine = TintTowardKeyHalf(200, 192, 192, a);
    if (m_bGridLine)
        m_colGridLine = TintTowardKeyHalf(41, 232, 202, 255);
    TintPaletteTowardKey(m_aPaletteA, m_aPaletteASource, MAPVIEW_HEIGHTS);
    // Palette B is brought up to date only while one of the grid flags is set; otherwise it keeps
    // its earlier contents.
    if (m_bGridLine || m_bGridOnBorders)
        TintPaletteTowardKey(m_aPaletteB, m_aPaletteBSource, MAPVIEW_HEIGHTS);
}

// Expects one call per frame, since it counts its own calls. It returns 0 until the first window
// of more than a second closes, then holds each rate until the next one does: 61 calls in 1016 ms
// give 60.
int MeasureFrameRate()
{
    static DWORD s_start = 0;
    static int s_calls = 0;
    static int s_rate = 0;
    const DWORD now = timeGetTime();
    if (s_calls == 0 && s_start == 0)
        s_start = now;
    ++s_calls;
    // Unsigned subtraction keeps the elapsed time right when the millisecond timer wraps to zero.
    const DWORD elapsed = now - s_start;
    if (elapsed > 1000) {
        s_rate = static_cast<int>((int64_t(s_calls) * 1000) / int64_t(elapsed));
        s_calls = 0;
        s_start = now;
    }
    return s_rate;
}

// ---- Effect tables ----

void CMapView::SetAmbientLight(float x, float y, float z)
{
    const float v[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        m_abyAmbient[i] = BYTE(ClampByte(static_cast<int>(v[i] * 255.0f)));
        // The word copy runs in reverse order, with x at index 2 and z at index 0.
        m_awAmbient[2 - i] = m_abyAmbient[i];
    }
}

void CMapView::SetDiffuseLight(float x, float y, float z)
{
    const float v[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        m_abyDiffuse[i] = BYTE(ClampByte(static_cast<int>(v[i] * 255.0f)));
        m_awDiffuse[2 - i] = m_abyDiffuse[i];
    }
}

void CMapView::SetWallColour(int r, int g, int b)
{
    m_iWallRed = ClampByte(r);
    m_iWallGreen = ClampByte(g);
    m_iWallBlue = ClampByte(b);
}

void CMapView::SetAddBlueEffect(int level)
{
    level = std::clamp(level, 0, 4);
    m_iAddBuleEffect = level;
    // The formula equals (8 + 2 * level) * (8 - i), so every nonzero level fades out at i = 8; the
    // max stops later entries from wrapping in the byte.
    for (int i = 0; i < MAPVIEW_HEIGHTS; ++i)
        m_abyAddBlue[i] = level == 0 ? 0 : BYTE(std::max(0, 64 + 16 * level - (8 + 2 * level) * i));
}

void CMapView::SetDepthEffect(int level)
{
    level = std::clamp(level, 0, 4);
    m_iDepthEffect = level;
    // Levels differ in their start, 127 at level 0 and 63 at level 4, but all reach 255 at i = 8
    // and stay there.
    for (int i = 0; i < MAPVIEW_HEIGHTS; ++i)
        m_abyDepth[i] = BYTE(std::min(255, 127 - 16 * level + (16 + 2 * level) * i));
}

void CMapView::SetHeightShading(int top, int end)
{
    m_iHeightShadingTop = top;
    m_iHeightShadingEnd = end;
    // Slope per entry in 1/256 units: top 200 and end 100 give 640, so entry 8 holds 200, entry 28
    // holds 150 and entry 48 holds 100.
    const int step = ((top - end) * 256) / 40;
    for (int i = 0; i < 8; ++i)
        m_abyHeightShading[i] = 255;
    for (int k = 0; k <= 40; ++k)
        m_abyHeightShading[8 + k] = BYTE(ClampByte(end + ((step * (40 - k)) >> 8)));
}

// The ramp rises from the end alpha to the top alpha over the last `height`
// entries; a ramp of one step is the end alpha alone, and no height leaves
// the table empty.
void CMapView::SetMultiTextureParam(int height, int topAlpha, int endAlpha)
{
    m_iHeight = height;
    m_iTopAlpha = topAlpha;
    m_iEndAlpha = endAlpha;
    std::fill(std::begin(m_abyMultiTexAlpha), std::end(m_abyMultiTexAlpha), BYTE(0));
    // When height exceeds the table, the ramp's first steps are skipped so that the index below
    // never goes negative.
    for (int j = std::max(0, height - MAPVIEW_HEIGHTS); j < height; ++j) {
        const int rise = height > 1 ? (j * (topAlpha - endAlpha)) / (height - 1) : 0;
        m_abyMultiTexAlpha[MAPVIEW_HEIGHTS - height + j] = BYTE(ClampByte(endAlpha + rise));
    }
}

void CMapView::GetMultiTextureParam(int* height, int* topAlpha, int* endAlpha) const
{
    *height = m_iHeight;
    *topAlpha = m_iTopAlpha;
    *endAlpha = m_iEndAlpha;
}

D3DCOLOR CMapView::GetLevelColour(int level, BOOL flag) const
{
    // A level spans four height entries, so level 3 reads entry 12; levels outside the table take
    // its nearest end.
    const int i = std::clamp(4 * level, 0, MAPVIEW_HEIGHTS - 1);
    return flag ? m_aPaletteB[i] : m_aPaletteA[i];
}

void CMapView::FillShadeSteps()
{
    // Entry 48 gives 15 + 240 = 255, the largest value that fits the byte.
    for (int i = 0; i < MAPVIEW_HEIGHTS; ++i)
        m_abyShadeStep[i] = BYTE(15 + 5 * i);
}
