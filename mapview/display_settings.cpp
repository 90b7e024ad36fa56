/*
 * Reads tuning values from profile files and puts them into the overview colours, the land's
 * shading and the map view. Small readers turn an entry's text into a number, flag or colour and
 * fall back to the value passed in, so each setting defaults to what is in force. Colours are
 * applied from a table first, then the view's effects if a map view exists. Settings that go
 * through a setter are mostly guarded by a test that one of their entries is present. The overview
 * map is redrawn once, after both files.
 */
#include "mapview/display_settings.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/engine.h"
#include "core/profile.h"
#include "mapview/map_view.h"
#include "world/land.h"
#include "world/overview_map.h"

namespace {

// The colour keys in the order they are read; the four station colours
// recompute their blends.
struct ColourKey {
    const char* section;
    // Pointer to the member to change; when null, structureClass picks an element of the structure
    // array instead.
    uint32_t OverviewColours::*colour;  // null: a structure class
    int structureClass;
    bool stationBlend;
};

constexpr ColourKey kColourKeys[] = {
    {"s_colRail", &OverviewColours::rail, 0, false},
    {"s_colCountryStation", &OverviewColours::countryStation, 0, true},
    {"s_colCityStation", &OverviewColours::cityStation, 0, true},
    {"s_colSubwayStation", &OverviewColours::undergroundStation, 0, true},
    {"s_colDepot", &OverviewColours::yardStation, 0, true},
    {"s_colRailShadow", &OverviewColours::railShadow, 0, false},
    {"s_colBlue", &OverviewColours::water1, 0, false},
    {"s_colDarkBlue", &OverviewColours::water0, 0, false},
    {"s_colLightBlue", &OverviewColours::coast, 0, false},
    {"s_colLandPlain", &OverviewColours::landPlain, 0, false},
    {"s_colLandLoLevel", &OverviewColours::landLow, 0, false},
    {"s_colLandHiLevel", &OverviewColours::landHigh, 0, false},
    {"s_colTrainMark", &OverviewColours::trainMark, 0, false},
    {"s_colTrainErrorMark", &OverviewColours::trainErrorMark, 0, false},
    {"s_colTrainShadow", &OverviewColours::trainShadow, 0, false},
    {"s_colShipMark", &OverviewColours::shipMark, 0, false},
    {"s_colShipShadow", &OverviewColours::shipShadow, 0, false},
    {"STRUCT_PUBLIC_FACILITIES", nullptr, 1, false},
    {"STRUCT_ROAD", nullptr, 2, false},
    {"STRUCT_PARK_GREEN", nullptr, 3, false},
    {"STRUCT_BUILDING", nullptr, 4, false},
};

// The entry's text, or nothing when the entry is missing (or empty).
bool ReadText(const CProfile& profile, const char* section, const char* entry, std::string* out)
{
    // The empty default makes a missing entry and an empty one look the same to the callers.
    const CString value = profile.GetString(section, entry, "");
    *out = static_cast<LPCSTR>(value);
    return !out->empty();
}

// A whole decimal integer within [low, high]; otherwise the current value.
int ReadInt(const CProfile& profile, const char* section, const char* entry, int current, int low, int high)
{
    std::string text;
    if (!ReadText(profile, section, entry, &text))
        return current;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The whole text must be used up, so "12x" is refused; errno catches numbers too large for a
    // long. Out-of-range values are refused here, not clamped.
    if (errno != 0 || end == text.c_str() || *end != '\0' || v < low || v > high)
        return current;
    return static_cast<int>(v);
}

// A finite decimal number; otherwise the current value.
float ReadFloat(const CProfile& profile, const char* section, const char* entry, float current)
{
    std::string text;
    if (!ReadText(profile, section, entry, &text))
        return current;
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    // The isfinite test refuses "inf" and "nan", which strtof accepts, and numbers that overflow
    // to infinity.
    if (end == text.c_str() || *end != '\0' || !std::isfinite(v))
        return current;
    return v;
}

// "TRUE" 1, "FALSE" 0, anything else the current value.
int ReadFlag(const CProfile& profile, const char* section, int current)
{
    std::string text;
    if (!ReadText(profile, section, "Value", &text))
        return current;
    // The comparison is exact: "true" or "TRUE " with a trailing blank keeps the current value.
    if (text == "TRUE")
        return 1;
    if (text == "FALSE")
        return 0;
    return current;
}

// Tells whether a setter needs calling at all. An entry counts as soon as it has text, even
// malformed text; the setter then receives the current value for it.
bool HasAny(const CProfile& profile, const char* section, std::initializer_list<const char*> entries)
{
    std::string text;
    for (const char* entry : entries)
        if (ReadText(profile, section, entry, &text))
            return true;
    return false;
}

uint32_t ReadColour(const CProfile& profile, const char* section, uint32_t colour)
{
    const CString rgb = profile.GetString(section, "RGB", "nil");
    const std::string text = static_cast<LPCSTR>(rgb);
    if (text != "nil") {
        const bool hex = !text.empty() && text.size() <= 8 &&
                         text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
        // Two of up to eight digits may be an alpha byte, which is masked off and replaced by
        // 0xFF.
        if (hex)
            colour = 0xFF000000u | (static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16)) & 0xFFFFFFu);
    }
    // The single channels are read after "RGB" and win over it: RGB=336699 with G=0 gives red
    // 0x33, green 0, blue 0x99.
    const int r = ReadInt(profile, section, "R", (colour >> 16) & 0xFF, 0, 255);
    const int g = ReadInt(profile, section, "G", (colour >> 8) & 0xFF, 0, 255);
    const int b = ReadInt(profile, section, "B", colour & 0xFF, 0, 255);
    return OverviewRgb(r, g, b);
}

void ApplyColours(const CProfile& profile)
{
    OverviewColours& colours = g_OverviewColours;
    for (const ColourKey& key : kColourKeys) {
        uint32_t& colour = key.colour ? colours.*key.colour : colours.structure[key.structureClass];
        colour = ReadColour(profile, key.section, colour);
        // Called after each station colour is stored, so the last call in the loop works with all
        // four new colours.
        if (key.stationBlend && g_Land)
            g_Land->ComputeStationBlends();
    }
}

// A light channel as the map view stores it (a byte of 0..1 x 255), given
// back as the number that stores the same byte again.
float LightChannel(BYTE stored) { return (stored + 0.5f) / 255.0f; }

void ApplyMapViewEffects(const CProfile& profile, CMapView* view)
{
    // The reader accepts the full int range and the clamp follows, so 150 becomes 100 here instead
    // of being dropped as out of range.
    view->m_iWaterAlpha =
        std::clamp(ReadInt(profile, "m_iWaterAlpha", "Value", view->m_iWaterAlpha, INT32_MIN, INT32_MAX), 0, 100);
    view->m_iCoastlineAlpha = std::clamp(
        ReadInt(profile, "m_iCoastlineAlpha", "Value", view->m_iCoastlineAlpha, INT32_MIN, INT32_MAX), 0, 100);
    if (HasAny(profile, "m_iDepthEffect", {"Value"}))
        view->SetDepthEffect(ReadInt(profile, "m_iDepthEffect", "Value", view->m_iDepthEffect, INT32_MIN, INT32_MAX));
    if (HasAny(profile, "m_iAddBuleEffect", {"Value"}))
        view->SetAddBlueEffect(
            ReadInt(profile, "m_iAddBuleEffect", "Value", view->m_iAddBuleEffect, INT32_MIN, INT32_MAX));
    view->m_bWaterMeshLine = ReadFlag(profile, "m_bWaterMeshLine", view->m_bWaterMeshLine);
    // Runs whether or not a key was found; the alphas and the mesh line flag above are plain field
    // writes with no setter of their own.
    view->RefreshColours(TRUE);
    if (HasAny(profile, "SetMultiTextureParam", {"iTopAlpha", "iEndAlpha", "iHeight"})) {
        int height = 0, top = 0, end = 0;
        // The current three values are fetched first, so a profile that names one of them leaves
        // the other two as they were. Mind the order: height comes first in both calls.
        view->GetMultiTextureParam(&height, &top, &end);
        top = ReadInt(profile, "SetMultiTextureParam", "iTopAlpha", top, INT32_MIN, INT32_MAX);
        end = ReadInt(profile, "SetMultiTextureParam", "iEndAlpha", end, INT32_MIN, INT32_MAX);
        height = ReadInt(profile, "SetMultiTextureParam", "iHeight", height, INT32_MIN, INT32_MAX);
        view->SetMultiTextureParam(height, top, end);
    }
    view->m_bExtendedHiClip = ReadFlag(profile, "m_bExtendedHiClip", view->m_bExtendedHiClip);
    // Follows the clip flag, which is written directly to the field, and runs even when the flag
    // is unchanged.
    view->UpdateVisibleCells();
    if (HasAny(profile, "SetHeightShadingEffect", {"iTop", "iEnd"}))
        view->SetHeightShading(
            ReadInt(profile, "SetHeightShadingEffect", "iTop", view->GetHeightShadingTop(), INT32_MIN, INT32_MAX),
            ReadInt(profile, "SetHeightShadingEffect", "iEnd", view->GetHeightShadingEnd(), INT32_MIN, INT32_MAX));
    if (g_Land && HasAny(profile, "LIGHT", {"X", "Y", "Z"})) {
        const float* light = g_Land->m_Shading.light;
        // The current light is the default for each missing axis. The three numbers are passed by
        // value, so they are settled before the tables are rebuilt.
        BuildTerrainShadeTables(g_Land->m_Shading, ReadFloat(profile, "LIGHT", "X", light[0]),
                                ReadFloat(profile, "LIGHT", "Y", light[1]), ReadFloat(profile, "LIGHT", "Z", light[2]));
    }
    // The view keeps light as bytes, so a missing axis has to survive the way to float and back: a
    // stored 128 becomes 128.5 / 255, and times 255 that is cut to 128 again. Without the added
    // half, rounding could lower it by one on each read.
    if (HasAny(profile, "AMBIENT", {"X", "Y", "Z"}))
        view->SetAmbientLight(ReadFloat(profile, "AMBIENT", "X", LightChannel(view->m_abyAmbient[0])),
                              ReadFloat(profile, "AMBIENT", "Y", LightChannel(view->m_abyAmbient[1])),
                              ReadFloat(profile, "AMBIENT", "Z", LightChannel(view->m_abyAmbient[2])));
    if (HasAny(profile, "DIFFUSE", {"X", "Y", "Z"}))
        view->SetDiffuseLight(ReadFloat(profile, "DIFFUSE", "X", LightChannel(view->m_abyDiffuse[0])),
                              ReadFloat(profile, "DIFFUSE", "Y", LightChannel(view->m_abyDiffuse[1])),
                              ReadFloat(profile, "DIFFUSE", "Z", LightChannel(view->m_abyDiffuse[2])));
    // Channels outside 0..255 keep the current wall colour, unlike the water alphas above, which
    // are clamped.
    if (HasAny(profile, "SetWallColor", {"m_iWallColorR", "m_iWallColorG", "m_iWallColorB"}))
        view->SetWallColour(ReadInt(profile, "SetWallColor", "m_iWallColorR", view->m_iWallRed, 0, 255),
                            ReadInt(profile, "SetWallColor", "m_iWallColorG", view->m_iWallGreen, 0, 255),
                            ReadInt(profile, "SetWallColor", "m_iWallColorB", view->m_iWallBlue, 0, 255));
}

}  // namespace

void ApplyDisplaySettings(const CProfile& profile)
{
    ApplyColours(profile);
    // The overview colours do not need a map view, but everything in the effects step does, the
    // land's light included.
    if (g_MapView)
        ApplyMapViewEffects(profile, g_MapView);
}

void ReadDisplaySettings()
{
    // Each name gets a fresh profile object. Since defaults are the values in force, a key in both
    // files ends with the second file's value, and one found in the first alone is kept.
    for (const char* name : {"TESSARON", "DEBUGTESSARON"}) {
        CProfile profile;
        profile.SetIniFile(name);
        ApplyDisplaySettings(profile);
    }
    // Done after the loop so that the land is redrawn once with the final colours, not once per
    // file.
    if (g_Land)
        UpdateLandRegion(0, 0, LAND_CELLS, g_Land, LAND_CELLS, OVERVIEW_GROUND | OVERVIEW_STRUCTURES | OVERVIEW_RAILWAYS);
}
