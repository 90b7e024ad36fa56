// The station part pieces: the lists are well formed and agree with the
// piece types and the station part entries they describe; the look-ups
// refuse what the lists do not hold; object part records become draw
// descriptors at a cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

#include "world/cell_map.h"
#include "world/piece_type_table.h"
#include "world/station_part_pieces.h"
#include "world/station_table.h"
#include "world/track_pieces.h"

namespace {

class StationPartPiecesTest : public ::testing::Test {
protected:
    void SetUp() override { types.Load(nullptr, nullptr); }
    CPieceTypeTable types;
};

// Every row ends where it should, keys are unique, each direction's cell
// rows end by -1 with nothing after it, the rows across are the part's
// footprint across in that direction, track rows carry the straight of
// their direction, and every joining part is a row of the list that joins
// back, of the same kind and length.
TEST_F(StationPartPiecesTest, RowsAreWellFormedAndAgreeWithThePieceTypes)
{
    int ints = 0;
    const int32_t* list = GetStationPartPieceList(&ints);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ((ints - 1) % STATION_PIECE_ROW_INTS, 0);
    const int rows = (ints - 1) / STATION_PIECE_ROW_INTS;
    EXPECT_EQ(rows, CountStationPartPieces());
    EXPECT_EQ(list[ints - 1], STATION_PIECE_LIST_END);

    std::set<int> keys;
    for (int r = 0; r < rows; ++r) {
        const int32_t* row = list + r * STATION_PIECE_ROW_INTS;
        const int key = row[0];
        SCOPED_TRACE(testing::Message() << "key " << key);
        ASSERT_GE(key, 0);
        EXPECT_TRUE(keys.insert(key).second);
        EXPECT_EQ(FindStationPartPiece(key), row);
        ASSERT_NE(types.FindRecord(CELL_STATION, key), PIECE_INDEX_NONE);
        // Rows across: orientation 0 counts the footprint's rows, 1 its
        // columns (sizes exchanged for odd orientations).
        const int across[2] = {GetPieceSizeY(&types, CELL_STATION, key, 0), GetPieceSizeX(&types, CELL_STATION, key, 1)};
        const int straight[2] = {32, RotatePieceCode(32, 1)};
        for (int d = 0; d < 2; ++d) {
            const int32_t* cells = row + (d ? STATION_PIECE_CELLS_1 : STATION_PIECE_CELLS_0);
            const int n = CountStationPartCellRows(key, d);
            EXPECT_EQ(n, across[d]) << "direction " << d;
            ASSERT_LT(n, STATION_PIECE_CELL_ROWS);
            for (int i = 0; i < STATION_PIECE_CELL_ROWS; ++i) {
                if (i >= n) {
                    EXPECT_EQ(cells[i], STATION_PIECE_LIST_END) << d << " " << i;
                    continue;
                }
                EXPECT_TRUE(cells[i] == 0 || cells[i] == straight[d]) << d << " " << i;
                EXPECT_EQ(GetStationPartJoinVariant(key, d, i), cells[i]);
            }
            // The station heads carry a track in every row but the building's.
            if (key <= 4) {
                EXPECT_EQ(cells[0], 0);
                for (int i = 1; i < n; ++i)
                    EXPECT_EQ(cells[i], straight[d]);
                EXPECT_EQ(n, key + 2);
            }
        }
        int32_t joins[STATION_PIECE_JOIN_INTS] = {};
        const int j = GetStationPartJoins(key, joins, STATION_PIECE_JOIN_INTS);
        ASSERT_GE(j, 0);
        ASSERT_LT(j, STATION_PIECE_JOIN_INTS);
        for (int k = j; k < STATION_PIECE_JOIN_INTS; ++k)
            EXPECT_EQ(row[STATION_PIECE_JOINS + k], STATION_PIECE_LIST_END);
        EXPECT_EQ(GetStationPartNext(key), j ? joins[0] : -1);
        for (int k = 0; k < j; ++k) {
            const int other = joins[k];
            ASSERT_NE(FindStationPartPiece(other), nullptr) << other;
            int32_t back[STATION_PIECE_JOIN_INTS] = {};
            const int m = GetStationPartJoins(other, back, STATION_PIECE_JOIN_INTS);
            EXPECT_NE(std::find(back, back + m, key), back + m) << other << " does not join back";
            EXPECT_EQ(GetStationPieceGroup(other), GetStationPieceGroup(key)) << other;
            EXPECT_EQ(GetPieceSizeX(&types, CELL_STATION, other, 0), GetPieceSizeX(&types, CELL_STATION, key, 0));
        }
    }
    // Every station part the piece types know has its row.
    for (int s = 0; s < types.GetTypeCount(CELL_STATION); ++s)
        if (types.FindRecord(CELL_STATION, s) != PIECE_INDEX_NONE) {
            EXPECT_TRUE(keys.count(s)) << s;
        }
}

TEST_F(StationPartPiecesTest, LookUpsRefuseWhatTheListDoesNotHold)
{
    for (int key : {-1, 33, 99, 999, STATION_PIECE_LIST_END, 1 << 30}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(FindStationPartPiece(key), nullptr);
        EXPECT_EQ(CountStationPartCellRows(key, 0), -1);
        EXPECT_EQ(GetStationPartJoinVariant(key, 0, 0), -1);
        EXPECT_EQ(GetStationPartJoins(key, nullptr, 0), -1);
        EXPECT_EQ(GetStationPartNext(key), -1);
        EXPECT_EQ(GetStationPieceGroup(key), -1);
    }
    struct Case {
        int key, direction, across, variant;
    } cases[] = {
        {4, 0, 0, 0},  {4, 0, 5, 32},  {4, 0, 6, -1}, {4, 1, 5, 37}, {4, 2, 1, -1}, {4, -1, 1, -1},
        {0, 0, 1, 32}, {0, 0, 2, -1},  {0, 1, -1, -1}, {6, 0, 0, 0}, {6, 0, 1, -1}, {19, 1, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetStationPartJoinVariant(c.key, c.direction, c.across), c.variant)
            << c.key << " " << c.direction << " " << c.across;
    // Joins are written only up to the room given.
    int32_t one[1] = {-7};
    EXPECT_EQ(GetStationPartJoins(6, one, 1), 1);
    EXPECT_EQ(one[0], 7);
    EXPECT_EQ(GetStationPartJoins(6, nullptr, 0), 2);
    EXPECT_EQ(GetStationPartNext(20), -1);
}

// The pair list ends at a pair start, names each piece once with a kind
// 0..3, and gives every part of the station part entries of a style that
// style as its kind; the heads belong to no one kind.
TEST_F(StationPartPiecesTest, PieceGroupsAreTheStationKindsOfTheParts)
{
    int ints = 0;
    const int32_t* pairs = GetStationPieceGroupList(&ints);
    ASSERT_EQ(ints % 2, 1);
    EXPECT_EQ(pairs[ints - 1], STATION_PIECE_LIST_END);
    std::set<int> pieces;
    for (int i = 0; i + 1 < ints; i += 2) {
        EXPECT_TRUE(pieces.insert(pairs[i]).second) << pairs[i];
        EXPECT_NE(FindStationPartPiece(pairs[i]), nullptr) << pairs[i];
        EXPECT_GE(pairs[i + 1], 0);
        EXPECT_LT(pairs[i + 1], STATION_KINDS);
    }
    for (int head = 0; head <= 4; ++head)
        EXPECT_EQ(GetStationPieceGroup(head), -1);
    int checked = 0;
    for (int style = 0; style < STATION_KINDS; ++style)
        for (int tracks = 1; tracks <= STATION_MAX_TRACKS; ++tracks)
            for (int length : {5, 7}) {
                const StationPartEntry* e = GetStationTypeTableEntry(tracks, style, length);
                ASSERT_NE(e, nullptr);
                for (int i = 0; i < STATION_PART_RECORDS && e->parts[i].code != 0; ++i)
                    if (e->parts[i].code == CELL_STATION) {
                        EXPECT_EQ(GetStationPieceGroup(e->parts[i].subtype), style) << e->parts[i].subtype;
                        ++checked;
                    }
            }
    EXPECT_GT(checked, 100);
}

// Each kind's object parts are the parts of its one-track station of
// length 5, in the entry's order, each a cell row back from the anchor.
TEST_F(StationPartPiecesTest, ObjectPartsAreTheSmallestStationOfEachKind)
{
    for (int kind = 0; kind < STATION_KINDS; ++kind) {
        SCOPED_TRACE(kind);
        int ints = 0;
        const int32_t* list = GetStationObjectParts(kind, &ints);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ((ints - 1) % OBJECT_PART_RECORD_INTS, 0);
        EXPECT_EQ(list[ints - 1], OBJECT_PART_LIST_END);
        const StationPartEntry* e = GetStationTypeTableEntry(1, kind, 5);
        ASSERT_NE(e, nullptr);
        int n = 0;
        while (n < STATION_PART_RECORDS && e->parts[n].code != 0)
            ++n;
        ASSERT_EQ((ints - 1) / OBJECT_PART_RECORD_INTS, n);
        for (int i = 0; i < n; ++i) {
            const int32_t* r = list + i * OBJECT_PART_RECORD_INTS;
            const StationPart& p = e->parts[i];
            EXPECT_EQ(std::vector<int32_t>(r, r + OBJECT_PART_RECORD_INTS),
                      (std::vector<int32_t>{0, p.row, 5, 1, p.code, p.subtype, p.mirror}))
                << i;
        }
    }
    int ints = 7;
    EXPECT_EQ(GetStationObjectParts(4, &ints), nullptr);
    EXPECT_EQ(ints, 0);
    EXPECT_EQ(GetStationObjectParts(-1, nullptr), nullptr);
}

TEST(ObjectPartDescriptors, RecordsBecomeDescriptorsAtTheCellUpToThe999End)
{
    const int32_t two[] = {1, -2, 5, 1, 5, 7, 0, -3, 0, 2, 3, 6, 32, 1, 999};
    const int32_t none[] = {999};
    const int32_t endless[] = {1, -2, 5, 1, 5, 7, 0};
    const int32_t cut[] = {1, -2, 5, 1, 5, 7, 0, 4, 999};             // the end is not at a record start
    const int32_t endInData[] = {999, 2, 5, 1, 5, 7, 0, 999};          // a first value of 999 ends it
    const int32_t tail[] = {1, -2, 5, 1, 5, 7, 0, 999, 1, 2, 3, 4, 5};  // nothing after the end is read
    struct Case {
        const char* what;
        const int32_t* list;
        int ints, x, y, capacity;
        int count;
        std::vector<std::vector<int32_t>> descriptors;
    } cases[] = {
        {"two records", two, 15, 100, 50, 4, 2, {{101, 48, 5, 1, 5, 7, 16, 0}, {97, 50, 2, 3, 6, 32, 16, 1}}},
        {"at the map's corner", two, 15, 0, 0, 2, 2, {{1, -2, 5, 1, 5, 7, 16, 0}, {-3, 0, 2, 3, 6, 32, 16, 1}}},
        {"an empty list", none, 1, 10, 10, 0, 0, {}},
        {"no end", endless, 7, 10, 10, 4, -1, {}},
        {"no end within the length given", two, 14, 10, 10, 4, -1, {}},
        {"the end inside a record", cut, 9, 10, 10, 4, -1, {}},
        {"999 as the first value", endInData, 8, 10, 10, 4, 0, {}},
        {"values after the end", tail, 13, 10, 20, 1, 1, {{11, 18, 5, 1, 5, 7, 16, 0}}},
        {"less room than records", two, 15, 10, 10, 1, -1, {}},
        {"no list", nullptr, 15, 10, 10, 4, -1, {}},
        {"no length", two, 0, 10, 10, 4, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t out[4][OBJECT_PART_DESCRIPTOR_INTS];
        for (auto& d : out)
            std::fill(std::begin(d), std::end(d), -5);
        ASSERT_LE(c.capacity, 4);
        EXPECT_EQ(BuildObjectPartDescriptors(c.list, c.ints, c.x, c.y, out, c.capacity), c.count);
        for (size_t i = 0; i < c.descriptors.size(); ++i)
            EXPECT_EQ(std::vector<int32_t>(out[i], out[i] + OBJECT_PART_DESCRIPTOR_INTS), c.descriptors[i]) << i;
        // Refused or beyond the count: nothing written.
        for (size_t i = c.descriptors.size(); i < 4; ++i)
            EXPECT_EQ(out[i][0], -5) << i;
    }
    // The station kinds' lists convert whole.
    int ints = 0;
    const int32_t* local = GetStationObjectParts(0, &ints);
    int32_t out[8][OBJECT_PART_DESCRIPTOR_INTS];
    EXPECT_EQ(BuildObjectPartDescriptors(local, ints, 40, 40, out, 8), (ints - 1) / OBJECT_PART_RECORD_INTS);
    EXPECT_EQ(out[0][6], OBJECT_PART_DESCRIPTOR_LEVEL);
}

}  // namespace
