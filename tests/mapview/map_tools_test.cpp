// The map editing tools on a small built map: every tool places and
// removes through the world's own operations, so the map validates after
// each step and the cells are what the tool promised; the cursor blink's
// phase walk and its turns; the cursor from the mouse; the small accessors.
#include <gtest/gtest.h>

#include <vector>

#include "core/engine.h"
#include "mapview/map_tools.h"
#include "platform/rand.h"
#include "tests/world/small_world.h"
#include "world/cell_flag_map.h"
#include "world/cell_placement.h"
#include "world/point_table.h"
#include "world/station_table.h"
#include "world/track_pieces.h"
#include "world/view_link.h"

namespace {

class MapToolsTest : public ::testing::Test, protected SmallWorld {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Install());
        GetCellObjectMirrors() = CellObjectMirrors{};
        ClearCellFlagMap();
        // Flat dry land on level 2, with a bay of water in the south-east.
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                BYTE* c = land->m_Grid.Cell(x, y);
                const bool water = x >= 200 && y >= 200;
                c[LC_KIND] = water ? LAND_KIND_WATER : LAND_KIND_LAND;
                c[LC_LEVEL] = water ? 0 : 2;
                c[LC_SLOPED] = 0;
            }
    }
    void TearDown() override
    {
        GetWorldViewLink() = WorldViewLink{};
        ClearCellFlagMap();
        Restore();
    }

    bool Valid() const { return ValidateCellMapImage(map->m_pCells, CELLMAP_BYTES, types.get()) != FALSE; }
    // Non-empty cells of a level.
    int Filled(int layer) const
    {
        int n = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                n += map->Cell(layer, x, y)[0] != CELL_EMPTY;
        return n;
    }
    bool AllEmpty() const
    {
        for (int l = 0; l < CELLMAP_LEVELS; ++l)
            if (Filled(l))
                return false;
        return true;
    }
};

// Structures in every orientation: the anchor carries the type, every
// other footprint cell points back to it, removal from any cell empties
// the map again.
TEST_F(MapToolsTest, StructureToolPlacesAndRemovesInEveryOrientation)
{
    struct Case {
        int code, subtype;
    } kinds[] = {{CELL_HOUSES, 0}, {CELL_FACTORY, 0}, {CELL_CONCOURSE, 0}, {CELL_SCHOOL, 0}, {CELL_PARK, 0}};
    for (const Case& k : kinds)
        for (int orientation = 0; orientation < 4; ++orientation) {
            SCOPED_TRACE(testing::Message() << "code " << k.code << " orientation " << orientation);
            ASSERT_NE(types->FindRecord(k.code, k.subtype), PIECE_INDEX_NONE);
            const int x = 100, y = 100;
            ToolFootprint f{};
            ASSERT_TRUE(GetStructureFootprint(k.code, k.subtype, orientation, x, y, &f));
            const int columns = GetPieceSizeX(types.get(), k.code, k.subtype, orientation);
            const int rows = GetPieceSizeY(types.get(), k.code, k.subtype, orientation);
            EXPECT_EQ(TestStructurePlacement(map.get(), k.code, k.subtype, orientation, x, y, 2), MAP_TOOL_FREE);
            EXPECT_EQ(PlaceStructure(map.get(), k.code, k.subtype, orientation, x, y, 2), MAP_TOOL_FREE);
            ASSERT_TRUE(Valid());
            const BYTE* anchor = map->Cell(2, x, y);
            EXPECT_EQ(anchor[0], k.code);
            EXPECT_EQ(anchor[1], k.subtype);
            EXPECT_EQ(anchor[2], orientation);
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c)
                    if (r || c) {
                        const BYTE* cell = map->Cell(2, x - c, y - r);
                        EXPECT_EQ(cell[0], CELL_CONTINUATION);
                        EXPECT_EQ(cell[4] * 1000 + cell[5], c * 1000 + r);
                    }
            EXPECT_EQ(Filled(2), columns * rows);
            // Factories and concourses are the company's: marked at the anchor.
            const bool company = k.code == CELL_FACTORY || k.code == CELL_CONCOURSE;
            EXPECT_EQ(TestCellFlag(x, y), company ? 1 : 0);
            // A second one on the same place clears the first; off the map
            // or on water it is refused.
            // (Parks and schools, code class 3, are never built over.)
            EXPECT_EQ(TestStructurePlacement(map.get(), k.code, k.subtype, orientation, x, y, 2),
                      GetCellCodeClass(k.code) == 3 ? MAP_TOOL_REFUSED : MAP_TOOL_CLEARS);
            EXPECT_EQ(TestStructurePlacement(map.get(), k.code, k.subtype, orientation, 0, 0, 2),
                      columns * rows > 1 ? MAP_TOOL_OFF_MAP : MAP_TOOL_FREE);
            EXPECT_EQ(TestStructurePlacement(map.get(), k.code, k.subtype, orientation, 230, 230, 2),
                      MAP_TOOL_TERRAIN);
            RemoveToolObject(map.get(), x - columns + 1, y - rows + 1, 2);
            EXPECT_TRUE(AllEmpty());
            EXPECT_EQ(TestCellFlag(x, y), 0);
            ASSERT_TRUE(Valid());
        }
}

// Track groups of every kind the tool offers (curves, straights, points,
// crossings): all cells of the group placed, their switch pieces with a
// track-point record; removal from any cell takes the whole group and its
// records.
TEST_F(MapToolsTest, TrackToolPlacesWholeGroupsAndRemovalTakesThemAgain)
{
    int tried = 0;
    for (int head = 2; head < TRACK_PIECE_SLOPE_TOP; ++head) {
        if (GetTrackPieceBase(head) >= 0 || !IsRoutedTrackPiece(head) || IsLevelCrossingPiece(head) ||
            types->FindRecord(CELL_RAIL, head) == PIECE_INDEX_NONE)
            continue;
        SCOPED_TRACE(head);
        ++tried;
        const int x = 120, y = 120;
        ASSERT_TRUE(PlaceTrackGroup(map.get(), head, x, y, 2));
        ASSERT_TRUE(Valid());
        int cells[16][2];
        const int n = GetPieceCellList(head, x, y, cells, 16);
        EXPECT_EQ(n, GetTrackPieceCellCount(head));
        EXPECT_EQ(Filled(2), n);
        int switches = 0;
        for (int k = 0; k < n; ++k) {
            const BYTE* cell = map->Cell(2, cells[k][0], cells[k][1]);
            EXPECT_EQ(cell[0], CELL_RAIL);
            EXPECT_EQ(cell[1], GetTrackGroupPiece(head, k));
            switches += IsPointPiece(cell[1]);
        }
        EXPECT_EQ(POINT_RECORD_COUNT - CountFreePointRecords(points.get()), switches);
        // Every cell of the group names the same cells.
        const int last = n - 1;
        int again[16][2];
        ASSERT_EQ(GetPieceCellList(GetTrackGroupPiece(head, last), cells[last][0], cells[last][1], again, 16), n);
        EXPECT_EQ(again[0][0] * 1000 + again[0][1], x * 1000 + y);
        EXPECT_EQ(RemoveTrackGroup(map.get(), GetTrackGroupPiece(head, last), cells[last][0], cells[last][1], 2), n);
        EXPECT_TRUE(AllEmpty());
        EXPECT_EQ(CountFreePointRecords(points.get()), POINT_RECORD_COUNT);
    }
    EXPECT_GT(tried, 20);

    // A group that would leave the map is refused whole.
    EXPECT_FALSE(PlaceTrackGroup(map.get(), 13, 0, 0, 2));
    EXPECT_TRUE(AllEmpty());
}

// Stations of 1..5 tracks, lengths 5 and 7, in every orientation: one
// record, the station's cells, and removal of any cell takes both.
TEST_F(MapToolsTest, StationToolMakesTheRecordAndItsCells)
{
    for (int tracks = 1; tracks <= STATION_MAX_TRACKS; ++tracks)
        for (int length : {5, 7})
            for (int orientation = 0; orientation < 4; ++orientation) {
                SCOPED_TRACE(testing::Message() << tracks << " tracks, length " << length << ", orientation "
                                                << orientation);
                const int slot = PlaceStationTool(map.get(), 0, tracks, length, orientation, 80, 80, 2);
                ASSERT_GE(slot, 0);
                ASSERT_TRUE(Valid());
                const StationRecord* record = GetStationRecord(stations.get(), slot);
                EXPECT_EQ(record->tracks, tracks);
                EXPECT_EQ(record->state.platformLength, length);
                EXPECT_EQ(FindStationIndexAt(stations.get(), map.get(), 80, 80, 2), slot);
                const int odd = orientation & 1;
                const int across = GetPieceSizeY(types.get(), CELL_STATION, tracks - 1, 0);
                const int columns = odd ? across : length;
                const int rows = odd ? length : across;
                EXPECT_EQ(Filled(2), columns * rows);
                // The same site again is refused while the station stands.
                EXPECT_EQ(PlaceStationTool(map.get(), 0, tracks, length, orientation, 80, 80, 2), -1);
                RemoveToolObject(map.get(), 80 - columns + 1, 80 - rows + 1, 2);
                EXPECT_TRUE(AllEmpty());
                EXPECT_EQ(CountFreeStations(stations.get()), STATION_COUNT);
            }
}

TEST_F(MapToolsTest, VariantsAndRunsGoThroughThePlacement)
{
    // A variant clears what stands in its footprint and draws a subtype of
    // the same size.
    ASSERT_EQ(PlaceStructure(map.get(), CELL_HOUSES, 0, 0, 60, 60, 2), MAP_TOOL_FREE);
    SRand(7);
    const int columns = GetPieceSizeX(types.get(), CELL_HOUSES, 0, 0);
    const int rows = GetPieceSizeY(types.get(), CELL_HOUSES, 0, 0);
    for (int i = 0; i < 8; ++i) {
        PlaceCellObjectVariant(map.get(), CELL_HOUSES, 0, 0, 60, 60, 2);
        ASSERT_TRUE(Valid());
        const BYTE* anchor = map->Cell(2, 60, 60);
        EXPECT_EQ(anchor[0], CELL_HOUSES);
        EXPECT_EQ(GetPieceSizeX(types.get(), CELL_HOUSES, anchor[1], 0), columns);
        EXPECT_EQ(GetPieceSizeY(types.get(), CELL_HOUSES, anchor[1], 0), rows);
        EXPECT_EQ(Filled(2), columns * rows);
    }
    RemoveToolObject(map.get(), 60, 60, 2);
    EXPECT_TRUE(AllEmpty());

    // A run of station pieces along x from a list that repeats.
    std::vector<int32_t> parts;
    for (int s = 0; s < 256 && parts.size() < 2; ++s)
        if (types->FindRecord(CELL_STATION, s) != PIECE_INDEX_NONE && GetPieceSizeX(types.get(), CELL_STATION, s, 0) == 1 &&
            GetPieceSizeY(types.get(), CELL_STATION, s, 0) == 1)
            parts.push_back(s);
    ASSERT_EQ(parts.size(), 2u);
    parts.push_back(-1);
    EXPECT_EQ(CountIntList(parts.data(), 16), 2);
    EXPECT_EQ(PlaceCellObjectRun(map.get(), parts.data(), 5, 0, 30, 40, 2, 1, 0), 5);
    ASSERT_TRUE(Valid());
    for (int i = 0; i < 5; ++i) {
        const BYTE* cell = map->Cell(2, 30 + i, 40);
        EXPECT_EQ(cell[0], CELL_STATION);
        EXPECT_EQ(cell[1], parts[size_t(i % 2)]);
    }
    // Off the map the run stops placing.
    EXPECT_EQ(PlaceCellObjectRun(map.get(), parts.data(), 5, 0, 253, 10, 2, 1, 0), 3);
    EXPECT_EQ(PlaceCellObjectRun(map.get(), nullptr, 5, 0, 10, 10, 2, 1, 0), 0);
}

TEST(CursorBlink, PhaseWalksUpTurnsAtTheEndsAndKeepsTheRemainder)
{
    CursorBlink blink{};
    InitCursorBlink(&blink, 42);
    EXPECT_EQ(blink.argument, 42);
    EXPECT_EQ(blink.phase, 0);
    EXPECT_EQ(blink.direction, 1);
    EXPECT_EQ(blink.rampA[0], 0);
    EXPECT_EQ(blink.rampA[95], 48);
    EXPECT_EQ(blink.rampC[31], 16);
    for (int i = 1; i < 96; ++i)
        EXPECT_GE(blink.rampA[i], blink.rampA[i - 1]);
    struct Step {
        int elapsed, phase, direction, remainder;
    } steps[] = {
        {9, 0, 1, 9},      // not yet a step
        {1, 1, 1, 0},      // 10 ms: one step
        {625, 63, 1, 5},   // up to 63
        {5, 63, -1, 0},    // turned at 64, kept at 63
        {10, 62, -1, 0},
        {620, 0, 1, 0},    // down to 0, turned
        {0, 0, 1, 0},
        {-50, 0, 1, 0},     // time never runs back
        {10, 1, 1, 0},
    };
    for (const Step& s : steps) {
        StepCursorBlink(&blink, s.elapsed);
        EXPECT_EQ(blink.phase, s.phase) << s.elapsed;
        EXPECT_EQ(blink.direction, s.direction) << s.elapsed;
        EXPECT_EQ(blink.remainder, s.remainder) << s.elapsed;
    }
    // A long pause sweeps at most once and stays on the scale.
    StepCursorBlink(&blink, 1 << 30);
    EXPECT_GE(blink.phase, 0);
    EXPECT_LT(blink.phase, 64);
    EXPECT_GE(GetCursorBlinkAlpha(&blink), 112);
    EXPECT_LE(GetCursorBlinkAlpha(&blink), 208);
}

TEST_F(MapToolsTest, CursorFromTheMouseAndTheSmallAccessors)
{
    MapToolState state;
    ResetMapToolState(&state);
    EXPECT_EQ(GetToolLevelSetting(&state), CURSOR_FOLLOW_GROUND);
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(GetToolField(&state, i), -1);
    EXPECT_FALSE(SetCursorFromMouse(&state));

    // The view shows rotation 1: view cell (10, 20) is map cell (235, 10).
    static int s_rotation = 1;
    static int s_pick[2] = {10, 20};
    GetWorldViewLink().rotation = [] { return s_rotation; };
    GetWorldViewLink().pickedCell = [](int* x, int* y) -> BOOL {
        *x = s_pick[0], *y = s_pick[1];
        return TRUE;
    };
    land->m_Grid.Cell(235, 10)[LC_LEVEL] = 3;
    ASSERT_TRUE(SetCursorFromMouse(&state));
    EXPECT_EQ(GetToolField(&state, 1) * 1000 + GetToolField(&state, 2), 235010);
    EXPECT_EQ(GetToolField(&state, 3), 3);
    EXPECT_EQ(GetToolField(&state, 4), 3);
    // A fixed level setting, clamped unless the tool is locked.
    SetToolLevelSetting(&state, 40);
    EXPECT_EQ(GetToolLevelSetting(&state), 15);
    SetToolLevelSetting(&state, 6);
    ASSERT_TRUE(SetCursorFromMouse(&state));
    EXPECT_EQ(GetToolField(&state, 3), 6);
    state.locked = 1;
    SetToolLevelSetting(&state, 40);
    EXPECT_EQ(GetToolLevelSetting(&state), 40);
    // A picked cell beyond the map edge is clamped onto it.
    s_rotation = 0;
    s_pick[0] = 300, s_pick[1] = 5;
    ASSERT_TRUE(SetCursorFromMouse(&state));
    EXPECT_EQ(GetToolField(&state, 1), 255);

    // Track-like cursor cells: rail and station parts, not houses.
    state.cursor.x = 50, state.cursor.y = 50, state.cursor.level = 2;
    EXPECT_EQ(IsCursorCellTrackLike(map.get(), &state), 0);
    ASSERT_TRUE(PlaceTrackGroup(map.get(), 32, 50, 50, 2));
    EXPECT_EQ(IsCursorCellTrackLike(map.get(), &state), 1);
    EXPECT_EQ(IsTrackCellMarked(map.get(), 50, 50, 2), 0);
    map->Cell(2, 50, 50)[3] = 4;  // train slot 3 stands on it
    EXPECT_EQ(IsTrackCellMarked(map.get(), 50, 50, 2), 1);
    map->Cell(2, 50, 50)[3] = 0;
    state.cursor.x = 100;
    ASSERT_EQ(PlaceStructure(map.get(), CELL_HOUSES, 0, 0, 100, 50, 2), MAP_TOOL_FREE);
    EXPECT_EQ(IsCursorCellTrackLike(map.get(), &state), 0);

    const int32_t list[] = {4, 5, 6, -1, 7};
    EXPECT_EQ(CountIntList(list, 5), 3);
    EXPECT_EQ(CountIntList(list, 2), 2);
    EXPECT_EQ(GetToolField(&state, 99), 0);
}

}  // namespace
