/*
 * Checks how station records are handed out, found and stored, and how a station's geometry
 * follows from its record and its cells. The table fixture resets a table and its timetables
 * before each test, so slots start at 0. The geometry fixture has no table: it writes an anchor
 * cell by hand and points a record at it, because orientation is read from the cell while platform
 * corners take their sizes from the record. The map fixture makes its table and piece types the
 * current ones, so that placing a station writes cells and removing its anchor frees the record.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/engine.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/piece_type_table.h"
#include "world/station_table.h"
#include "world/station_timetables.h"

namespace {

// Construct() comes before the resets, which need the records to exist. A failed ASSERT in SetUp
// keeps the test body from running.
struct StationTableFixture : ::testing::Test {
    CStationTable table;
    CStationTimetables timetables;
    void SetUp() override
    {
        ASSERT_TRUE(table.Construct());
        ASSERT_TRUE(timetables.Construct());
        ResetStationTable(&table);
        ResetAllTimetables(&timetables);
    }
};

TEST_F(StationTableFixture, ResetLeavesEveryRecordFree)
{
    EXPECT_EQ(CountFreeStations(&table), 100);
    const StationRecord& r = table.m_pRecords[42];
    EXPECT_EQ(r.flags, 0u);
    EXPECT_EQ(r.x, -1);
    EXPECT_EQ(r.y, -1);
    EXPECT_EQ(r.layer, -1);
    EXPECT_EQ(r.slot, -1);
    EXPECT_STREQ(r.name, "Station");
    // Entry t belongs to t + 1 tracks: three parts for each track and one for the building, so 3 *
    // 1 + 1 = 4 up to 3 * 5 + 1 = 16.
    const int expectedParts[5] = {4, 7, 10, 13, 16};
    for (int t = 0; t < 5; ++t) EXPECT_EQ(table.m_PartCounts[t], expectedParts[t]);
}

TEST_F(StationTableFixture, CreateFindAndRemove)
{
    // After the two tables come the style, the track count, x, y and layer; the platform length is
    // last. The number in the default name is the slot plus one, so slot 0 becomes "Station 001".
    const int a = CreateStation(&table, &timetables, 1, 3, 40, 50, 2, 0, 0, 6);
    const int b = CreateStation(&table, &timetables, 0, 2, 60, 70, 2, 0, 0, 3);
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    EXPECT_STREQ(table.m_pRecords[0].name, "Station 001");
    EXPECT_EQ(table.m_pRecords[0].state.platformLength, 7);  // 6 becomes 7
    EXPECT_EQ(table.m_pRecords[1].state.platformLength, 5);  // below 5 becomes 5
    EXPECT_EQ(CountFreeStations(&table), 98);

    StationRecord* found = FindStation(&table, 60, 70, 2);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(GetStationIndex(&table, found), 1);
    // The layer is part of the key: the same x and y one layer up finds nothing.
    EXPECT_EQ(FindStation(&table, 60, 70, 3), nullptr);

    EXPECT_EQ(RemoveStation(&table, 40, 50, 2), 1);
    // A second removal finds no station at the position and reports 0 instead of touching another
    // record.
    EXPECT_EQ(RemoveStation(&table, 40, 50, 2), 0);
    // The freed record no longer answers at its old position nor by pointer.
    EXPECT_EQ(FindStation(&table, 40, 50, 2), nullptr);
    EXPECT_EQ(GetStationIndex(&table, &table.m_pRecords[0]), -1);
    // Free records hold -1 for x, y and layer, so a search that compared positions without
    // skipping free records would return one of them here.
    EXPECT_EQ(FindStation(&table, -1, -1, -1), nullptr);
    // The next station takes the freed first slot.
    EXPECT_EQ(CreateStation(&table, &timetables, 2, 1, 10, 10, 4, 0, 0, 5), 0);
}

TEST_F(StationTableFixture, TableFullAndBadSlots)
{
    // Slots are handed out in ascending order, so station i lands in slot i and the hundredth
    // fills the table.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(CreateStation(&table, &timetables, 0, 1, i, 0, 2, 0, 0, 5), i);
    EXPECT_EQ(CountFreeStations(&table), 0);
    EXPECT_EQ(CreateStation(&table, &timetables, 0, 1, 5, 5, 2, 0, 0, 5), -1);
    // These two calls pass 1 with -1 and 100, the numbers just outside the slot range 0..99.
    EXPECT_EQ(CreateStation(&table, &timetables, 0, 1, 5, 5, 2, 1, -1, 5), -1);
    EXPECT_EQ(CreateStation(&table, &timetables, 0, 1, 5, 5, 2, 1, 100, 5), -1);
    EXPECT_EQ(GetStationRecord(&table, -1), nullptr);
    EXPECT_EQ(GetStationRecord(&table, 100), nullptr);
    // A record that does not lie in the table's own array has no index, whatever its contents.
    StationRecord outside{};
    EXPECT_EQ(GetStationIndex(&table, &outside), -1);
}

TEST_F(StationTableFixture, CreatingResetsTheTimetableRecord)
{
    // The timetable record shares its index with the station's slot. Record 0 is changed before
    // any station exists, so the later difference can come from nothing but CreateStation taking
    // slot 0.
    TimetableRecord* tt = GetTimetableRecord(&timetables, 0);
    SetTimetableMinutes(8, 0, 1, tt, 3, 10);
    ASSERT_EQ(TestTimetableMinute(1, 8, 5, tt, 3), 1);
    ASSERT_EQ(CreateStation(&table, &timetables, 0, 1, 5, 5, 2, 0, 0, 5), 0);
    // The mark set above is gone and 0, 0 reads as set: a reset timetable is not an empty one.
    EXPECT_EQ(TestTimetableMinute(1, 8, 5, tt, 3), 0);
    EXPECT_EQ(TestTimetableMinute(1, 0, 0, tt, 3), 1);
}

// An entry lists its parts from the farthest row to the anchor's row 0. With two tracks, rows -2
// and -1 each hold a track piece (6, 32) between two station parts, the building (5, 5) follows on
// row 0, and a zero code ends the list.
TEST(StationParts, EntriesFollowTheStyleAndLength)
{
    // Country style, length 5, two tracks.
    const StationPart expected[] = {{5, 6, 1, -2}, {6, 32, 0, -2}, {5, 7, 1, -2}, {5, 7, 0, -1},
                                    {6, 32, 0, -1}, {5, 6, 0, -1}, {5, 5, 0, 0}, {0, 0, 0, 0}};
    const StationPartEntry* e = GetStationTypeTableEntry(2, 0, 5);
    ASSERT_NE(e, nullptr);
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(e->parts[i].code, expected[i].code) << i;
        EXPECT_EQ(e->parts[i].subtype, expected[i].subtype) << i;
        EXPECT_EQ(e->parts[i].mirror, expected[i].mirror) << i;
        EXPECT_EQ(e->parts[i].row, expected[i].row) << i;
    }
    // Length 7 has its own subtypes, as style 0 shows with building 21 against 5 at length 5. The
    // odd track counts here start with the building's subtype plus two (24 and 26), while the
    // two-track entry above starts with plus one (5 and 6).
    struct Case {
        int tracks, style, length, building, firstSubtype;
    } cases[] = {
        {1, 1, 7, 24, 26},  // city length 7: one odd track starts with its separator
        {1, 2, 5, 14, 16},  // underground
        {3, 3, 6, 11, 13},  // length 6 reads the length-5 tables
        {5, 0, 7, 21, 23},
    };
    for (const Case& c : cases) {
        const StationPartEntry* entry = GetStationTypeTableEntry(c.tracks, c.style, c.length);
        ASSERT_NE(entry, nullptr);
        // Three parts for each track come first, so the building sits at index 3 * tracks: for
        // five tracks that is 15, and index 16 holds the end code.
        const int last = 3 * c.tracks;
        EXPECT_EQ(entry->parts[last].subtype, c.building) << c.style << "/" << c.length;
        EXPECT_EQ(entry->parts[last].row, 0);
        EXPECT_EQ(entry->parts[last + 1].code, 0);
        EXPECT_EQ(entry->parts[0].subtype, c.firstSubtype);
    }
    // Track counts run from 1 to 5 and styles from 0 to 3; a value just outside either range gives
    // null, not the nearest entry.
    EXPECT_EQ(GetStationTypeTableEntry(0, 0, 5), nullptr);
    EXPECT_EQ(GetStationTypeTableEntry(6, 0, 5), nullptr);
    EXPECT_EQ(GetStationTypeTableEntry(1, 4, 5), nullptr);
    EXPECT_EQ(GetStationTypeTableEntry(1, -1, 5), nullptr);
}

struct StationGeometryFixture : ::testing::Test {
    CCellMap map;
    StationRecord station{};
    void SetUp() override { ASSERT_TRUE(AllocCellMap(&map)); }
    void TearDown() override { FreeCellMap(&map); }
    // Writes the anchor's code, subtype and orientation into the map and gives the record the same
    // position. The two must agree, because the geometry functions go from the record's x, y and
    // layer to the cell to learn the orientation. An anchor placed earlier elsewhere is not
    // erased.
    void PlaceAnchor(int x, int y, int layer, int orientation, int subtype)
    {
        BYTE* c = GetCellAddress(&map, layer, x, y);
        c[0] = CELL_STATION;
        c[1] = BYTE(subtype);
        c[2] = BYTE(orientation);
        c[6] = c[7] = CELL_PIECE_NONE;
        station.x = x;
        station.y = y;
        station.layer = layer;
        station.flags = 1;
    }
};

TEST_F(StationGeometryFixture, FootprintAtEachOrientation)
{
    // The side across the tracks is one cell longer than the track count, for the building's row.
    // Orientation 0 with five tracks and length 5 from (100, 100) gives columns 96..100 and rows
    // 95..100, so 5 by 6; orientation 3 with two tracks gives 98..100 by 96..100, so 3 by 5.
    struct Case {
        int orientation, tracks, length, x0, y0, w, h;
    } cases[] = {
        // Covered columns and rows: even orientations x-(L-1)..x by y-t..y,
        // odd ones x-t..x by y-(L-1)..y.
        {0, 5, 5, 96, 95, 5, 6},   {2, 3, 5, 96, 97, 5, 4}, {1, 5, 7, 95, 94, 6, 7},
        {3, 2, 5, 98, 96, 3, 5},   {0, 1, 7, 94, 99, 7, 2}, {1, 1, 5, 99, 96, 2, 5},
    };
    for (const Case& c : cases) {
        // The subtype stays 5 in each case while the expected size changes, so the size has to
        // come from the record's tracks and platform length.
        PlaceAnchor(100, 100, 2, c.orientation, 5);
        station.tracks = c.tracks;
        station.state.platformLength = c.length;
        int o = -1, x0 = 0, y0 = 0, w = 0, h = 0;
        GetPlatformCorners(&map, &station, &o, &x0, &y0, &w, &h);
        EXPECT_EQ(o, c.orientation);
        EXPECT_EQ(x0, c.x0) << c.orientation << " t" << c.tracks << " L" << c.length;
        EXPECT_EQ(y0, c.y0) << c.orientation << " t" << c.tracks << " L" << c.length;
        EXPECT_EQ(w, c.w) << c.orientation << " t" << c.tracks << " L" << c.length;
        EXPECT_EQ(h, c.h) << c.orientation << " t" << c.tracks << " L" << c.length;
    }
}

TEST_F(StationGeometryFixture, PlatformEndsAndDistances)
{
    PlaceAnchor(100, 80, 3, 0, 5);
    station.state.platformLength = 7;
    // With length 7 the platform covers x 94..100 at even orientations and y 74..80 at odd ones.
    // Direction 1 therefore leads to x 101, 3 to x 93, 0 to y 81 and 2 to y 73.
    struct Case {
        int orientation, direction;
        bool applies;
        int px, py, distance;
    } cases[] = {
        // The cell beyond each end and the distance of a position from the
        // end it enters from.
        // The cell just beyond either end lies one step outside: -1.
        {0, 1, true, 101, 80, -1}, {0, 3, true, 93, 80, -1}, {0, 0, false, 98, 80, -1}, {0, 2, false, 98, 80, -1},
        {1, 0, true, 100, 81, -1}, {1, 2, true, 100, 73, -1}, {1, 1, false, 100, 78, -1},
        {2, 1, true, 101, 78, -1}, {3, 2, true, 100, 73, -1},
    };
    for (const Case& c : cases) {
        // Changing the orientation byte in the anchor's cell is enough to turn the station; the
        // record stays as it is.
        GetCellAddress(&map, 3, 100, 80)[2] = BYTE(c.orientation);
        // GetPlatformNextCell sets just the coordinate along the platform. The odd starting values
        // 500 and 600 show that the other one is left alone, so a caller must fill it in.
        int px = 500, py = 600;
        GetPlatformNextCell(&map, &station, c.direction, &px, &py);
        const bool even = (c.orientation & 1) == 0;
        // A direction across the platform has no next cell, which is reported as -999 in the
        // coordinate along it.
        if (!c.applies) {
            EXPECT_EQ(even ? px : py, -999) << c.orientation << "/" << c.direction;
        } else if (even) {
            EXPECT_EQ(px, c.px);
            EXPECT_EQ(py, 600);
        } else {
            EXPECT_EQ(px, 500);
            EXPECT_EQ(py, c.py);
        }
        // The distance is also -1 for a direction across the platform, so -1 alone does not tell
        // that case from a position one step outside.
        EXPECT_EQ(GetPlatformDistance(&map, &station, c.direction, c.px, c.py), c.distance)
            << c.orientation << "/" << c.direction;
    }
    // Positions on the platform (anchor 100, 80, length 7).
    struct Point {
        // The distance runs to the end that the direction points to. At x 97, direction 1 gives
        // 100 - 97 = 3 and direction 3 gives 97 - 94 = 3; at y 76, direction 0 gives 80 - 76 = 4
        // and direction 2 gives 76 - 74 = 2.
        int orientation, direction, px, py, distance;
    } points[] = {{0, 1, 97, 80, 3}, {0, 3, 97, 80, 3}, {2, 1, 100, 80, 0}, {2, 3, 94, 80, 0},
                  {1, 0, 100, 76, 4}, {3, 2, 100, 76, 2}};
    for (const Point& p : points) {
        GetCellAddress(&map, 3, 100, 80)[2] = BYTE(p.orientation);
        EXPECT_EQ(GetPlatformDistance(&map, &station, p.direction, p.px, p.py), p.distance)
            << p.orientation << "/" << p.direction;
    }
}

TEST_F(StationGeometryFixture, PlatformCellIndexThroughContinuationCells)
{
    PlaceAnchor(50, 60, 2, 2, 3);
    // A continuation cell two rows up, pointing back at the anchor.
    BYTE* c = GetCellAddress(&map, 2, 50, 58);
    c[0] = CELL_CONTINUATION;
    // Bytes 4 and 5 hold the x and y steps to the anchor as sign and magnitude: 50 + 0 and 58 + 2
    // lead to (50, 60).
    c[4] = EncodeSignedMagnitude(0);
    c[5] = EncodeSignedMagnitude(2);
    int o = -1;
    EXPECT_EQ(GetPlatformCellIndex(&map, 50, 58, 2, &o), 2);  // n + y - anchor y = 4 + 58 - 60
    // The orientation reported is the anchor's; the continuation cell was never given one.
    EXPECT_EQ(o, 2);
    EXPECT_EQ(GetPlatformCellIndex(&map, 50, 60, 2, nullptr), 4);
    EXPECT_EQ(GetPlatformCellOffset(&map, 50, 60, 2), 0);
    // Turning the anchor to orientation 0 reverses the count: its own index goes from 4 to 0,
    // while the cell two rows up keeps 2, being in the middle.
    GetCellAddress(&map, 2, 50, 60)[2] = 0;
    EXPECT_EQ(GetPlatformCellIndex(&map, 50, 58, 2, nullptr), 2);  // anchor y - y
    EXPECT_EQ(GetPlatformCellIndex(&map, 50, 60, 2, nullptr), 0);
    EXPECT_EQ(GetPlatformCellOffset(&map, 50, 60, 2), 1);
    EXPECT_EQ(GetStationRailPiece(&map, 50, 60, 2), 32);
    // Odd orientations run along y, so the straight becomes 37, which is piece 32 turned once.
    GetCellAddress(&map, 2, 50, 60)[2] = 3;
    EXPECT_EQ(GetStationRailPiece(&map, 50, 60, 2), 37);
    // The station a part cell belongs to.
    CStationTable table;
    ASSERT_TRUE(table.Construct());
    ResetStationTable(&table);
    // The station is created without timetables or a map. The cells written by hand above still
    // lead to it, because the look-up goes from a cell to its anchor and then searches the table
    // for the anchor's position.
    ASSERT_EQ(CreateStation(&table, nullptr, 0, 3, 50, 60, 2, 0, 0, 5), 0);
    EXPECT_EQ(FindStationIndexAt(&table, &map, 50, 58, 2), 0);
    EXPECT_EQ(FindStationIndexAt(&table, &map, 50, 60, 2), 0);
    EXPECT_EQ(FindStationIndexAt(&table, &map, 10, 10, 2), -1);
    // No station part here.
    EXPECT_EQ(GetPlatformCellIndex(&map, 10, 10, 2, nullptr), -1);
    // An offset of 0 is also what the anchor gives at orientation 2, so it does not show that a
    // station is missing; the index and the rail piece do, with -1.
    EXPECT_EQ(GetPlatformCellOffset(&map, 10, 10, 2), 0);
    EXPECT_EQ(GetStationRailPiece(&map, 10, 10, 2), -1);
}

TEST_F(StationTableFixture, SectionRefusesWrongSizes)
{
    ASSERT_EQ(CreateStation(&table, &timetables, 3, 4, 7, 8, 2, 0, 0, 7), 0);
    std::vector<BYTE> image(GetStationSectionSize());
    // The size works out at 412 bytes for each of the 100 records. The station is in slot 0, so
    // the offsets below count from the start of the image.
    ASSERT_EQ(image.size(), 41200u);
    EXPECT_TRUE(WriteStationSection(&table, image.data(), image.size()));
    EXPECT_FALSE(WriteStationSection(&table, image.data(), image.size() - 1));
    // Field offsets of the stored record.
    int32_t value;
    std::memcpy(&value, image.data() + 4, 4);
    EXPECT_EQ(value, 4);
    std::memcpy(&value, image.data() + 232, 4);
    EXPECT_EQ(value, 7);
    // Twelve bytes take in the terminating zero after the eleven characters.
    EXPECT_EQ(std::memcmp(image.data() + 28, "Station 001", 12), 0);

    // The table is emptied first, so that a refused read which had still copied records would show
    // in the free count.
    ResetStationTable(&table);
    EXPECT_FALSE(ReadStationSection(&table, image.data(), image.size() - 1));
    EXPECT_FALSE(ReadStationSection(&table, image.data(), image.size() + 1));
    EXPECT_EQ(CountFreeStations(&table), 100);
    EXPECT_TRUE(ReadStationSection(&table, image.data(), image.size()));
    EXPECT_NE(FindStation(&table, 7, 8, 2), nullptr);
}


// The fixture's table on a cell map, installed with the piece types (the
// footprint of the station's piece type) while the test runs.
class StationMapFixture : public StationTableFixture {
protected:
    // The base SetUp runs first because it builds the table that is made current here.
    // RemoveCellObject is given a map and no table, so it can reach the station's record only
    // through the global pointer.
    void SetUp() override
    {
        StationTableFixture::SetUp();
        ASSERT_TRUE(AllocCellMap(&map));
        types.Load(nullptr, nullptr);
        saved = g_StationTable;
        savedTypes = g_PieceTypeTable;
        g_PieceTypeTable = &types;
        g_StationTable = &table;
    }
    void TearDown() override
    {
        // The old pointers go back before the fixture's members are destroyed, so no global is
        // left pointing at them.
        g_StationTable = saved;
        g_PieceTypeTable = savedTypes;
        FreeCellMap(&map);
        StationTableFixture::TearDown();
    }
    CCellMap map;
    CPieceTypeTable types;
    CStationTable* saved = nullptr;
    CPieceTypeTable* savedTypes = nullptr;
};

TEST_F(StationMapFixture, CreatingWithAMapPlacesTheStationsCells)
{
    // Orientation 1 with three tracks and length 5 covers x 117..120 and y 86..90 from the anchor
    // (120, 90), which puts (119, 89) inside.
    const int slot = CreateStationOnMap(&table, &timetables, &map, 1, 3, 1, 120, 90, 4, 0, 0, 5);
    ASSERT_EQ(slot, 0);
    const BYTE* anchor = GetCellAddress(&map, 4, 120, 90);
    EXPECT_EQ(anchor[0], CELL_STATION);
    EXPECT_EQ(anchor[1], 2);  // tracks - 1
    EXPECT_EQ(anchor[2], 1);
    // A cell inside the footprint resolves to the station.
    EXPECT_EQ(GetCellAddress(&map, 4, 119, 89)[0], CELL_CONTINUATION);
    EXPECT_EQ(FindStationIndexAt(&table, &map, 119, 89, 4), 0);
    EXPECT_EQ(GetPlatformCellIndex(&map, 119, 89, 4, nullptr), 1);  // anchor x - x
    // Removing the anchor's object takes the record with it.
    RemoveCellObject(&map, 120, 90, 4, 1);
    EXPECT_EQ(FindStation(&table, 120, 90, 4), nullptr);
    EXPECT_EQ(CountFreeStations(&table), 100);
}

TEST_F(StationMapFixture, ALengthSevenStationCoversSevenCellsOfTrack)
{
    // A line of track along x on row 59; a two-track station of length 7
    // at orientation 0 with its anchor at (110, 60) covers x 104..110.
    for (int x = 95; x < 120; ++x)
        PlaceCellObject(&map, CELL_RAIL, 32, 0, x, 59, 2, 0, 0);
    const int slot = CreateStationOnMap(&table, &timetables, &map, 1, 2, 0, 110, 60, 2, 0, 0, 7);
    ASSERT_EQ(slot, 0);
    struct Case {
        int x, y;
        // Two tracks and the building cover rows 58..60. Columns 103 and 111 are the first ones
        // outside at either end, and their rail must survive the placement.
        int station;  // -1 none
    } const cases[] = {{110, 59, 0}, {104, 59, 0}, {104, 58, 0}, {104, 60, 0}, {103, 59, -1}, {111, 59, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(FindStationIndexAt(&table, &map, c.x, c.y, 2), c.station) << c.x << "," << c.y;
        if (c.station < 0) {
            EXPECT_EQ(GetCellAddress(&map, 2, c.x, c.y)[0], c.y == 59 ? CELL_RAIL : CELL_EMPTY) << c.x;
        }
    }
    EXPECT_EQ(GetPlatformCellIndex(&map, 104, 59, 2, nullptr), 1);
    // Built again at the same anchor: one record, the same seven cells.
    EXPECT_EQ(CreateStationOnMap(&table, &timetables, &map, 1, 2, 0, 110, 60, 2, 0, 0, 7), 0);
    EXPECT_EQ(CountFreeStations(&table), 99);
    EXPECT_EQ(FindStationIndexAt(&table, &map, 104, 58, 2), 0);
    // Removal clears all seven columns.
    RemoveCellObject(&map, 110, 60, 2, 1);
    // Row 59 carried rail before the station was built; removal leaves those cells empty and does
    // not put the rail back.
    for (int x = 104; x <= 110; ++x)
        EXPECT_EQ(GetCellAddress(&map, 2, x, 59)[0], CELL_EMPTY) << x;
}

}  // namespace
