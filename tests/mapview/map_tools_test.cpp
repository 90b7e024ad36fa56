// The map editing tools on a small built map: every tool places and
// removes through the world's own operations, so the map validates after
// each step and the cells are what the tool promised; the cursor blink's
// phase walk and its turns; the cursor from the mouse; the small accessors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "graphics/draw2d.h"
#include "mapview/cell_projection.h"
#include "mapview/iso_view.h"
#include "mapview/map_tools.h"
#include "mapview/piece_previews.h"
#include "platform/rand.h"
#include "support/put_back.h"
#include "tests/mapview/recording_device.h"
#include "tests/world/small_world.h"
#include "world/cell_flag_map.h"
#include "world/cell_placement.h"
#include "world/point_table.h"
#include "world/station_part_pieces.h"
#include "world/station_table.h"
#include "mapview/map_view.h"
#include "world/land.h"
#include "world/track_geometry.h"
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

// The track tool's preview puts a marker over every switch piece of the
// group under the cursor: the head's switch, the switches inside the
// groups and the second switch of each crossover, each at its own cell's
// screen point and turned as the marker of that piece is, in every view
// rotation.
TEST_F(MapToolsTest, TrackPreviewMarksEverySwitchPieceInEveryRotation)
{
    // The switch pieces that are no group's head.
    const int inGroups[] = {69,  76,  83,  90,  94,  101, 108, 115, 186, 190, 194, 198, 202, 206, 210, 214,
                            158, 162, 166, 170, 173, 174, 176, 179, 180, 182};
    CIsoView iso;
    const PutBack keepIso = SetForScope(g_IsoView, &iso);
    const PutBack keepView = SetForScope(g_MapView, static_cast<CMapView*>(nullptr));
    RecordingDevice recorder;
    IDirect3DDevice9* const previous = SetDraw2DDevice(&recorder);
    const PutBack keepDevice([previous] { SetDraw2DDevice(previous); });
    std::vector<int> marked;
    MapToolState state;
    ResetMapToolState(&state);
    state.cursor.x = 120, state.cursor.y = 120, state.cursor.level = 2;
    for (int head = 2; head < TRACK_PIECE_SLOPE_TOP; ++head) {
        if (GetTrackPieceBase(head) >= 0 || !IsRoutedTrackPiece(head) ||
            types->FindRecord(CELL_RAIL, head) == PIECE_INDEX_NONE)
            continue;
        for (int rotation = 0; rotation < 4; ++rotation) {
            SCOPED_TRACE(testing::Message() << "head " << head << " rotation " << rotation);
            iso.SetRotation(rotation);
            std::vector<std::vector<float>> straightArrows;
            for (int turned = 0; turned < 2; ++turned) {
                recorder.Clear();
                DrawTrackToolPreview(map.get(), &state, head, turned, 0);
                // The arrows drawn: four lines each, tip first.
                std::vector<std::vector<float>> arrows;
                for (size_t i = 0; i < recorder.draws.size(); ++i) {
                    const RecordedDraw& d = recorder.draws[i];
                    if (d.vertices.size() != 2 || d.vertices[0].colour != kTrackPointMarkerColour)
                        continue;
                    ASSERT_LE(i + 4, recorder.draws.size());
                    std::vector<float> corners;
                    for (size_t k = 0; k < 4; ++k)
                        corners.insert(corners.end(),
                                       {recorder.draws[i + k].vertices[0].x, recorder.draws[i + k].vertices[0].y});
                    arrows.push_back(corners);
                    i += 3;
                }
                // One arrow per switch piece, over its cell.
                std::vector<std::vector<float>> expected;
                for (int k = 0; k < GetTrackPieceCellCount(head); ++k) {
                    const int piece = GetTrackGroupPiece(head, k);
                    if (!IsPointPiece(piece))
                        continue;
                    int dx = 0, dy = 0, sx = 0, sy = 0;
                    GetTrackPieceCellOffset(head, k, &dx, &dy);
                    CellToScreen(120 + dx, 120 + dy, 2, 2, 1, 1, -1.0f, &sx, &sy);
                    float c[4][2];
                    ASSERT_TRUE(GetTrackPointMarker(piece, turned, rotation, sx, sy, 0, c)) << piece;
                    expected.push_back({c[0][0], c[0][1], c[1][0], c[1][1], c[2][0], c[2][1], c[3][0], c[3][1]});
                    if (rotation == 0 && turned == 0)
                        marked.push_back(piece);
                }
                ASSERT_EQ(arrows.size(), expected.size());
                for (size_t a = 0; a < arrows.size(); ++a)
                    for (size_t v = 0; v < 8; ++v)
                        EXPECT_NEAR(arrows[a][v], expected[a][v], 0.01f) << "arrow " << a;
                // Arrows of different cells stand apart.
                for (size_t a = 1; a < arrows.size(); ++a)
                    EXPECT_NE(arrows[a][4] * 10000 + arrows[a][5], arrows[a - 1][4] * 10000 + arrows[a - 1][5]);
                // The branch arrow leans off the straight one, forward.
                if (turned == 0) {
                    straightArrows = arrows;
                    continue;
                }
                for (size_t a = 0; a < arrows.size(); ++a) {
                    const float ax = straightArrows[a][0] - straightArrows[a][4];
                    const float ay = straightArrows[a][1] - straightArrows[a][5];
                    const float bx = arrows[a][0] - arrows[a][4], by = arrows[a][1] - arrows[a][5];
                    const float lean = (ax * bx + ay * by) / (std::hypot(ax, ay) * std::hypot(bx, by));
                    EXPECT_GT(lean, 0.5f) << "arrow " << a;
                    EXPECT_LT(lean, 0.999f) << "arrow " << a;
                }
            }
        }
    }
    for (int code : inGroups)
        EXPECT_NE(std::find(marked.begin(), marked.end(), code), marked.end()) << "switch piece " << code;
    EXPECT_TRUE(AllEmpty()) << "the preview places nothing";
}

// A station above the ground: the tool writes its stair tower and the
// pillars under its corners from the ground up to the platform, in every
// orientation; a road in one support's column refuses the whole station.
TEST_F(MapToolsTest, StationToolRaisesItsSupportsUnderAnElevatedStation)
{
    const int ground = 2, top = 5, x = 80, y = 80;
    for (int tracks : {1, 2})
        for (int orientation = 0; orientation < 4; ++orientation) {
            SCOPED_TRACE(testing::Message() << tracks << " tracks, orientation " << orientation);
            const int slot = PlaceStationTool(map.get(), 0, tracks, 5, orientation, x, y, top);
            ASSERT_GE(slot, 0);
            EXPECT_TRUE(Valid());
            // A stack under each corner (one track's corners fall two and
            // two on the same cells), from the ground to under the deck.
            for (int corner = 0; corner < 4; ++corner) {
                int cx = 0, cy = 0;
                ASSERT_TRUE(GetPillarCell(x, y, corner, tracks, orientation, 5, &cx, &cy));
                for (int level = ground; level < top; ++level) {
                    const BYTE* cell = map->Cell(level, cx, cy);
                    EXPECT_EQ(cell[0] * 1000 + cell[1], CELL_STATION * 1000 + SUPPORT_PILLAR)
                        << "corner " << corner << " level " << level;
                }
            }
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            ASSERT_TRUE(GetStairTowerCells(x, y, tracks, orientation, 5, &x0, &y0, &x1, &y1));
            EXPECT_EQ(map->Cell(ground, x0, y0)[1], SUPPORT_TOWER_GROUND);
            for (int level = ground + 1; level < top; ++level)
                EXPECT_EQ(map->Cell(level, x0, y0)[1], SUPPORT_TOWER_MIDDLE) << level;
            EXPECT_EQ(map->Cell(top, x, y)[0], CELL_STATION);
            EXPECT_EQ(map->Cell(top, x, y)[1], tracks - 1);
            EXPECT_GT(Filled(ground), 0);
            // Cleared for the next case: the station by the tool, its
            // supports by hand.
            RemoveToolObject(map.get(), x, y, top);
            EXPECT_EQ(CountFreeStations(stations.get()), STATION_COUNT);
            std::memset(map->m_pCells, 0, CELLMAP_BYTES);
        }

    // A road under a pillar: nothing is placed, no record is made.
    int cx = 0, cy = 0;
    ASSERT_TRUE(GetPillarCell(x, y, 3, 2, 0, 5, &cx, &cy));
    ASSERT_EQ(PlaceStructure(map.get(), CELL_ROAD, 0, 0, cx, cy, ground), MAP_TOOL_FREE);
    const int roadCells = Filled(ground);
    EXPECT_EQ(PlaceStationTool(map.get(), 0, 2, 5, 0, x, y, top), -1);
    EXPECT_EQ(Filled(top), 0);
    EXPECT_EQ(Filled(ground), roadCells);
    EXPECT_EQ(CountFreeStations(stations.get()), STATION_COUNT);
    // On the ground itself a station needs no supports.
    ASSERT_GE(PlaceStationTool(map.get(), 0, 2, 5, 0, x + 20, y, ground), 0);
    EXPECT_EQ(Filled(ground + 1), 0);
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

    // The small accessor that measures a list ended by -1.
    std::vector<int32_t> parts;
    for (int s = 0; s < 256 && parts.size() < 2; ++s)
        if (types->FindRecord(CELL_STATION, s) != PIECE_INDEX_NONE && GetPieceSizeX(types.get(), CELL_STATION, s, 0) == 1 &&
            GetPieceSizeY(types.get(), CELL_STATION, s, 0) == 1)
            parts.push_back(s);
    ASSERT_EQ(parts.size(), 2u);
    parts.push_back(-1);
    EXPECT_EQ(CountIntList(parts.data(), 16), 2);
    EXPECT_EQ(CountIntList(parts.data(), 1), 1);
}

// Runs of station pieces from the station part list: the first cell holds
// the key's part, each further one the part that follows the one before;
// a refused or off-map cell is skipped, a part nothing follows ends the run.
TEST_F(MapToolsTest, RunsPlaceTheStationPartListsPieces)
{
    struct Case {
        const char* what;
        int key, count, x, y, layer, dx, dy, dlevel;
        int placed;
        std::vector<int> pieces;  // of the cells along the run, -1 where none stands
    } cases[] = {
        {"tower along x", 17, 5, 30, 40, 2, 1, 0, 0, 5, {17, 18, 18, 18, 18}},
        {"tower up the levels", 17, 4, 50, 50, 2, 0, 0, 1, 4, {17, 18, 18, 18}},
        {"pillars along y", 19, 3, 60, 70, 2, 0, 1, 0, 3, {19, 19, 19}},
        {"nothing follows the subway entrance", 20, 4, 80, 20, 2, 1, 0, 0, 1, {20, -1, -1, -1}},
        {"off the map", 19, 5, 253, 10, 2, 1, 0, 0, 3, {19, 19, 19}},
        {"above the top level", 18, 3, 90, 90, 14, 0, 0, 1, 2, {18, 18}},
        {"no such part", 99, 3, 100, 100, 2, 1, 0, 0, 0, {-1, -1, -1}},
        {"no such part either", -1, 3, 100, 100, 2, 1, 0, 0, 0, {-1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlaceCellObjectRun(map.get(), c.key, c.count, 0, c.x, c.y, c.layer, c.dx, c.dy, c.dlevel), c.placed);
        ASSERT_TRUE(Valid());
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            const int x = c.x + c.dx * int(i), y = c.y + c.dy * int(i), l = c.layer + c.dlevel * int(i);
            const BYTE* cell = map->Cell(l, x, y);
            if (c.pieces[i] < 0) {
                EXPECT_EQ(cell[0], CELL_EMPTY) << i;
                continue;
            }
            EXPECT_EQ(cell[0], CELL_STATION) << i;
            EXPECT_EQ(cell[1], c.pieces[i]) << i;
        }
        for (int l = 0; l < CELLMAP_LEVELS; ++l)
            for (int i = 0; i < c.count; ++i)
                RemoveToolObject(map.get(), c.x + c.dx * i, c.y + c.dy * i, l);
        EXPECT_TRUE(AllEmpty());
    }
    // A cell that is taken is skipped, the run goes on behind it.
    ASSERT_EQ(PlaceCellObjectRun(map.get(), 19, 1, 0, 32, 40, 2, 0, 0, 0), 1);
    EXPECT_EQ(PlaceCellObjectRun(map.get(), 17, 4, 0, 30, 40, 2, 1, 0, 0), 3);
    EXPECT_EQ(map->Cell(2, 32, 40)[1], 19);
    EXPECT_EQ(map->Cell(2, 33, 40)[1], 18);
    ASSERT_TRUE(Valid());
    EXPECT_EQ(PlaceCellObjectRun(nullptr, 17, 4, 0, 30, 40, 2, 1, 0, 0), 0);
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
    // The view picks afresh before the cell is read: the mouse has moved on
    // to view cell (40, 60) since the view last picked.
    GetWorldViewLink().updateCursor = [] { s_pick[0] = 40, s_pick[1] = 60; };
    ASSERT_TRUE(SetCursorFromMouse(&state));
    EXPECT_EQ(GetToolField(&state, 1) * 1000 + GetToolField(&state, 2), 40060);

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

// Track joints: every joint inside every group joins (the route table's
// own steps and directions agree), track ends facing each other join only
// with matching directions, and the tool counts the joints it makes.
TEST_F(MapToolsTest, TrackJointsJoinMatchingEndsOnlyAndTheToolCountsThem)
{
    CTrackGeometry geometry;
    geometry.Build();
    int inner = 0;
    for (int head = 2; head < TRACK_PIECE_SLOPE_TOP; ++head) {
        if (GetTrackPieceBase(head) >= 0 || !IsRoutedTrackPiece(head))
            continue;
        const int n = GetTrackPieceCellCount(head);
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b) {
                int ax = 0, ay = 0, bx = 0, by = 0;
                GetTrackPieceCellOffset(head, a, &ax, &ay);
                GetTrackPieceCellOffset(head, b, &bx, &by);
                const int pa = GetTrackGroupPiece(head, a), pb = GetTrackGroupPiece(head, b);
                TrackEnd ends[TRACK_MAX_ENDS];
                const int m = GetTrackPieceEnds(pa, ends, TRACK_MAX_ENDS);
                for (int i = 0; i < m; ++i)
                    if (a != b && ends[i].dx == bx - ax && ends[i].dy == by - ay && ends[i].dlevel == 0) {
                        EXPECT_TRUE(TrackPiecesJoin(pa, pb, ends[i].dx, ends[i].dy, 0)) << pa << " -> " << pb;
                        ++inner;
                    }
            }
    }
    EXPECT_GT(inner, 300);

    struct Case {
        int a, b, dx, dy;
        bool joins;
    };
    const Case cases[] = {
        {37, 37, 0, 1, true},    // straights along y, end to end
        {37, 37, 0, -1, true},
        {32, 32, 1, 0, true},    // along x
        {37, 32, 0, 1, false},   // the x straight has no end toward the y straight
        {37, 37, 1, 0, false},   // side by side
        {37, 9, 0, 1, false},    // the curve part faces back, but turned
        {32, 8, 1, 0, true},     // the curve head's straight end
        {8, 32, -1, 0, true},
        {9, 37, 0, -1, false},   // the curve part leaves turned toward a straight
        {10, 37, 0, 1, false},   // so does its diagonal end
        {33, 34, 0, -1, true},   // a diagonal pair
        {1, 37, 0, 1, false},    // slopes take no part in joints
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrackPiecesJoin(c.a, c.b, c.dx, c.dy, 0) != 0, c.joins) << c.a << " " << c.b << " " << c.dx << "," << c.dy;

    // A straight in line with a placed one joins it.
    ASSERT_TRUE(PlaceTrackGroup(map.get(), 37, 120, 120, 2));
    int joints = -1;
    EXPECT_EQ(TestTrackGroupJoins(map.get(), 37, 120, 121, 2, &joints), MAP_TOOL_FREE);
    EXPECT_EQ(joints, 1);
    ASSERT_TRUE(PlaceTrackGroup(map.get(), 37, 120, 121, 2));
    // Open ground and a neighbour without a facing end count no joint.
    EXPECT_EQ(TestTrackGroupJoins(map.get(), 32, 121, 120, 2, &joints), MAP_TOOL_FREE);
    EXPECT_EQ(joints, 0);
    EXPECT_TRUE(Valid());
}

// A single slip is whole only while each of its four cells holds its piece;
// a joint onto a slip with a partner cell missing is refused.
TEST_F(MapToolsTest, SlipsAreWholeOnlyWithEveryPartnerCell)
{
    CTrackGeometry geometry;
    geometry.Build();
    constexpr int head = 123;  // cells (0,0) (+1,0) (0,+1) (+1,-1)
    ASSERT_TRUE(PlaceTrackGroup(map.get(), head, 100, 100, 2));
    for (int k = 0; k < 4; ++k) {
        int dx = 0, dy = 0;
        GetTrackPieceCellOffset(head, k, &dx, &dy);
        EXPECT_EQ(IsSlipGroupWhole(map.get(), GetTrackGroupPiece(head, k), 100 + dx, 100 + dy, 2), 1) << k;
    }
    EXPECT_EQ(IsSlipGroupWhole(map.get(), 37, 0, 0, 2), 1) << "no slip";
    // The straight through the head joins it on the west.
    int joints = 0;
    EXPECT_EQ(TestTrackGroupJoins(map.get(), 32, 99, 100, 2, &joints), MAP_TOOL_FREE);
    EXPECT_EQ(joints, 1);
    // Take one partner piece away: the slip is no longer whole and the
    // straight no longer joins it.
    RemoveCellPiece(2, 101, 99, map.get(), GetTrackGroupPiece(head, 3));
    EXPECT_EQ(IsSlipGroupWhole(map.get(), head, 100, 100, 2), 0);
    EXPECT_EQ(TestTrackGroupJoins(map.get(), 32, 99, 100, 2, &joints), MAP_TOOL_REFUSED);
}

// The level change of the track tool: a fixed level moves within 0..11; a
// ground-following tool levels the cursor cell's land through the map view
// (a ramp toward its orientation) unless something stands there.
TEST_F(MapToolsTest, LevelChangesMoveTheToolOrTheLandUnderIt)
{
    std::fill(land->m_Grid.m_Heights.begin(), land->m_Grid.m_Heights.end(), BYTE(8));
    land->m_Grid.DeriveAllCells();
    CMapView view;
    view.Init(land.get());
    view.SetViewport(0, 0, 800, 600);
    view.SetZoom(1.0f);
    view.CenterOnCell(2, 128, 128);
    const PutBack mapView = SetForScope(g_MapView, &view);

    MapToolState state;
    ResetMapToolState(&state);
    state.cursor.x = 60, state.cursor.y = 70;
    state.cursor.groundLevel = state.cursor.level = 2;
    state.orientation = 1;  // the ramp rises toward map corners 1 and 2 (+x)
    ASSERT_TRUE(ChangeTrackToolLevel(map.get(), &state, 1));
    EXPECT_EQ(land->m_Grid.Height(60, 70), 12);
    EXPECT_EQ(land->m_Grid.Height(61, 70), 16);
    EXPECT_EQ(land->m_Grid.Height(61, 71), 16);
    EXPECT_EQ(land->m_Grid.Height(60, 71), 12);
    EXPECT_EQ(state.cursor.groundLevel, 3);
    EXPECT_EQ(state.cursor.level, 3);

    // Something on the cell: the land stays.
    ASSERT_TRUE(PlaceTrackGroup(map.get(), 37, 60, 70, 3));
    EXPECT_FALSE(ChangeTrackToolLevel(map.get(), &state, 1));
    EXPECT_EQ(land->m_Grid.Height(61, 70), 16);

    // A fixed level only moves the tool, kept within 0..11.
    SetToolLevelSetting(&state, 10);
    EXPECT_TRUE(ChangeTrackToolLevel(map.get(), &state, 5));
    EXPECT_EQ(state.levelSetting, 11);
    EXPECT_EQ(state.cursor.level, 11);
    EXPECT_FALSE(ChangeTrackToolLevel(map.get(), &state, 1)) << "already at the top";
    EXPECT_EQ(land->m_Grid.Height(61, 70), 16);
}

// The track tool meets a station through the rail piece of the station
// cell's row in the station part list: along the station's tracks a
// straight joins, beside its building row nothing joins, and a station cell
// the list cannot answer for refuses the group.
TEST_F(MapToolsTest, TrackJoinsAStationThroughItsPartListVariant)
{
    CTrackGeometry geometry;
    geometry.Build();
    constexpr int kX = 80, kY = 80, kTracks = 2;
    // Cells of the station (anchor (80, 80), two tracks, length 5) by
    // orientation: the rows across are y 80..78 for orientations 0 and 2,
    // x 80..78 for 1 and 3, the building row first for 0 and 1, last for 2
    // and 3.
    struct VariantCase {
        int orientation, x, y, variant;
    } variants[] = {
        {0, 80, 80, 0},  {0, 76, 80, 0},  {0, 80, 79, 32}, {0, 76, 78, 32}, {0, 81, 79, -1}, {0, 80, 77, -1},
        {2, 80, 80, 32}, {2, 78, 79, 32}, {2, 80, 78, 0},  {2, 76, 78, 0},
        {1, 80, 80, 0},  {1, 80, 76, 0},  {1, 79, 80, 37}, {1, 78, 76, 37}, {1, 77, 80, -1},
        {3, 80, 80, 37}, {3, 79, 77, 37}, {3, 78, 80, 0},  {3, 78, 76, 0},
    };
    for (int orientation = 0; orientation < 4; ++orientation) {
        SCOPED_TRACE(testing::Message() << "orientation " << orientation);
        ASSERT_GE(PlaceStationTool(map.get(), 0, kTracks, 5, orientation, kX, kY, 2), 0);
        for (const VariantCase& c : variants)
            if (c.orientation == orientation) {
                EXPECT_EQ(FindStationJoinVariant(map.get(), c.x, c.y, 2), c.variant) << c.x << "," << c.y;
            }
        // A straight at either end of a track row joins the station; one at
        // the end of the building row, or beside the station, meets no end.
        const bool odd = orientation & 1;
        const int straight = odd ? 37 : 32;
        const int trackRow = orientation < 2 ? 79 : 80, buildingRow = orientation < 2 ? 80 : 78;
        struct JoinCase {
            int piece, x, y, joints;
        } joins[] = {
            {straight, odd ? trackRow : 81, odd ? 81 : trackRow, 1},
            {straight, odd ? trackRow : 75, odd ? 75 : trackRow, 1},
            {straight, odd ? buildingRow : 81, odd ? 81 : buildingRow, 0},
            {odd ? 32 : 37, odd ? 81 : 77, odd ? 77 : 81, 0},
        };
        for (const JoinCase& j : joins) {
            SCOPED_TRACE(testing::Message() << "piece " << j.piece << " at " << j.x << "," << j.y);
            int joints = -1;
            EXPECT_EQ(TestTrackGroupJoins(map.get(), j.piece, j.x, j.y, 2, &joints), MAP_TOOL_FREE);
            EXPECT_EQ(joints, j.joints);
            ASSERT_TRUE(PlaceTrackGroup(map.get(), j.piece, j.x, j.y, 2));
            ASSERT_TRUE(Valid());
            EXPECT_EQ(RemoveTrackGroup(map.get(), j.piece, j.x, j.y, 2), 1);
        }
        RemoveToolObject(map.get(), kX, kY, 2);
        ASSERT_TRUE(AllEmpty());
    }

    // Cells the list cannot answer for: a station part it does not hold, and
    // a cell that claims a row past the part's last one. Track that would
    // meet them is refused and nothing is placed.
    BYTE* unknown = map->Cell(2, 100, 100);
    unknown[0] = CELL_STATION;
    unknown[1] = 99;
    EXPECT_EQ(FindStationJoinVariant(map.get(), 100, 100, 2), -1);
    EXPECT_EQ(TestTrackGroupJoins(map.get(), 32, 101, 100, 2, nullptr), MAP_TOOL_REFUSED);
    EXPECT_FALSE(PlaceTrackGroup(map.get(), 32, 101, 100, 2));
    EXPECT_EQ(map->Cell(2, 101, 100)[0], CELL_EMPTY);
    std::fill(unknown, unknown + CELL_BYTES, BYTE(0));

    ASSERT_GE(PlaceStationTool(map.get(), 0, 1, 5, 0, kX, kY, 2), 0);
    BYTE* stray = map->Cell(2, kX, kY - 3);
    stray[0] = CELL_CONTINUATION;
    stray[4] = 0;
    stray[5] = 3;
    EXPECT_EQ(FindStationJoinVariant(map.get(), kX, kY - 3, 2), -1);
    EXPECT_EQ(TestTrackGroupJoins(map.get(), 32, kX + 1, kY - 3, 2, nullptr), MAP_TOOL_REFUSED);
    std::fill(stray, stray + CELL_BYTES, BYTE(0));
    // Off the map and on empty ground there is nothing to join.
    EXPECT_EQ(FindStationJoinVariant(map.get(), -1, 0, 2), -1);
    EXPECT_EQ(FindStationJoinVariant(map.get(), 10, 10, 2), -1);
    EXPECT_EQ(FindStationJoinVariant(map.get(), kX, kY, CELLMAP_LEVELS), -1);
}

// Every point head whose straight runs along either axis, in every view
// rotation: the straight route heads from the head into the group in the
// track's directions (0 +y, 16 +x), the branch leaves within an eighth of a
// turn of it, both turn together with the piece, and the marker's arrow
// points on screen where the view draws the next cell along the straight.
TEST(MapToolDirections, SwitchRoutesAndMarkersFollowTheTracksDirections)
{
    struct Heading {
        int piece, exit, branch, stepX, stepY;  // step: the next cell along an axis straight
    };
    std::vector<Heading> heads;
    int alongAxis[2] = {};  // x, y
    for (int piece = 0; piece <= TRACK_PIECE_LAST; ++piece) {
        int exit = -1, branch = -1;
        if (!GetPointHeadRoute(piece, nullptr, nullptr, nullptr, &exit, &branch))
            continue;
        SCOPED_TRACE(::testing::Message() << "head piece " << piece << " exit " << exit << " branch " << branch);
        const int apart = ((branch - exit + 32) & 63) - 32;
        EXPECT_NE(apart, 0);
        EXPECT_LE(std::abs(apart), 8);
        if (exit % 16 != 0)
            continue;  // a diagonal straight
        const int stepX = exit == 16 ? 1 : exit == 48 ? -1 : 0, stepY = exit == 0 ? 1 : exit == 32 ? -1 : 0;
        // The group goes on from the head along the straight.
        bool onward = false;
        for (int k = 1; k < GetTrackPieceCellCount(piece); ++k) {
            int dx = 0, dy = 0;
            GetTrackPieceCellOffset(piece, k, &dx, &dy);
            onward = onward || (dx == stepX && dy == stepY);
        }
        EXPECT_TRUE(onward);
        ++alongAxis[stepX != 0 ? 0 : 1];
        heads.push_back({piece, exit, branch, stepX, stepY});
    }
    EXPECT_GT(alongAxis[0], 0);
    EXPECT_GT(alongAxis[1], 0);

    // Turning the view turns the straight route and the branch alike, a
    // quarter turn a step, every piece the same way round.
    int turnSign = 0, turned = 0;
    for (const Heading& h : heads)
        for (int r = 1; r < 4; ++r) {
            int exit = -1, branch = -1;
            if (!GetPointHeadRoute(RotatePieceCode(h.piece, r), nullptr, nullptr, nullptr, &exit, &branch))
                continue;
            ++turned;
            const int moved = (exit - h.exit) & 63;
            const int sign = moved == ((16 * r) & 63) ? 1 : moved == ((-16 * r) & 63) ? -1 : 0;
            EXPECT_NE(sign, 0) << h.piece << " turned " << r << " moved " << moved;
            if (r != 2 && sign != 0) {
                if (turnSign == 0) turnSign = sign;
                EXPECT_EQ(sign, turnSign) << h.piece << " turned " << r;
            }
            EXPECT_EQ(moved, (branch - h.branch) & 63) << h.piece << " turned " << r;
        }
    EXPECT_GT(turned, 0);

    // The marker in each rotation: the straight arrow points at the screen
    // position of the next cell along the straight; the branch arrow leans
    // off it, the same way forward.
    for (int rotation = 0; rotation < 4; ++rotation)
        for (const Heading& h : heads) {
            float straight[4][2], branch[4][2];
            ASSERT_TRUE(GetTrackPointMarker(h.piece, 0, rotation, 500, 400, 0, straight));
            ASSERT_TRUE(GetTrackPointMarker(h.piece, 1, rotation, 500, 400, 0, branch));
            const float nextX = float(CalcIsoScreenX(rotation, float(100 + h.stepX), float(100 + h.stepY)) -
                                      CalcIsoScreenX(rotation, 100.0f, 100.0f));
            const float nextY = float(CalcIsoScreenY(rotation, float(100 + h.stepX), float(100 + h.stepY)) -
                                      CalcIsoScreenY(rotation, 100.0f, 100.0f));
            const float ax = straight[0][0] - 500.0f, ay = straight[0][1] - 400.0f;
            const float bx = branch[0][0] - 500.0f, by = branch[0][1] - 400.0f;
            const float cosine = (ax * nextX + ay * nextY) / (std::hypot(ax, ay) * std::hypot(nextX, nextY));
            EXPECT_GT(cosine, 0.999f) << "piece " << h.piece << " rotation " << rotation;
            const float lean = (ax * bx + ay * by) / (std::hypot(ax, ay) * std::hypot(bx, by));
            EXPECT_GT(lean, 0.5f) << "piece " << h.piece << " rotation " << rotation;
            EXPECT_LT(lean, 0.999f) << "piece " << h.piece << " rotation " << rotation;
        }
    // The arrow blinks on 200 ms steps.
    float c[4][2];
    ASSERT_FALSE(heads.empty());
    EXPECT_TRUE(GetTrackPointMarker(heads[0].piece, 0, 0, 0, 0, 199, c));
    EXPECT_FALSE(GetTrackPointMarker(heads[0].piece, 0, 0, 0, 0, 200, c));
}
