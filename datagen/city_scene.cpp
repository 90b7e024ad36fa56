/*
 * Sets up a city of its own by pointing the program's globals at private cell, piece type,
 * station, colour and environment tables. Create installs these and flattens the ground, BuildTown
 * or BuildCity then fills the map, and Release takes the tables out again. Most pieces go through
 * Place, which refuses a footprint that is not free; the builders lean on this by trying many
 * spots and passing over refusals, so pieces placed earlier win.
 */
#include "datagen/city_scene.h"

#include <algorithm>
#include <new>

#include "core/game_clock.h"
#include "core/engine.h"
#include "core/options.h"
#include "graphics/time_of_day.h"
#include "mapview/map_view.h"
#include "mapview/sky_weather.h"
#include "world/cell_map.h"
#include "world/env_layer.h"
#include "world/land.h"
#include "world/piece_textures.h"
#include "world/piece_type_table.h"
#include "world/station_table.h"
#include "world/tile_sprite.h"

namespace {

// The flattened ground around the centre (map cells, inclusive).
constexpr int kFlatX0 = CTestCityScene::kCentreX - 34, kFlatX1 = CTestCityScene::kCentreX + 12;
constexpr int kFlatY0 = CTestCityScene::kCentreY - 24, kFlatY1 = CTestCityScene::kCentreY + 22;
// Heights count in quarters of a level, which is why the slope limit in FlattenCity is 4.
constexpr int kFlatHeight = 4 * CTestCityScene::kLevel;

// Track and road pieces.
constexpr int kRailAlongX = 32;
constexpr int kCrossing = 52;
constexpr int kRoadStraight = 0;
constexpr int kRoadCrossroads = 3;
// Orientations of a straight road as the world's road tiles give them.
constexpr int kRoadAlongY = 0;
constexpr int kRoadAlongX = 1;

// The level nibble of a finished high-rise: past every height class.
constexpr BYTE kEnvFinished = 15;

}  // namespace

CTestCityScene::~CTestCityScene() { Release(); }

BOOL CTestCityScene::Create(int width, int height)
{
    // Without this a second Create would save the scene's own tables as the ones to put back.
    Release();
    if (!m_Map.Create(width, height))
        return FALSE;
    m_pSavedCells = g_pCellMap;
    m_pSavedTypes = g_PieceTypeTable;
    m_pSavedStations = g_StationTable;
    m_bInstalled = true;
    m_pTypes = new (std::nothrow) CPieceTypeTable();
    m_pCells = new (std::nothrow) CCellMap();
    m_pStations = new (std::nothrow) CStationTable();
    if (!m_pTypes || !m_pCells || !m_pStations || !AllocCellMap(m_pCells) || !m_pStations->Construct())
        return FALSE;
    ResetStationTable(m_pStations);
    g_StationTable = m_pStations;
    m_pSavedColour = g_pTimeOfDayColour;
    m_pColour = new (std::nothrow) CTimeOfDayColour();
    if (!m_pColour)
        return FALSE;
    m_pColour->Init(WEATHER_FINE);
    g_pTimeOfDayColour = m_pColour;
    m_pTypes->Load(&LoadPieceTexture, &ReleasePieceTexture);
    g_PieceTypeTable = m_pTypes;
    g_pCellMap = m_pCells;
    m_pSavedEnv = g_EnvLayer;
    m_pEnv = new (std::nothrow) CEnvLayer();
    if (!m_pEnv)
        return FALSE;
    ResetEnvLayer(m_pEnv);
    g_EnvLayer = m_pEnv;
    FlattenCity();
    SetHour(12);
    // A texture every town type needs: the house's.
    return GetPieceTexture(m_pTypes, 11, 0, 0, 0, 0) != nullptr;
}

void CTestCityScene::Release()
{
    if (m_pCells)
        FreeCellMap(m_pCells);
    delete m_pCells;
    m_pCells = nullptr;
    if (m_pTypes)
        m_pTypes->Release();
    delete m_pTypes;
    m_pTypes = nullptr;
    if (m_pStations)
        m_pStations->Destroy();
    delete m_pStations;
    m_pStations = nullptr;
    delete m_pColour;
    m_pColour = nullptr;
    if (m_pEnv)
        FreeEnvEntries(m_pEnv);
    delete m_pEnv;
    m_pEnv = nullptr;
    // The flag keeps a second Release, such as the destructor's after an explicit one, from
    // writing the saved pointers over whatever has been installed since.
    if (m_bInstalled) {
        g_EnvLayer = m_pSavedEnv;
        g_pTimeOfDayColour = m_pSavedColour;
        g_pCellMap = m_pSavedCells;
        g_PieceTypeTable = m_pSavedTypes;
        g_StationTable = m_pSavedStations;
        m_bInstalled = false;
    }
    m_Map.Release();
}

void CTestCityScene::FlattenCity()
{
    CLandGrid& grid = m_Map.Land()->m_Grid;
    auto inside = [](int x, int y) { return x >= kFlatX0 && x <= kFlatX1 + 1 && y >= kFlatY0 && y <= kFlatY1 + 1; };
    for (int y = kFlatY0; y <= kFlatY1 + 1; ++y)
        for (int x = kFlatX0; x <= kFlatX1 + 1; ++x)
            grid.Height(x, y) = BYTE(kFlatHeight);
    // The land around meets the flat ground in slopes of at most a level a
    // cell.
    for (int pass = 0; pass < 16; ++pass)
        for (int y = 0; y < LAND_CORNERS; ++y)
            for (int x = 0; x < LAND_CORNERS; ++x) {
                if (inside(x, y))
                    continue;
                // The corner has to stay within 4 of each neighbour: at 2, between neighbours of
                // 12 and 4, lo and hi both become 8, so it rises to 8. Changes are written in
                // place and alter the limits of the corners next to it, and the repeated passes
                // carry them outwards.
                int lo = 0, hi = 48;
                const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
                for (int i = 0; i < 4; ++i) {
                    if (nx[i] < 0 || ny[i] < 0 || nx[i] >= LAND_CORNERS || ny[i] >= LAND_CORNERS)
                        continue;
                    const int h = grid.Height(nx[i], ny[i]);
                    lo = std::max(lo, h - 4);
                    hi = std::min(hi, h + 4);
                }
                BYTE& h = grid.Height(x, y);
                // Neighbours more than 8 apart give lo above hi, as 20 and 0 give 16 and 4; the
                // inner max then lets lo win, since std::clamp needs ordered bounds.
                h = BYTE(std::clamp(int(h), lo, std::max(lo, hi)));
            }
    grid.DeriveAllCells();
    m_Map.View()->UpdateVisibleCells();
}

// The position is the anchor, the cell with the largest x and y: a piece of 2 by 3 at (10, 20)
// covers x 9 to 10 and y 18 to 20. The whole footprint is tested before the first write, so a
// refused piece leaves the map unchanged.
BOOL CTestCityScene::Place(int code, int subtype, int orientation, int x, int y, int level)
{
    if (!m_pCells || !m_pTypes || m_pTypes->FindRecord(code, subtype) == PIECE_INDEX_NONE)
        return FALSE;
    const int columns = GetPieceSizeX(m_pTypes, code, subtype, orientation);
    const int rows = GetPieceSizeY(m_pTypes, code, subtype, orientation);
    if (x - columns + 1 < 0 || y - rows + 1 < 0 || x > 255 || y > 255 || level < 0 || level >= CELLMAP_LEVELS)
        return FALSE;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (GetCellByte(m_pCells, level, x - c, y - r, 0) != CELL_EMPTY)
                return FALSE;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // The other cells carry a marker instead of the code. Bytes 4 and 5 hold the distance
            // to the anchor, which is found by adding them to the cell's own x and y.
            const bool anchor = r == 0 && c == 0;
            SetCellByte(m_pCells, level, x - c, y - r, 0, BYTE(anchor ? code : CELL_CONTINUATION));
            SetCellByte(m_pCells, level, x - c, y - r, 1, BYTE(anchor ? subtype : 1));
            SetCellByte(m_pCells, level, x - c, y - r, 2, BYTE(anchor ? orientation : 0));
            SetCellByte(m_pCells, level, x - c, y - r, 3, 0);
            SetCellByte(m_pCells, level, x - c, y - r, 4, BYTE(c));
            SetCellByte(m_pCells, level, x - c, y - r, 5, BYTE(r));
        }
    if (GetPieceFlags(m_pTypes, code, subtype) & PIECE_FLAG_LIGHTS)
        m_pTypes->InitLightRecord(x, y, code, subtype);
    // High-rises stand finished unless made a construction site.
    if (m_pEnv && (GetPieceFlags(m_pTypes, code, subtype) & PIECE_FLAG_ENV_ENTRY))
        m_pEnv->Level(x, y) = kEnvFinished;
    return TRUE;
}

// Has to follow Place, which marks a high-rise as finished with 15 and would overwrite the count.
// Only the low four bits are kept, so 16 storeys would be stored as 0.
void CTestCityScene::SetBuiltStoreys(int x, int y, int storeys)
{
    if (m_pEnv)
        m_pEnv->Level(x, y) = BYTE(storeys & 15);
}

BOOL CTestCityScene::PlaceStation(int style, int tracks, int orientation, int x, int y, int level)
{
    if (!m_pStations || tracks < 1 || tracks > STATION_MAX_TRACKS ||
        !Place(CELL_STATION, tracks - 1, orientation, x, y, level))
        return FALSE;
    for (int i = 0; i < STATION_COUNT; ++i) {
        StationRecord& r = m_pStations->m_pRecords[i];
        if (r.flags & 1)
            continue;
        r.flags = 1;
        r.style = style;
        r.tracks = tracks;
        r.x = x;
        r.y = y;
        r.layer = level;
        r.slot = i;
        r.state.platformLength = 5;
        return TRUE;
    }
    return FALSE;
}

BOOL CTestCityScene::PlacePile(int code, int subtype, int x, int y, int level, int hx, int hy)
{
    if (!m_pCells || !m_pTypes || m_pTypes->FindRecord(code, subtype) == PIECE_INDEX_NONE || x < 0 || y < 0 ||
        x > 255 || y > 255 || GetCellByte(m_pCells, level, x, y, 0) != CELL_EMPTY)
        return FALSE;
    // A yard's parts add their distances to reach the head, the other
    // complexes subtract them.
    const int sign = code == CELL_MATERIAL_YARD ? 1 : -1;
    SetCellByte(m_pCells, level, x, y, 0, BYTE(code));
    SetCellByte(m_pCells, level, x, y, 1, BYTE(subtype));
    SetCellByte(m_pCells, level, x, y, 2, 0);
    SetCellByte(m_pCells, level, x, y, 3, 0);
    // A factory pile at (cx - 15, cy - 6) with its head at (cx - 12, cy - 3) stores -3 and -3, and
    // subtracting them leads to the head. In a yard the same distances are stored as 3 and 3.
    SetCellByte(m_pCells, level, x, y, 4, EncodeSignedMagnitude(sign * (hx - x)));
    SetCellByte(m_pCells, level, x, y, 5, EncodeSignedMagnitude(sign * (hy - y)));
    return TRUE;
}

void CTestCityScene::SetHour(int hour)
{
    g_Calendar.hour = hour;
    g_iGameMinute = 30;
    g_OptionBlock[1].value = 1;
    if (m_pColour) {
        // The colour of the hour at once, in summer.
        const TimeOfDayClock clock = {hour, 30, 1, g_WeatherKind};
        m_pColour->m_iMode = 0;
        m_pColour->SetOverride(1, clock);
    }
    if (m_Map.View())
        m_Map.View()->RefreshColours(TRUE);
}

void CTestCityScene::StartWeather(int kind, int steps)
{
    g_OptionBlock[2].value = 1;
    g_OptionBlock[4].value = 1;
    g_OptionBlock[5].value = 1;
    // The history and the previous kind get the same value, so no earlier weather remains in them
    // to change over from. SetHour reads g_WeatherKind, so a call to it after this one passes on
    // the new kind.
    g_WeatherKind = kind;
    for (int& k : g_WeatherHistory.kind)
        k = kind;
    g_nWeatherHoldMs = 0;
    g_PrecipTiming.previousKind = kind;
    g_PrecipTiming.restart = 1;
    g_PrecipTiming.frameToggle = 0;
    g_iGameSpeed = 1800;
    g_nGameStepMs = 60000;
    // Each step moves the game time on by 60000 ms before the update, so 10 steps add 600000 ms; 0
    // steps set the weather without advancing it.
    for (int step = 0; step < steps; ++step) {
        g_nGameTimeMs += g_nGameStepMs;
        UpdateSkyAndSun();
    }
}

void CTestCityScene::BuildTown()
{
    const int L = kLevel, cx = kCentreX, cy = kCentreY;
    // A line of track along x with a station of two tracks on it.
    for (int x = cx - 16; x <= cx + 8; ++x)
        Place(CELL_RAIL, x == cx - 10 ? kCrossing : kRailAlongX, x == cx - 10 ? 1 : 0, x, cy, L);
    PlaceStation(1, 2, 0, cx + 2, cy + 1, L);
    // Roads: one along x south of the line, one crossing it along y.
    for (int x = cx - 16; x <= cx + 8; ++x)
        Place(CELL_ROAD, x == cx - 10 ? kRoadCrossroads : kRoadStraight, kRoadAlongX, x, cy + 4, L);
    // Row cy is kept for the crossing piece of the track and row cy + 4 for the crossroads, so
    // this road leaves both out.
    for (int y = cy - 8; y <= cy + 10; ++y)
        if (y != cy && y != cy + 4)
            Place(CELL_ROAD, kRoadStraight, kRoadAlongY, cx - 10, y, L);
    // Houses and shops along the road, a high-rise and one going up.
    const int houses[][2] = {{11, 0}, {11, 3}, {12, 0}, {14, 1}, {11, 1}, {21, 0}, {22, 0}, {13, 0}};
    // The anchor row is moved on by the piece's depth less one, so that each house begins at row
    // cy + 6: one that is two rows deep has its anchor at cy + 7. x advances only when the house
    // was placed, by its width and a gap of one cell.
    int x = cx - 15;
    for (const auto& h : houses) {
        if (Place(h[0], h[1], 0, x, cy + 6 + (GetPieceSizeY(m_pTypes, h[0], h[1], 0) - 1), L))
            x += GetPieceSizeX(m_pTypes, h[0], h[1], 0) + 1;
    }
    Place(19, 3, 0, cx - 3, cy - 3, L);
    Place(20, 0, 0, cx + 5, cy - 4, L);
    SetBuiltStoreys(cx + 5, cy - 4, 3);
    Place(18, 1, 0, cx - 6, cy - 3, L);
    // A factory with its material yard and piles.
    Place(CELL_FACTORY, 0, 0, cx - 12, cy - 3, L);
    for (int i = 0; i < 3; ++i)
        PlacePile(CELL_FACTORY, 4 + 3 * i, cx - 15 + i, cy - 6, L, cx - 12, cy - 3);
    // Trees and a park.
    Place(CELL_PARK, 0, 0, cx - 6, cy + 10, L);
    for (int i = 0; i < 6; ++i)
        Place(CELL_TREE, i, 0, cx - 16 + 2 * i, cy - 8 + (i % 2), L);
}

void CTestCityScene::BuildCity()
{
    BuildTown();
    const int L = kLevel, cx = kCentreX, cy = kCentreY;
    // A second line of track north of the first, with its own station.
    for (int x = kFlatX0; x <= kFlatX1; ++x)
        Place(CELL_RAIL, kRailAlongX, 0, x, cy - 12, L);
    PlaceStation(0, 3, 0, cx - 20, cy - 11, L);
    // A road grid every 8 cells.
    for (int y = kFlatY0; y <= kFlatY1; ++y)
        for (int x = kFlatX0; x <= kFlatX1; ++x) {
            const bool alongX = (y - kFlatY0) % 8 == 0, alongY = (x - kFlatX0) % 8 == 0;
            if (!alongX && !alongY)
                continue;
            if (GetCellByte(m_pCells, L, x, y, 0) == CELL_RAIL)
                continue;
            Place(CELL_ROAD, alongX && alongY ? kRoadCrossroads : kRoadStraight, alongX ? kRoadAlongX : kRoadAlongY,
                  x, y, L);
        }
    // Fill the blocks: high-rises near the centre, offices and flats around
    // them, houses further out, fields at the edge.
    struct Kind {
        int code, subtype;
    };
    const Kind core[] = {{20, 3}, {19, 0}, {20, 6}, {19, 6}, {20, 9}, {19, 9}, {19, 4}, {20, 1}};
    const Kind middle[] = {{18, 0}, {18, 2}, {17, 1}, {17, 3}, {13, 1}, {15, 0}, {23, 0}, {17, 5}, {41, 1}};
    const Kind outer[] = {{11, 0}, {11, 3}, {11, 1}, {12, 1}, {14, 0}, {21, 0}, {11, 2}, {33, 0}, {1, 2}};
    // Counts placed pieces only, so a refused kind is tried again at the next cell of the same
    // zone instead of dropping out of the mix.
    int n = 0;
    for (int y = kFlatY0 + 1; y <= kFlatY1; ++y)
        for (int x = kFlatX0 + 1; x <= kFlatX1; ++x) {
            // The larger of the two axis distances makes the zones square. Cell (cx + 4, cy) is 12
            // and 4 away from (cx - 8, cy - 4), so d = 12 picks middle; core ends at 7 and outer
            // begins at 15.
            const int d = std::max(std::abs(x - (cx - 8)), std::abs(y - (cy - 4)));
            const Kind& k = d < 8 ? core[n % 8] : d < 15 ? middle[n % 9] : outer[n % 9];
            // The size less one, added to the anchor, puts the footprint's first cell on (x, y): a
            // piece three cells wide covers x to x + 2.
            const int sx = GetPieceSizeX(m_pTypes, k.code, k.subtype, 0);
            const int sy = GetPieceSizeY(m_pTypes, k.code, k.subtype, 0);
            // Anchors sit at the far corner: the footprint reaches back.
            if (Place(k.code, k.subtype, 0, x + sx - 1, y + sy - 1, L))
                ++n;
        }
    // A port on the coast west of the city with piles beside it.
    for (int y = kFlatY0 + 4; y <= kFlatY1 - 4; y += 10)
        if (Place(CELL_PORT, 0, 1, kFlatX0 - 1, y, L))
            for (int i = 0; i < 3; ++i)
                PlacePile(CELL_PORT, 3 + 4 * i, kFlatX0 - 2 - i, y + 2, L, kFlatX0 - 1, y);
}
