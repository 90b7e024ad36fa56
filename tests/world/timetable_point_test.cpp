/*
 * Checks the station timetables and the point table, both of which keep a day as a bit map of 1440
 * minutes per train or slot. Writes go through the public functions and are checked twice, through
 * the matching test functions and as raw bytes, which pins the stored layout that the section
 * images share. The timetable tests also depend on the global g_TimetableSingleTrack, which makes
 * conditions, days and months of all tracks share track 1 but leaves the minutes separate. The
 * point tests go on to rebuild records from a cell map and use mincore to count the memory pages
 * the table occupies.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "world/cell_map.h"
#include "world/point_table.h"
#include "world/station_timetables.h"

namespace {

// Hands the tests a reset table and its record 7. Functions take track numbers from 1, while the
// record's arrays are indexed from 0.
struct TimetableFixture : ::testing::Test {
    CStationTimetables table;
    TimetableRecord* r = nullptr;
    void SetUp() override
    {
        ASSERT_TRUE(table.Construct());
        // Cleared before the reset so that the first test can see the reset set it to 1. Tests
        // that need separate tracks must clear it again themselves.
        g_TimetableSingleTrack = 0;
        ResetAllTimetables(&table);
        r = GetTimetableRecord(&table, 7);
        ASSERT_NE(r, nullptr);
    }
};

TEST_F(TimetableFixture, ResetSetsOnlyMidnightAndTheDefaultConditions)
{
    EXPECT_EQ(g_TimetableSingleTrack, 1);
    for (int track : {0, 1, 3, 5}) {
        for (int train : {0, 59}) {
            EXPECT_EQ(TestTimetableMinute(track, 0, 0, r, train), 1);
            EXPECT_EQ(TestTimetableMinute(track, 0, 1, r, train), 0);
            EXPECT_EQ(TestTimetableMinute(track, 12, 0, r, train), 0);
            EXPECT_EQ(TestTimetableMinute(track, 23, 59, r, train), 0);
        }
    }
    // Minute 0 is the top bit of byte 0.
    EXPECT_EQ(r->minutes[0][0][0], 0x80);
    // 0x0200 for stop mode 0, plus 0x08 and 0x04 for arrival and departure. The days and months
    // below have all seven and all twelve bits set.
    EXPECT_EQ(r->conditions[12][3], 0x020C);
    EXPECT_EQ(r->days[12][3], 127);
    EXPECT_EQ(r->months[12][3], 0x0FFF);
    EXPECT_EQ(TestTimetableCondition_0x200(1, r, 0), 1);
    EXPECT_EQ(TestTimetableCondition_0x04(1, r, 0), 1);
    EXPECT_EQ(TestTimetableCondition_0x08(1, r, 0), 1);
    EXPECT_EQ(TestTimetableCondition_0x01(1, r, 0), 0);
    // An empty mask matches nothing, even though all day bits are set.
    EXPECT_EQ(TestTimetableDayBits(1, r, 0, 0), 0);
    EXPECT_EQ(GetTimetableRecord(&table, -1), nullptr);
    // The table has records 0 to 99.
    EXPECT_EQ(GetTimetableRecord(&table, 100), nullptr);
}

TEST_F(TimetableFixture, MinuteRunsStayInsideTheDay)
{
    // Stored byte layout: bit m in byte m / 8, most significant bit first.
    SetTimetableMinutes(0, 9, 2, r, 4, 3);
    // Minutes 9, 10 and 11 are bits 1 to 3 of byte 1, counted from the top: 0x40 + 0x20 + 0x10.
    EXPECT_EQ(r->minutes[1][4][1], 0x70);
    SetTimetableMinutes(23, 58, 2, r, 4, 10);  // runs past midnight: stops at 23:59
    EXPECT_EQ(r->minutes[1][4][179], 0x03);
    EXPECT_EQ(TestTimetableMinute(2, 23, 59, r, 4), 1);
    // 0x80 is the midnight bit from the reset. Of the ten minutes asked for, two fit before
    // midnight; the other eight would have turned this byte into 0xFF.
    EXPECT_EQ(r->minutes[1][5][0], 0x80);  // the next train's map is untouched
    ClearTimetableMinutes(0, 10, 2, r, 4, 1);
    // Minute 10 is bit 0x20, so 0x70 becomes 0x50.
    EXPECT_EQ(r->minutes[1][4][1], 0x50);
    // Hour 24 would be bit 1440, the first bit of train 5's map, which is set. The result 0 shows
    // that the range is checked before the map is read.
    EXPECT_EQ(TestTimetableMinute(2, 24, 0, r, 4), 0);
    // The minute operations never fold the track, whatever the switch says.
    g_TimetableSingleTrack = 1;
    EXPECT_EQ(TestTimetableMinute(1, 0, 9, r, 4), 0);
    EXPECT_EQ(TestTimetableMinute(2, 0, 9, r, 4), 1);
    // Bad trains and tracks change and find nothing.
    SetTimetableMinutes(1, 0, 1, r, 60, 5);
    SetTimetableMinutes(1, 0, 6, r, 0, 5);
    SetTimetableMinutes(1, 0, 1, r, -1, 5);
    EXPECT_EQ(TestTimetableMinute(1, 1, 0, r, 60), 0);
    EXPECT_EQ(TestTimetableMinute(1, 1, 0, r, 0), 0);
}

TEST_F(TimetableFixture, SingleTrackSwitchFoldsConditionsDaysAndMonths)
{
    // With the switch on, a write to track 3 is seen on track 1 and a write to track 1 on track 5.
    // With it off, track 3 keeps its own values, and track 0 still stands for track 1.
    struct Case {
        int singleTrack, setTrack, testTrack, visible;
    } cases[] = {{1, 3, 1, 1}, {1, 1, 5, 1}, {0, 3, 1, 0}, {0, 3, 3, 1}, {0, 0, 1, 1}};
    for (const Case& c : cases) {
        // Starts each case from default values, so a bit left by an earlier case cannot pass for a
        // visible write.
        ResetStationTimetable(r);
        g_TimetableSingleTrack = c.singleTrack;
        SetTimetableCondition_0x40(c.setTrack, r, 9);
        SetTimetableMaskBits(c.setTrack, r, 9, 0x1000);
        // The reset sets all seven day bits, so a write can only be noticed by clearing one. That
        // is why the expected day result below is the inverse of the other two.
        ClearTimetableDayBits(c.setTrack, r, 9, TimetableWeekdayBit(0));
        EXPECT_EQ(TestTimetableCondition_0x40(c.testTrack, r, 9), c.visible) << c.setTrack << "->" << c.testTrack;
        EXPECT_EQ(TestTimetableMaskBits(c.testTrack, r, 9, 0x1000), c.visible);
        EXPECT_EQ(TestTimetableDayBits(c.testTrack, r, 9, 0x40), 1 - c.visible);
    }
    // Weekday numbers start at Sunday but the bits start at Monday, so weekday n uses bit (n + 6)
    // % 7: 0 gives bit 6, 1 gives bit 0 and 6 gives bit 5.
    EXPECT_EQ(TimetableWeekdayBit(0), 0x40);  // Sunday
    EXPECT_EQ(TimetableWeekdayBit(1), 0x01);  // Monday
    EXPECT_EQ(TimetableWeekdayBit(6), 0x20);  // Saturday
}

TEST_F(TimetableFixture, GroupWritersReplaceTheirGroup)
{
    struct Case {
        int stop, arrival, dayMode;
        uint16_t conditions;
        BYTE days;
    } cases[] = {
        {0, 3, 0, 0x020C, 0x7F}, {1, 1, 1, 0x0109, 0x1F}, {4, 2, 2, 0x0484, 0x60},
        {5, 0, 0, 0x0000, 0x7F}, {6, 3, 1, 0x014C, 0x1F},
    };
    // There is no reset between the cases, so bits left from the previous row would break the
    // equality. In the second row stop mode 1 gives 0x01, arrival 0x08 and day mode 1 0x0100,
    // together 0x0109. Stop mode 5 has no bit of its own, hence the 0 in the fourth row.
    for (const Case& c : cases) {
        SetTimetableStopMode(1, r, 2, c.stop);
        SetTimetableArrivalDeparture(1, r, 2, c.arrival);
        SetTimetableDayMode(1, r, 2, c.dayMode);
        EXPECT_EQ(r->conditions[2][0], c.conditions) << c.stop << "/" << c.arrival << "/" << c.dayMode;
        // Day mode 1 leaves Monday to Friday, 0x1F, mode 2 Saturday and Sunday, 0x60, and mode 0
        // the whole week.
        EXPECT_EQ(r->days[2][0], c.days);
    }
    SetTimetableCondition_0x02(1, r, 2);
    EXPECT_EQ(r->conditions[2][0] & 0x0002, 0x0002);
}

TEST_F(TimetableFixture, SectionRoundTripAndRefusal)
{
    SetTimetableMinutes(7, 30, 3, r, 11, 20);
    std::vector<BYTE> image(GetTimetableSectionSize());
    // 100 records of 57900 bytes.
    ASSERT_EQ(image.size(), 5790000u);
    ASSERT_TRUE(WriteTimetableSection(&table, image.data(), image.size()));
    // The minute map of (track index 2, train 11) of record 7 lies at its offset.
    const size_t offset = 7 * 57900 + (2 * 60 + 11) * 180 + (7 * 60 + 30) / 8;
    EXPECT_EQ(image[offset], 0x3F);
    ResetAllTimetables(&table);
    // One byte short is refused, and the check after it shows that the table kept its reset state.
    EXPECT_FALSE(ReadTimetableSection(&table, image.data(), image.size() - 1));
    EXPECT_EQ(TestTimetableMinute(3, 7, 30, r, 11), 0);
    EXPECT_TRUE(ReadTimetableSection(&table, image.data(), image.size()));
    EXPECT_EQ(TestTimetableMinute(3, 7, 30, r, 11), 1);
}

// Starts each test from a reset table with all 500 records free.
struct PointTableFixture : ::testing::Test {
    CPointTable table;
    void SetUp() override
    {
        ASSERT_TRUE(table.Construct());
        ResetPointTable(&table);
    }

    // Pages of the records that hold memory (counted before any read,
    // since a read maps the page it reads).
    size_t ResidentPages() const
    {
        // mincore works on whole pages: it needs a page-aligned start address and fills one byte
        // per page, so the vector's size is rounded up.
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        std::vector<unsigned char> in((POINT_TABLE_BYTES + page - 1) / page);
        EXPECT_EQ(mincore(table.m_pRecords, POINT_TABLE_BYTES, in.data()), 0);
        size_t resident = 0;
        // The low bit tells whether the page is resident; the other bits are not defined for use.
        for (unsigned char c : in)
            resident += c & 1;
        return resident;
    }

    // Copying the table reads all of it, so a page count has to be taken before this call and not
    // after it.
    std::vector<BYTE> Image() const
    {
        std::vector<BYTE> image(POINT_TABLE_BYTES);
        EXPECT_TRUE(WritePointSection(&table, image.data(), image.size()));
        return image;
    }
};

TEST_F(PointTableFixture, RecordsByPosition)
{
    EXPECT_EQ(CountFreePointRecords(&table), 500);
    // A reset record has zeros for its position too, so a search for (0, 0, 0) would hit one if
    // free records were not skipped.
    EXPECT_EQ(FindPointRecord(&table, 0, 0, 0), nullptr);  // reset records are free
    ASSERT_EQ(AddPointRecord(&table, 10, 20, 3, 64), 1);
    EXPECT_EQ(FindPointRecordNth(&table, 10, 20, 3, 0), 0);
    EXPECT_EQ(FindPointRecordNth(&table, 10, 20, 3, 1), -1);
    ASSERT_EQ(AddPointRecord(&table, 11, 20, 3, 64), 1);
    ASSERT_EQ(AddPointRecord(&table, 10, 20, 3, 94), 1);
    // The result is an index into the table, not a running count: the second match at this
    // position is record 2, because record 1 belongs to (11, 20).
    EXPECT_EQ(FindPointRecordNth(&table, 10, 20, 3, 1), 2);
    EXPECT_EQ(CountFreePointRecords(&table), 497);

    // The piece is part of the match, so record 0 at the same position, with piece 64, stays.
    RemovePointRecord(&table, 10, 20, 3, 94);
    EXPECT_EQ(FindPointRecordNth(&table, 10, 20, 3, 1), -1);
    EXPECT_EQ(FindPointRecordNth(&table, 10, 20, 3, 0), 0);
    EXPECT_EQ(FindFreePointRecord(&table), 2);

    // Two records are in use, so 498 more fill the table exactly and the next one is refused.
    for (int i = 0; i < 498; ++i) ASSERT_EQ(AddPointRecord(&table, i, 0, 1, 64), 1);
    EXPECT_EQ(CountFreePointRecords(&table), 0);
    EXPECT_EQ(AddPointRecord(&table, 1, 1, 1, 64), 0);
}

TEST_F(PointTableFixture, MinuteBitsPerSlot)
{
    ASSERT_EQ(AddPointRecord(&table, 1, 2, 3, 64), 1);
    PointRecord* p = FindPointRecord(&table, 1, 2, 3);
    ASSERT_NE(p, nullptr);
    // The setter takes hour, slot, record, minute, count, while the test function takes slot,
    // minute, hour.
    SetPointMinutes(23, 5, p, 59, 1);
    EXPECT_EQ(p->minutes[5][179], 0x01);  // bit 1439: the last bit of byte 179
    EXPECT_EQ(TestPointMinute(5, 59, 23, p), 1);
    EXPECT_EQ(TestPointMinute(6, 59, 23, p), 0);
    EXPECT_EQ(PointSlotHasMinutes(p, 5), 1);
    EXPECT_EQ(PointSlotHasMinutes(p, 6), 0);
    // 90 minutes from 8:00 run over the hour to 9:29. Clearing 30 from 8:30 cuts a gap up to 8:59,
    // so 8:29 and 9:00 on either side of it stay set.
    SetPointMinutes(8, 6, p, 0, 90);
    ClearPointMinutes(8, p, 6, 30, 30);
    EXPECT_EQ(TestPointMinute(6, 29, 8, p), 1);
    EXPECT_EQ(TestPointMinute(6, 30, 8, p), 0);
    EXPECT_EQ(TestPointMinute(6, 0, 9, p), 1);
    EXPECT_EQ(TestPointMinute(60, 0, 9, p), 0);
    EXPECT_EQ(TestPointMinute(-1, 0, 9, p), 0);
}

TEST_F(PointTableFixture, RebuildAndValidateFromTheCellMap)
{
    CCellMap map;
    ASSERT_TRUE(AllocCellMap(&map));
    // Writes a rail cell with its three piece slots, which lie at bytes 1, 6 and 7;
    // CELL_PIECE_NONE marks an empty one.
    auto rail = [&](int x, int y, int layer, BYTE a, BYTE b, BYTE c) {
        BYTE* cell = GetCellAddress(&map, layer, x, y);
        cell[0] = CELL_RAIL;
        cell[1] = a;
        cell[6] = b;
        cell[7] = c;
    };
    rail(5, 5, 2, 32, 64, CELL_PIECE_NONE);   // a straight with a point in the second slot
    rail(6, 5, 2, 32, CELL_PIECE_NONE, CELL_PIECE_NONE);  // no point
    rail(7, 9, 4, 94, CELL_PIECE_NONE, CELL_PIECE_NONE);
    // Pieces 64 and 94 are points and 32 is not, so two of the three cells get a record, whichever
    // slot holds the point.
    RebuildPointTable(&table, &map);
    EXPECT_EQ(CountFreePointRecords(&table), 498);
    ASSERT_NE(FindPointRecord(&table, 5, 5, 2), nullptr);
    EXPECT_EQ(FindPointRecord(&table, 5, 5, 2)->piece, 64);
    EXPECT_EQ(FindPointRecord(&table, 6, 5, 2), nullptr);
    EXPECT_EQ(FindPointRecord(&table, 7, 9, 4)->piece, 94);
    // A second rebuild adds nothing.
    RebuildPointTable(&table, &map);
    EXPECT_EQ(CountFreePointRecords(&table), 498);

    // The point at (7, 9) is gone; the one at (5, 5) moved to the first slot.
    rail(7, 9, 4, 32, CELL_PIECE_NONE, CELL_PIECE_NONE);
    rail(5, 5, 2, 64, CELL_PIECE_NONE, CELL_PIECE_NONE);
    // Validation drops a record whose cell no longer holds its point. It looks through the slots
    // again, so a point that changed slot keeps its record.
    ValidatePointTable(&table, &map);
    EXPECT_EQ(FindPointRecord(&table, 7, 9, 4), nullptr);
    EXPECT_EQ(FindPointRecord(&table, 5, 5, 2)->piece, 64);
    EXPECT_EQ(CountFreePointRecords(&table), 499);
    FreeCellMap(&map);
}

TEST_F(PointTableFixture, SectionAndFileRefuseWrongSizes)
{
    ASSERT_EQ(AddPointRecord(&table, 3, 4, 5, 64), 1);
    std::vector<BYTE> image(GetPointSectionSize());
    ASSERT_EQ(image.size(), 5408000u);
    ASSERT_TRUE(WritePointSection(&table, image.data(), image.size()));
    // A record starts with the in-use flag in byte 0, has its piece in byte 2 and its x position
    // from byte 4.
    EXPECT_EQ(image[0], 1);
    EXPECT_EQ(image[2], 64);
    EXPECT_EQ(image[4], 3);
    // Emptied first, so the count of 500 after the refused read shows that nothing was taken from
    // the image.
    ResetPointTable(&table);
    EXPECT_FALSE(ReadPointSection(&table, image.data(), 100));
    EXPECT_EQ(CountFreePointRecords(&table), 500);
    EXPECT_TRUE(ReadPointSection(&table, image.data(), image.size()));
    EXPECT_EQ(CountFreePointRecords(&table), 499);

    const char* path = "point_table_test.bin";
    ASSERT_TRUE(SavePointTableFile(&table, path));
    ResetPointTable(&table);
    ASSERT_TRUE(LoadPointTableFile(&table, path));
    EXPECT_EQ(CountFreePointRecords(&table), 499);
    // A file one byte short is refused and changes nothing.
    {
        FILE* f = std::fopen(path, "wb");
        std::fwrite(image.data(), 1, image.size() - 1, f);
        std::fclose(f);
    }
    ResetPointTable(&table);
    EXPECT_FALSE(LoadPointTableFile(&table, path));
    EXPECT_EQ(CountFreePointRecords(&table), 500);
    std::remove(path);
}

// The records take memory only for the pages of records in use: a new or
// reset table holds none and reads as zeros, and a section or file read in writes only the
// pages that hold something, after clearing what the table held before.
TEST_F(PointTableFixture, OnlyThePagesOfRecordsInUseHoldMemory)
{
    // Has to come before Image, whose read would map the pages.
    EXPECT_EQ(ResidentPages(), 0u) << "a new table holds memory";
    const std::vector<BYTE> zeros(POINT_TABLE_BYTES, 0);
    EXPECT_TRUE(Image() == zeros) << "a new table does not read as zeros";
    // Three records in use: the first, one in the middle and the last, each
    // with its first and last minute byte set (the last the table's last byte).
    std::vector<BYTE> sparse(POINT_TABLE_BYTES, 0);
    for (int i : {0, 250, POINT_RECORD_COUNT - 1}) {
        BYTE* r = sparse.data() + size_t(i) * sizeof(PointRecord);
        r[0] = 1;
        r[2] = 64;
        r[4] = BYTE(i);
        r[offsetof(PointRecord, minutes)] = 0x80;
        r[sizeof(PointRecord) - 1] = 0x01;
    }
    // A non-zero fill puts content on all pages, so the read that follows must clear them to get
    // back to a few.
    const std::vector<BYTE> busy(POINT_TABLE_BYTES, 0x5A);
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // A record of 10816 bytes needs 3 pages of 4096 bytes, plus one because it need not start on a
    // page boundary. Three records therefore touch at most 12 such pages.
    const size_t mostPages = 3 * ((sizeof(PointRecord) + page - 1) / page + 1);
    const char* path = "point_table_pages_test.bin";
    {
        FILE* f = std::fopen(path, "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(sparse.data(), 1, sparse.size(), f);
        std::fclose(f);
    }
    struct Read {
        const char* how;
        // One signature for both ways of reading, so that the same checks run on each; a reader
        // ignores the argument it has no use for.
        BOOL (*read)(CPointTable*, const std::vector<BYTE>&, const char*);
    } reads[] = {
        {"section", [](CPointTable* t, const std::vector<BYTE>& image, const char*) {
             return ReadPointSection(t, image.data(), image.size());
         }},
        {"file", [](CPointTable* t, const std::vector<BYTE>&, const char* file) { return LoadPointTableFile(t, file); }},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.how);
        ASSERT_TRUE(ReadPointSection(&table, busy.data(), busy.size()));
        // Proves that the table was really full before the sparse image is read in; otherwise the
        // low count afterwards would say nothing about clearing.
        EXPECT_GT(ResidentPages(), mostPages);
        ASSERT_TRUE(r.read(&table, sparse, path));
        const size_t resident = ResidentPages();
        // The three records lie far apart, so they cannot share a page.
        EXPECT_GE(resident, 3u);
        EXPECT_LE(resident, mostPages);
        EXPECT_TRUE(Image() == sparse) << "the table is not the image read in";
        EXPECT_EQ(CountFreePointRecords(&table), POINT_RECORD_COUNT - 3);
        ResetPointTable(&table);
        // The reset must give the pages back, not just fill them with zeros, since zeroed pages
        // would still be resident.
        EXPECT_EQ(ResidentPages(), 0u) << "a reset kept the pages written";
        EXPECT_TRUE(Image() == zeros) << "a reset table does not read as zeros";
        EXPECT_EQ(CountFreePointRecords(&table), POINT_RECORD_COUNT);
    }
    std::remove(path);
}

}  // namespace
