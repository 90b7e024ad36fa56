#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/engine.h"
#include "platform/d3d9_test_util.h"
#include "support/put_back.h"
#include "world/cell_map.h"
#include "world/land.h"
#include "world/overview_map.h"
#include "world/station_table.h"

namespace {

uint32_t Channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

uint32_t LevelColour(int level)
{
    const OverviewColours& c = g_OverviewColours;
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int lo = int(Channel(c.landLow, shift)), hi = int(Channel(c.landHigh, shift));
        out |= uint32_t(lo + (hi - lo) * level / 6) << shift;
    }
    return out;
}

void SetCorners(CLandGrid& g, int x, int y, int h0, int h1, int h2, int h3)
{
    g.Height(x, y) = BYTE(h0);
    g.Height(x + 1, y) = BYTE(h1);
    g.Height(x + 1, y + 1) = BYTE(h2);
    g.Height(x, y + 1) = BYTE(h3);
}

class OverviewMapTest : public D3D9Fixture {
protected:
    void SetUp() override
    {
        D3D9Fixture::SetUp();
        ASSERT_TRUE(AllocCellMap(&cells));
        savedCells = g_pCellMap;
        g_pCellMap = &cells;
        g_pfnOverviewStations = nullptr;
        land = std::make_unique<CLand>();
        land->ComputeStationBlends();
        land->m_Grid.SetCoastline(nullptr, 0);
        // The whole map flat at level 2 (height 8).
        std::fill(land->m_Grid.m_Heights.begin(), land->m_Grid.m_Heights.end(), BYTE(8));
    }

    void TearDown() override
    {
        land.reset();  // releases the overview texture before the device goes
        g_pCellMap = savedCells;
        g_pfnOverviewStations = nullptr;
        FreeCellMap(&cells);
        D3D9Fixture::TearDown();
    }

    void Derive() { land->m_Grid.DeriveAllCells(); }

    std::vector<DWORD> Texture()
    {
        std::vector<DWORD> px(256 * 256);
        D3DLOCKED_RECT lr{};
        EXPECT_EQ(land->m_pOverviewTexture->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (int y = 0; y < 256; ++y)
            std::memcpy(&px[size_t(y) * 256], static_cast<BYTE*>(lr.pBits) + y * lr.Pitch, 256 * 4);
        land->m_pOverviewTexture->UnlockRect(0);
        return px;
    }

    void SetCell(int layer, int x, int y, int code)
    {
        BYTE* c = cells.Cell(layer, x, y);
        c[0] = BYTE(code);
        c[1] = code == CELL_RAIL ? 32 : 0;
    }

    CCellMap cells;
    CCellMap* savedCells = nullptr;
    std::unique_ptr<CLand> land;
};

OverviewStation g_TestStations[2];
int g_TestStationCount = 0;
int ListTestStations(OverviewStation* out, int capacity)
{
    const int n = std::min(g_TestStationCount, capacity);
    for (int i = 0; i < n; ++i)
        out[i] = g_TestStations[i];
    return n;
}

}  // namespace

TEST_F(OverviewMapTest, GroundColoursOfWaterCoastAndHeights)
{
    // Corners (8, 8, 8, 0) split along the diagonal through corners 1 and 3.
    const uint32_t coastKey = uint32_t(TerrainShapeIndex(1, 8, 8, 8, 0));
    CoastlineRecord rec{};
    rec.key = coastKey;
    rec.tile = 4;
    uint8_t file[COASTLINE_RECORD_SIZE];
    EncodeCoastlineRecord(rec, file);
    land->m_Grid.SetCoastline(file, sizeof file);

    CLandGrid& g = land->m_Grid;
    SetCorners(g, 10, 10, 0, 0, 0, 0);      // water, level 0
    SetCorners(g, 20, 10, 5, 5, 5, 5);      // water, level 1
    SetCorners(g, 30, 10, 8, 8, 8, 0);      // shore with a coastline tile
    SetCorners(g, 40, 10, 8, 4, 8, 4);      // shore without a tile: water by its level
    SetCorners(g, 50, 10, 8, 8, 9, 8);      // level 2 but sloped
    SetCorners(g, 60, 10, 12, 13, 12, 12);  // level 3
    SetCorners(g, 70, 10, 24, 24, 25, 24);  // level 6
    SetCorners(g, 80, 10, 40, 40, 40, 40);  // high and flat
    Derive();
    ASSERT_TRUE(land->CreateOverviewTexture(dev));
    CallLandRectFill(OVERVIEW_GROUND | OVERVIEW_STRUCTURES | OVERVIEW_RAILWAYS, land.get());
    const std::vector<DWORD> px = Texture();
    const OverviewColours& c = g_OverviewColours;
    const struct {
        int x;
        uint32_t colour;
    } cases[] = {
        {10, c.water0},     {20, c.water1},       {30, c.coast},         {40, c.water1},
        {50, LevelColour(2)}, {60, LevelColour(3)}, {70, c.landHigh},     {80, c.landPlain},
        {90, c.landPlain},
    };
    for (const auto& k : cases)
        EXPECT_EQ(px[10 * 256 + k.x], k.colour) << "cell x " << k.x;
    // Level 3 is half-way between low and high land, truncated toward zero.
    EXPECT_EQ(LevelColour(3), OverviewRgb(213 + (90 - 213) / 2, 205 + (59 - 205) / 2, 104 + (23 - 104) / 2));
    EXPECT_EQ(LevelColour(3), OverviewRgb(152, 132, 64));
    EXPECT_EQ(px[255 * 256 + 255], c.landPlain);
}

TEST_F(OverviewMapTest, StructuresRailsShadowsAndStations)
{
    Derive();
    SetCell(0, 5, 5, CELL_ROAD);
    SetCell(0, 6, 6, CELL_ROAD);        // lies to the lower right of the track
    SetCell(2, 5, 6, CELL_RAIL);        // on the ground (land level 2)
    SetCell(1, 9, 9, CELL_RAIL);        // below the ground: underground
    SetCell(0, 9, 9, CELL_HOUSES);
    SetCell(3, 12, 12, CELL_PARK);
    SetCell(0, 12, 12, CELL_FIELD);     // the top code wins
    ASSERT_TRUE(land->CreateOverviewTexture(dev));
    CallLandRectFill(7, land.get());
    std::vector<DWORD> px = Texture();
    const OverviewColours& c = g_OverviewColours;
    auto at = [&](int x, int y) { return px[size_t(y) * 256 + x]; };
    EXPECT_EQ(at(5, 5), c.structure[2]);
    EXPECT_EQ(at(5, 6), c.rail);
    EXPECT_EQ(at(6, 7), c.railShadow);
    EXPECT_EQ(at(6, 6), c.railShadow);  // the shadow covers the road in the picture
    EXPECT_EQ(land->m_OverviewStructures[6 * 256 + 6], c.structure[2]);  // ... which stays in its layer
    EXPECT_EQ(at(9, 9), c.undergroundRail);
    EXPECT_EQ(land->m_OverviewStructures[9 * 256 + 9], OVERVIEW_KEY);
    EXPECT_EQ(at(10, 10), c.railShadow);
    EXPECT_EQ(at(12, 12), c.structure[3]);
    EXPECT_EQ(at(4, 6), c.landPlain);   // no shadow up or left of the track

    // A country station (orientation 0: the building is its last row) far
    // outside the updated rectangle is painted all the same.
    g_TestStations[0] = {STATION_STYLE_COUNTRY, 0, 100, 100, 5, 3};
    g_TestStations[1] = {STATION_STYLE_YARD, 3, 254, 0, 4, 2};  // reaches off the map
    g_TestStationCount = 2;
    g_pfnOverviewStations = ListTestStations;
    UpdateLandRegion(0, 0, 1, land.get(), 1, OVERVIEW_RAILWAYS);
    EXPECT_EQ(land->m_OverviewRailways[102 * 256 + 100], c.countryStation);
    EXPECT_EQ(land->m_OverviewRailways[101 * 256 + 104], land->m_StationBlend[STATION_STYLE_COUNTRY]);
    EXPECT_EQ(land->m_StationBlend[STATION_STYLE_COUNTRY], OverviewRgb(204, 255, 255));
    EXPECT_EQ(land->m_StationBlend[STATION_STYLE_YARD], OverviewRgb(255, 204, 204));
    EXPECT_EQ(land->m_OverviewRailways[0 * 256 + 254], c.yardStation);  // first column for orientation 3
    EXPECT_EQ(land->m_OverviewRailways[1 * 256 + 255], land->m_StationBlend[STATION_STYLE_YARD]);

    // One cell refreshed: its shadow follows the station painted above it.
    RefreshLandRect(103, land.get(), 101, 7);
    EXPECT_EQ(land->m_OverviewRailways[103 * 256 + 101], c.railShadow);
    px = Texture();
    EXPECT_EQ(at(101, 103), c.railShadow);
    EXPECT_EQ(at(102, 103), c.landPlain);  // not refreshed yet

    PaintStationOnOverview(g_TestStations[0], land.get(), 1);
    EXPECT_EQ(land->m_OverviewRailways[102 * 256 + 100], OVERVIEW_KEY);
}

TEST_F(OverviewMapTest, RegionUpdatesClipAndWriteOnlyTheirCells)
{
    Derive();
    ASSERT_TRUE(land->CreateOverviewTexture(dev));
    CallLandRectFill(7, land.get());
    SetCorners(land->m_Grid, 254, 254, 0, 0, 0, 0);
    SetCorners(land->m_Grid, 3, 3, 0, 0, 0, 0);
    Derive();
    // A rectangle reaching past the map's right and bottom ends.
    UpdateLandRegion(250, 250, 40, land.get(), 40, OVERVIEW_GROUND);
    std::vector<DWORD> px = Texture();
    const OverviewColours& c = g_OverviewColours;
    EXPECT_EQ(px[254 * 256 + 254], c.water0);
    EXPECT_EQ(px[3 * 256 + 3], c.landPlain);  // outside the rectangle: the old picture
    UpdateLandRegion(-5, -5, 9, land.get(), 9, OVERVIEW_GROUND);
    px = Texture();
    EXPECT_EQ(px[3 * 256 + 3], c.water0);
    // Nothing to draw into: the layers are still kept.
    land->ReleaseOverviewTexture();
    SetCorners(land->m_Grid, 3, 3, 8, 8, 8, 8);
    Derive();
    CallLandRectFill(OVERVIEW_GROUND, land.get());
    EXPECT_EQ(land->m_OverviewGround[3 * 256 + 3], c.landPlain);
}

TEST_F(OverviewMapTest, FirstBuildPaintsStationTracksInTheirBlend)
{
    land = std::make_unique<CLand>();  // no blends computed yet
    land->m_Grid.DeriveAllCells();
    g_TestStations[0] = {STATION_STYLE_CITY, 1, 30, 40, 3, 5};  // orientation 1: building in the last column
    g_TestStationCount = 1;
    g_pfnOverviewStations = ListTestStations;
    ASSERT_TRUE(land->BuildOverviewMap(dev));
    const std::vector<DWORD> px = Texture();
    EXPECT_EQ(px[42 * 256 + 30], OverviewRgb(204, 255, 204));
    EXPECT_EQ(px[42 * 256 + 32], g_OverviewColours.cityStation);
    EXPECT_EQ(px[45 * 256 + 31], g_OverviewColours.railShadow);
    EXPECT_FALSE(land->BuildOverviewMap(nullptr));
    EXPECT_EQ(land->m_pOverviewTexture, nullptr);
}

// The railway layer's cells of `cells` that a refresh wrote: rail where the
// cell was refreshed, the key colour where it was not.
std::vector<bool> RefreshedRails(const CLand& land, const std::vector<std::pair<int, int>>& cells)
{
    std::vector<bool> out;
    for (const auto& [x, y] : cells) out.push_back(land.m_OverviewRailways[size_t(y) * 256 + x] == g_OverviewColours.rail);
    return out;
}

TEST_F(OverviewMapTest, ClampedGridRectanglesRefreshTheirCellsOnTheMap)
{
    Derive();
    const PutBack landBack = SetForScope(g_Land, land.get());
    std::vector<std::pair<int, int>> rails;
    for (int x = 0; x < 8; ++x) rails.emplace_back(x, 10);
    for (int y = 248; y < 256; ++y) rails.emplace_back(250, y);
    rails.emplace_back(0, 0);
    for (const auto& [x, y] : rails) SetCell(2, x, y, CELL_RAIL);
    struct Case {
        int x, y, width, height;
        std::vector<int> refreshed;  // indices into `rails`
    } const cases[] = {
        {-5, 10, 10, 1, {0, 1, 2, 3, 4}},               // columns -5..4: 0..4
        {3, 10, 2, 1, {3, 4}},
        {250, 252, 50, 50, {12, 13, 14, 15}},           // rows 252..301: 252..255
        {-300, -300, 10, 10, {16}},                     // both corners clamp to (0, 0)
        {300, 10, 5, 5, {}},                            // both corners clamp to column 255
    };
    for (const Case& c : cases) {
        std::fill(land->m_OverviewRailways.begin(), land->m_OverviewRailways.end(), OVERVIEW_KEY);
        ClampGridRect(c.x, c.y, c.width, c.height);
        std::vector<bool> expected(rails.size(), false);
        for (int i : c.refreshed) expected[size_t(i)] = true;
        EXPECT_EQ(RefreshedRails(*land, rails), expected) << c.x << "," << c.y;
    }
}

TEST_F(OverviewMapTest, StationRefreshCoversItsSiteAndACellRound)
{
    Derive();
    const PutBack landBack = SetForScope(g_Land, land.get());
    CStationTable stations;
    ASSERT_TRUE(stations.Construct());
    ResetStationTable(&stations);
    StationRecord& s = stations.m_pRecords[4];
    s.flags = 1;
    s.x = 100;
    s.y = 100;
    s.layer = 2;
    s.tracks = 2;
    s.state.platformLength = 5;
    SetCell(2, 100, 100, CELL_RAIL);
    // Corners of the refreshed rectangle and the cells just outside it.
    struct Case {
        int orientation;
        int x0, y0;  // first corner (the last is 101, 101)
    } const cases[] = {
        {0, 95, 97},  // five cells along x, two tracks and the building along y
        {1, 97, 95},
        {2, 95, 97},
        {3, 97, 95},
    };
    for (const Case& c : cases) {
        cells.Cell(2, 100, 100)[2] = BYTE(c.orientation);
        const std::vector<std::pair<int, int>> probe{{c.x0, c.y0},     {101, 101},      {c.x0 - 1, c.y0},
                                                     {c.x0, c.y0 - 1}, {102, 101},      {101, 102}};
        for (const auto& [x, y] : probe)
            if (x != 100 || y != 100) SetCell(2, x, y, CELL_RAIL);
        std::fill(land->m_OverviewRailways.begin(), land->m_OverviewRailways.end(), OVERVIEW_KEY);
        EXPECT_TRUE(RefreshStationLandRect(&stations, 4, OVERVIEW_RAILWAYS));
        EXPECT_EQ(RefreshedRails(*land, probe), (std::vector<bool>{true, true, false, false, false, false}))
            << c.orientation;
        for (const auto& [x, y] : probe) SetCell(2, x, y, CELL_EMPTY);
    }
    // Refusals: other passes, a free record, indices outside the table.
    std::fill(land->m_OverviewStructures.begin(), land->m_OverviewStructures.end(), 1u);
    EXPECT_FALSE(RefreshStationLandRect(&stations, 4, OVERVIEW_GROUND));
    EXPECT_FALSE(RefreshStationLandRect(&stations, 4, OVERVIEW_STRUCTURES | OVERVIEW_RAILWAYS));
    EXPECT_FALSE(RefreshStationLandRect(&stations, 5, OVERVIEW_STRUCTURES));
    EXPECT_FALSE(RefreshStationLandRect(&stations, -1, OVERVIEW_STRUCTURES));
    EXPECT_FALSE(RefreshStationLandRect(&stations, STATION_COUNT, OVERVIEW_STRUCTURES));
    EXPECT_FALSE(RefreshStationLandRect(nullptr, 4, OVERVIEW_STRUCTURES));
    EXPECT_EQ(land->m_OverviewStructures[100 * 256 + 100], 1u) << "nothing refreshed";
    EXPECT_TRUE(RefreshStationLandRect(&stations, 4, OVERVIEW_STRUCTURES));
    EXPECT_EQ(land->m_OverviewStructures[100 * 256 + 100], OVERVIEW_KEY);
    // A station at the map's corner is clipped to it.
    s.x = 1;
    s.y = 1;
    EXPECT_TRUE(RefreshStationLandRect(&stations, 4, OVERVIEW_STRUCTURES));
    EXPECT_EQ(land->m_OverviewStructures[0], OVERVIEW_KEY);
}

TEST_F(OverviewMapTest, LandLevelMaxQueryTakesTheHigherOfTheGroundAndTheLevel)
{
    SetCorners(land->m_Grid, 40, 50, 20, 20, 20, 20);  // ground level 5
    Derive();
    struct Case {
        int rotation, x, y, level, answer;
    } const cases[] = {
        {0, 40, 50, 3, 5}, {0, 40, 50, 7, 7}, {0, 41, 50, 1, 2},  // flat land around at level 2
        {2, 255 - 40, 255 - 50, 3, 5},                             // the same cell turned half round
        {0, -1, 50, 4, 4},  {0, 40, 256, 9, 9},                    // off the map: the level itself
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetLandCellHeightMax(c.rotation, c.x, c.y, c.level, land.get()), c.answer)
            << c.rotation << " " << c.x << "," << c.y << " " << c.level;
    EXPECT_EQ(GetLandCellHeightMax(0, 40, 50, 3, nullptr), 3) << "no land";
}

TEST(OverviewStructureClass, CodesToClasses)
{
    const int expected[CELL_CODE_COUNT] = {0, 3, 3, 3, 1, 1, 0, 0, 0, 2, 1, 4, 4, 4, 4, 4, 1, 4, 4, 4, 4, 4, 4,
                                           4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 3, 4, 1, 4, 1, 1, 0};
    for (int code = 0; code < CELL_CODE_COUNT; ++code)
        EXPECT_EQ(OverviewStructureClass(code), expected[code]) << code;
    EXPECT_EQ(OverviewStructureClass(-1), 0);
    EXPECT_EQ(OverviewStructureClass(45), 0);
}
