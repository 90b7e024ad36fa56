/*
 * Builds the overview map's pixels from the land grid, the cell map and the station list.
 * UpdateLandRegion drives the work: for the layers its flags select it refills the cells of a
 * clipped rectangle in that layer's array on the CLand object, then WriteTexture composes the
 * three arrays into the texture. OVERVIEW_KEY marks an entry that lets the layer beneath show
 * through. The railway layer depends on order: track first, then stations over it, then shadows in
 * the cells still empty. RefreshLandRect, ClampGridRect and CallLandRectFill just choose the
 * rectangle or flags.
 */
#include "world/overview_map.h"

#include <algorithm>

#include "core/engine.h"
#include "world/cell_map.h"
#include "world/land.h"

// The initialiser is positional, so its order must follow OverviewColours, where water1 comes
// before water0.
OverviewColours g_OverviewColours = {
    OverviewRgb(255, 255, 255),  // rail
    OverviewRgb(184, 204, 255),  // underground rail
    OverviewRgb(128, 255, 255),  // country station
    OverviewRgb(128, 255, 128),  // city station
    OverviewRgb(255, 255, 128),  // underground station
    OverviewRgb(255, 128, 128),  // yard station
    OverviewRgb(15, 10, 10),     // rail shadow
    OverviewRgb(58, 108, 151),   // water, level 1
    OverviewRgb(22, 79, 121),    // water, level 0
    OverviewRgb(43, 116, 165),   // coast
    OverviewRgb(152, 160, 149),  // flat land
    OverviewRgb(213, 205, 104),  // low land
    OverviewRgb(90, 59, 23),     // high land
    OverviewRgb(255, 235, 29),   // train mark
    OverviewRgb(243, 34, 24),    // train error mark
    OverviewRgb(18, 13, 29),     // train outline
    OverviewRgb(126, 165, 228),  // ship mark
    OverviewRgb(18, 35, 79),     // ship outline
    OverviewRgb(102, 212, 159),  // ambient object mark
    OverviewRgb(13, 76, 43),     // ambient object outline
    {
        OVERVIEW_KEY,
        OverviewRgb(92, 150, 88),  // public facilities
        OverviewRgb(68, 64, 64),   // road
        OverviewRgb(47, 113, 47),  // park and green
        OverviewRgb(121, 4, 17),   // building
    },
};

OverviewStationSource g_pfnOverviewStations = nullptr;

namespace {

constexpr int kMap = LAND_CELLS;

bool IsTrackCode(int code) { return code == CELL_RAIL || code == CELL_BULLET_TRAIN || code == CELL_MAGLEV; }

// A style outside the four known ones gets the plain rail colour.
uint32_t StationColour(int style)
{
    const OverviewColours& c = g_OverviewColours;
    switch (style) {
    case STATION_STYLE_COUNTRY: return c.countryStation;
    case STATION_STYLE_CITY: return c.cityStation;
    case STATION_STYLE_UNDERGROUND: return c.undergroundStation;
    case STATION_STYLE_YARD: return c.yardStation;
    default: return c.rail;
    }
}

// Colours of the railway layer that cast a shadow onto their neighbours.
bool CastsShadow(const CLand* land, uint32_t colour)
{
    const OverviewColours& c = g_OverviewColours;
    if (colour == c.rail || colour == c.undergroundRail || colour == c.countryStation || colour == c.cityStation ||
        colour == c.undergroundStation || colour == c.yardStation)
        return true;
    // Station track cells hold blend colours kept on the land object, so these count too.
    // railShadow is not tested for, which keeps one shadow from casting the next.
    for (uint32_t blend : land->m_StationBlend)
        if (colour == blend)
            return true;
    return false;
}

void GroundCell(CLand* land, int x, int y)
{
    const OverviewColours& c = g_OverviewColours;
    const BYTE* cell = land->m_Grid.Cell(x, y);
    const int level = cell[LC_LEVEL];
    uint32_t colour;
    if (level >= 2) {
        static const int kCorner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        // The mask keeps the index within the four entries of kCorner.
        const int low = cell[LC_LOWEST] & 3;
        const int lowest = land->m_Grid.Height(x + kCorner[low][0], y + kCorner[low][1]);
        // Plain colour needs both an unsloped cell and a lowest corner whose height is a multiple
        // of 4.
        if (lowest % 4 == 0 && cell[LC_SLOPED] == 0) {
            colour = c.landPlain;
        } else {
            colour = 0xFF000000u;
            for (int shift = 0; shift <= 16; shift += 8) {
                const int lo = int((c.landLow >> shift) & 0xFF), hi = int((c.landHigh >> shift) & 0xFF);
                // Each channel runs from landLow at level 0 to landHigh at level 6. Red at level 2
                // is 213 + (90 - 213) * 2 / 6 = 172. Levels above 6 overshoot landHigh, hence the
                // clamp.
                const int v = std::clamp(lo + (hi - lo) * level / 6, 0, 255);
                colour |= uint32_t(v) << shift;
            }
        }
    } else if (CLandGrid::CellTile(cell) != LAND_NO_TILE) {
        // Level 0 or 1 with a land tile is shore; without one it is open water.
        colour = c.coast;
    } else {
        colour = level == 0 ? c.water0 : c.water1;
    }
    land->m_OverviewGround[size_t(y) * kMap + x] = colour;
}

void StructureCell(CLand* land, int x, int y)
{
    // Track on top leaves the key, since the railway layer draws it.
    const int code = FindTopCellCode(x, y);
    land->m_OverviewStructures[size_t(y) * kMap + x] =
        IsTrackCode(code) ? OVERVIEW_KEY : g_OverviewColours.structure[OverviewStructureClass(code)];
}

void RailwayCell(CLand* land, int x, int y)
{
    int layer = 0;
    const int code = FindTrackLayer(x, y, &layer);
    uint32_t colour = OVERVIEW_KEY;
    if (IsTrackCode(code))
        colour = land->m_Grid.Cell(x, y)[LC_LEVEL] > layer ? g_OverviewColours.undergroundRail : g_OverviewColours.rail;
    land->m_OverviewRailways[size_t(y) * kMap + x] = colour;
}

void PaintAllStations(CLand* land)
{
    if (!g_pfnOverviewStations)
        return;
    OverviewStation stations[OVERVIEW_MAX_STATIONS];
    // The source's count is clamped, so a bad one cannot run past the array.
    const int n = std::clamp(g_pfnOverviewStations(stations, OVERVIEW_MAX_STATIONS), 0, OVERVIEW_MAX_STATIONS);
    for (int i = 0; i < n; ++i)
        PaintStationOnOverview(stations[i], land, 0);
}

void ShadowCell(CLand* land, int x, int y)
{
    std::vector<uint32_t>& c = land->m_OverviewRailways;
    if (c[size_t(y) * kMap + x] != OVERVIEW_KEY)
        return;
    // Looking up and left makes shadows fall right and down. The offsets are never positive, so
    // checking the lower bounds is enough.
    static const int kNear[3][2] = {{-1, -1}, {0, -1}, {-1, 0}};
    for (const auto& d : kNear) {
        const int nx = x + d[0], ny = y + d[1];
        if (nx < 0 || ny < 0)
            continue;
        if (CastsShadow(land, c[size_t(ny) * kMap + nx])) {
            c[size_t(y) * kMap + x] = g_OverviewColours.railShadow;
            return;
        }
    }
}

uint32_t Composed(const CLand* land, size_t i)
{
    // Railways hide structures, and structures hide ground.
    if (land->m_OverviewRailways[i] != OVERVIEW_KEY)
        return land->m_OverviewRailways[i];
    if (land->m_OverviewStructures[i] != OVERVIEW_KEY)
        return land->m_OverviewStructures[i];
    return land->m_OverviewGround[i];
}

// Writes the composed pixels of the cells x0..x1, y0..y1 into the texture.
void WriteTexture(CLand* land, int x0, int y0, int x1, int y1)
{
    if (!land->m_pOverviewTexture)
        return;
    // RECT excludes its right and bottom edges, hence the + 1 on inclusive cells.
    RECT r{x0, y0, x1 + 1, y1 + 1};
    D3DLOCKED_RECT lr{};
    if (FAILED(land->m_pOverviewTexture->LockRect(0, &lr, &r, 0)))
        return;
    for (int y = y0; y <= y1; ++y) {
        // pBits points at the locked rectangle's corner, so rows and columns count from y0 and x0.
        // Pitch is in bytes, so it is added before the cast to DWORD.
        auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + size_t(y - y0) * lr.Pitch);
        for (int x = x0; x <= x1; ++x)
            row[x - x0] = Composed(land, size_t(y) * kMap + x);
    }
    land->m_pOverviewTexture->UnlockRect(0);
}

}  // namespace

int OverviewStructureClass(int code)
{
    static const BYTE kClass[CELL_CODE_COUNT] = {
        0, 3, 3, 3, 1, 1, 0, 0, 0, 2,                 // 0..9
        1, 4, 4, 4, 4, 4, 1, 4, 4, 4,                 // 10..19
        4, 4, 4, 4, 4, 4, 4, 4, 4, 4,                 // 20..29
        4, 4, 4, 4, 4, 4, 4, 3, 3, 4,                 // 30..39
        1, 4, 1, 1, 0,                                // 40..44
    };
    return code >= 0 && code < CELL_CODE_COUNT ? kClass[code] : 0;
}

int FindTrackLayer(int x, int y, int* layer)
{
    // Set before the early return, so the caller gets 0 on bad input too. Layer 0 alone does not
    // prove track; the returned code must be tested.
    if (layer)
        *layer = 0;
    if (!g_pCellMap || !g_pCellMap->m_pCells || x < 0 || y < 0 || x >= kMap || y >= kMap)
        return 0;
    for (int l = CELLMAP_LEVELS - 1; l >= 0; --l) {
        const int code = ResolveCellType(l, x, y, g_pCellMap);
        if (IsTrackCode(code)) {
            if (layer)
                *layer = l;
            return code;
        }
    }
    return ResolveCellType(0, x, y, g_pCellMap);
}

int FindTopCellCode(int x, int y)
{
    if (!g_pCellMap || !g_pCellMap->m_pCells || x < 0 || y < 0 || x >= kMap || y >= kMap)
        return 0;
    for (int l = CELLMAP_LEVELS - 1; l >= 0; --l) {
        const int code = ResolveCellType(l, x, y, g_pCellMap);
        if (code != 0)
            return code;
    }
    return 0;
}

// Changes the layer array alone; the texture follows at the next region update. Erasing leaves the
// key in the whole rectangle and does not bring back track entries.
void PaintStationOnOverview(const OverviewStation& s, CLand* land, int erase)
{
    if (!land)
        return;
    const uint32_t building = erase ? OVERVIEW_KEY : StationColour(s.style);
    uint32_t track = OVERVIEW_KEY;
    if (!erase)
        track = s.style >= 0 && s.style < 4 ? land->m_StationBlend[s.style] : g_OverviewColours.rail;
    // Inclusive last cells: x0 = 10 with w = 5 ends at 14. A zero size paints nothing.
    const int x1 = s.x0 + s.w - 1, y1 = s.y0 + s.h - 1;
    for (int y = s.y0; y <= y1; ++y)
        for (int x = s.x0; x <= x1; ++x) {
            if (x < 0 || y < 0 || x >= kMap || y >= kMap)
                continue;
            bool onBuildingLine = false;
            // The orientation names the edge row or column that takes the building colour; any
            // other value paints track colour throughout.
            switch (s.orientation) {
            case 0: onBuildingLine = y == y1; break;
            case 1: onBuildingLine = x == x1; break;
            case 2: onBuildingLine = y == s.y0; break;
            case 3: onBuildingLine = x == s.x0; break;
            default: break;
            }
            land->m_OverviewRailways[size_t(y) * kMap + x] = onBuildingLine ? building : track;
        }
}

// Mind the parameter order: height comes before the land and width after it.
void UpdateLandRegion(int x, int y, int height, CLand* land, int width, int flags)
{
    if (!land || width <= 0 || height <= 0)
        return;
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    // The sum is made in 64 bits, so a huge width cannot overflow. x = -3 with width 5 leaves
    // cells 0 and 1.
    const int x1 = int(std::min<int64_t>(int64_t(x) + width - 1, kMap - 1));
    const int y1 = int(std::min<int64_t>(int64_t(y) + height - 1, kMap - 1));
    if (x0 > x1 || y0 > y1)
        return;
    if (flags & OVERVIEW_GROUND)
        for (int cy = y0; cy <= y1; ++cy)
            for (int cx = x0; cx <= x1; ++cx)
                GroundCell(land, cx, cy);
    if (flags & OVERVIEW_STRUCTURES)
        for (int cy = y0; cy <= y1; ++cy)
            for (int cx = x0; cx <= x1; ++cx)
                StructureCell(land, cx, cy);
    if (flags & OVERVIEW_RAILWAYS) {
        for (int cy = y0; cy <= y1; ++cy)
            for (int cx = x0; cx <= x1; ++cx)
                RailwayCell(land, cx, cy);
        // RailwayCell has just overwritten station entries in the rectangle, so stations are
        // painted again before ShadowCell looks for casters.
        PaintAllStations(land);
        for (int cy = y0; cy <= y1; ++cy)
            for (int cx = x0; cx <= x1; ++cx)
                ShadowCell(land, cx, cy);
    }
    // Runs whatever the flags are, recomposing from the stored layers.
    WriteTexture(land, x0, y0, x1, y1);
}

void RefreshLandRect(int y, CLand* land, int x, int flags)
{
    UpdateLandRegion(x, y, 1, land, 1, flags);
}

void ClampGridRect(int x, int y, int width, int height)
{
    // Corners are clamped, not clipped: x = -10 with width 3 still refreshes column 0, where
    // UpdateLandRegion alone would do nothing.
    const int x0 = std::clamp(x, 0, kMap - 1), y0 = std::clamp(y, 0, kMap - 1);
    const int x1 = int(std::clamp<int64_t>(int64_t(x) + width - 1, 0, kMap - 1));
    const int y1 = int(std::clamp<int64_t>(int64_t(y) + height - 1, 0, kMap - 1));
    UpdateLandRegion(x0, y0, y1 - y0 + 1, g_Land, x1 - x0 + 1, OVERVIEW_RAILWAYS);
}

void CallLandRectFill(int flags, CLand* land)
{
    UpdateLandRegion(0, 0, kMap, land, kMap, flags);
}
