// The editing commands of the timetable and track-point editors on a small
// timetable: which entries each writes, what it writes, and its refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cstring>
#include <vector>

#include "world/timetable_edit.h"

namespace {

// Works on station 3 with trains 5 and 7 and tracks 2 and 4 selected, so a command that reaches
// the whole selection returns 2 * 2 = 4.
class TimetableEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Read before anything can fail, because TearDown also runs after a failed ASSERT in SetUp
        // and writes this value back.
        saved = g_TimetableSingleTrack;
        ASSERT_TRUE(table.Construct());
        ResetAllTimetables(&table);
        // Must follow the reset, since ResetAllTimetables leaves the switch at 1 and the tests
        // start with separate timetables per track.
        g_TimetableSingleTrack = 0;
        record = GetTimetableRecord(&table, 3);
        editor.station = 3;
        editor.trains[5] = editor.trains[7] = 1;
        editor.tracks[1] = editor.tracks[3] = 1;  // tracks 2 and 4
    }
    void TearDown() override { g_TimetableSingleTrack = saved; }

    // Takes the track's index, one less than its number.
    uint16_t Word(int train, int index) const { return record->conditions[train][index]; }
    // Lists the set minutes in ascending order, so a whole map can be compared with a literal
    // list. The minute maps are indexed track first and train second, the other way round from the
    // condition words.
    std::vector<int> Minutes(int train, int index) const
    {
        std::vector<int> out;
        for (int m = 0; m < MINUTES_PER_DAY; ++m)
            if (TestMinuteBit(record->minutes[index][train], m)) out.push_back(m);
        return out;
    }

    int32_t saved = 1;
    CStationTimetables table;
    // Points into table, so what the commands write there shows up here without another lookup.
    TimetableRecord* record = nullptr;
    TimetableEditor editor;
};

TEST_F(TimetableEditTest, StopModeAndArrivalBitsGoToTheSelectedEntriesOnly)
{
    // Per-track timetables: trains 5 and 7 on tracks 2 and 4.
    EXPECT_EQ(SetEditorStopMode(editor, &table, 1), 4);
    EXPECT_EQ(SetEditorArrivalDeparture(editor, &table, 1), 4);
    for (int train : {5, 7})
        for (int index : {1, 3}) {
            // The reset word holds stop mode 0 and both arrival and departure bits. Exact equality
            // therefore shows that the old bits of both groups were replaced and not merely added
            // to.
            EXPECT_EQ(Word(train, index), TT_STOP_1 | TT_ARRIVAL) << train << " " << index;
            EXPECT_EQ(editor.stopMode[train][index], 1);
            EXPECT_EQ(editor.arrivalDeparture[train][index], 1);
        }
    // Near misses: a selected train on unselected tracks, an unselected train on a selected track,
    // and the last train.
    for (const auto& [train, index] : {std::pair{5, 0}, std::pair{5, 2}, std::pair{6, 1}, std::pair{59, 3}})
        EXPECT_EQ(Word(train, index), TT_RESET_CONDITIONS) << train << " " << index;

    // One timetable for all tracks: track 1 alone, whichever are selected.
    g_TimetableSingleTrack = 1;
    // Two trains on one track give 2, although track 1 is not among the selected tracks.
    EXPECT_EQ(SetEditorStopMode(editor, &table, 6), 2);
    // Track 1 still has the arrival and departure bits of its reset word, so they are masked out
    // and the stop mode is compared alone.
    EXPECT_EQ(Word(5, 0) & ~(TT_ARRIVAL | TT_DEPARTURE), TT_STOP_6);
    EXPECT_EQ(Word(5, 1), TT_STOP_1 | TT_ARRIVAL) << "track 2 untouched";

    // Refusals change nothing.
    const std::vector<BYTE> before(reinterpret_cast<BYTE*>(record), reinterpret_cast<BYTE*>(record + 1));
    struct Refusal {
        int station, stopMode, arrivalDeparture;
        bool anyTrain;
    } const refusals[] = {
        {3, 7, 4, true},    // values past their ranges
        {3, -1, -1, true},
        {-1, 1, 1, true},   // no station
        {100, 1, 1, true},  // one past the table
        {3, 1, 1, false},   // no train selected
    };
    for (const Refusal& r : refusals) {
        // A copy, so that changing the station or clearing the trains does not carry over into the
        // next row.
        TimetableEditor e = editor;
        e.station = r.station;
        if (!r.anyTrain) std::memset(e.trains, 0, sizeof e.trains);
        EXPECT_EQ(SetEditorStopMode(e, &table, r.stopMode), 0) << r.station << " " << r.stopMode;
        EXPECT_EQ(SetEditorArrivalDeparture(e, &table, r.arrivalDeparture), 0) << r.station;
        // In the rows with a valid station and selection, 60 would be an accepted start and
        // interval. These calls would then rewrite the maps and spoil the comparison with the
        // copy.
        if (r.station != 3 || !r.anyTrain) {
            EXPECT_EQ(SetEditorStartMinute(e, &table, 60), 0) << r.station;
            EXPECT_EQ(SetEditorInterval(e, &table, 60), 0) << r.station;
            EXPECT_EQ(RebuildEditorMinutes(e, &table), 0) << r.station;
        }
    }
    EXPECT_EQ(SetEditorStopMode(editor, nullptr, 1), 0) << "no timetables";
    EXPECT_TRUE(std::equal(before.begin(), before.end(), reinterpret_cast<BYTE*>(record)));
}

TEST_F(TimetableEditTest, StartAndIntervalRebuildTheMinuteMaps)
{
    // Starts are brought into 0..1439 by whole days: -1441 needs two days added to reach 1439. The
    // minutes then run from the start in steps of the interval and stop at the end of the day, so
    // 600 with 120 ends at 1320 because the next step would be 1440.
    struct Case {
        int start, interval;
        std::vector<int> minutes;
    } const cases[] = {
        {600, 0, {600}},                                   // once a day
        {600, 120, {600, 720, 840, 960, 1080, 1200, 1320}},  // none before the start
        {1439, 30, {1439}},
        {-1, 0, {1439}},                                   // wraps to 23:59
        {1440, 720, {0, 720}},                             // wraps to 0:00
        {-1441, 0, {1439}},
        {100, 1440, {100}},                                // a whole day: the start alone
        {0, 1, {}},                                        // every minute (checked below)
    };
    for (const Case& c : cases) {
        // Both setters rebuild the maps, so the first one still uses the start of the previous
        // case. The maps are checked after the second, and an exact match also proves that the
        // previous case's minutes were cleared.
        ASSERT_EQ(SetEditorInterval(editor, &table, c.interval), 4);
        ASSERT_EQ(SetEditorStartMinute(editor, &table, c.start), 4);
        if (c.interval == 1) {
            EXPECT_EQ(Minutes(7, 3).size(), size_t(MINUTES_PER_DAY));
            continue;
        }
        for (int train : {5, 7})
            for (int index : {1, 3}) EXPECT_EQ(Minutes(train, index), c.minutes) << c.start << "/" << c.interval;
        EXPECT_EQ(Minutes(5, 0), std::vector<int>{0}) << "track 1 keeps its reset minute";
        EXPECT_EQ(Minutes(6, 1), std::vector<int>{0}) << "train 6 is not selected";
    }
    // Intervals outside 0..1440 are refused, the maps kept.
    SetEditorInterval(editor, &table, 60);
    SetEditorStartMinute(editor, &table, 1380);
    for (int interval : {-1, -60, 1441, 1 << 20}) EXPECT_EQ(SetEditorInterval(editor, &table, interval), 0);
    EXPECT_EQ(editor.interval[5][1], 60);
    // 1380 + 60 = 1440 is already the next day, which leaves the start alone.
    EXPECT_EQ(Minutes(5, 1), (std::vector<int>{1380}));
    // The map follows the editor's own start and interval when rebuilt.
    editor.interval[5][1] = 20;
    EXPECT_EQ(RebuildEditorMinutes(editor, &table), 4);
    EXPECT_EQ(Minutes(5, 1), (std::vector<int>{1380, 1400, 1420}));
}

TEST_F(TimetableEditTest, ModesAreReadBackFromTheConditionWords)
{
    // The record functions take track numbers from 1, so track 2 is index 1 in the checks below.
    // Writing to the record directly leaves the editor's own copies stale until the refresh.
    SetTimetableStopMode(2, record, 5, 5);   // stop mode without a bit
    SetTimetableDayMode(2, record, 5, 2);    // rest days
    SetTimetableArrivalDeparture(2, record, 5, 2);
    record->conditions[9][3] |= TT_STOP_1 | TT_STOP_2 | TT_WORKING_DAYS | TT_REST_DAYS;  // two of each group
    // The refresh covers all trains and tracks and ignores the selection.
    EXPECT_EQ(RefreshTimetableEditorModes(editor, &table), TIMETABLE_TRAINS * TIMETABLE_TRACKS);
    struct Case {
        int train, index, stop, arrivalDeparture, day;
    } const cases[] = {
        {0, 0, 0, 3, 0},    // the reset word: stop mode 0, both bits, every day
        {5, 1, 5, 2, 2},
        {5, 0, 0, 3, 0},
        {9, 3, -1, 3, -1},  // no single value of its groups
    };
    for (const Case& c : cases) {
        EXPECT_EQ(editor.stopMode[c.train][c.index], c.stop) << c.train << " " << c.index;
        EXPECT_EQ(editor.arrivalDeparture[c.train][c.index], c.arrivalDeparture) << c.train;
        EXPECT_EQ(editor.dayMode[c.train][c.index], c.day) << c.train;
    }
    // One timetable for all tracks: every track shows track 1's word.
    g_TimetableSingleTrack = 1;
    RefreshTimetableEditorModes(editor, &table);
    EXPECT_EQ(editor.stopMode[5][1], 0);
    // Was -1 before the switch; now it comes from track 1's reset word of train 9.
    EXPECT_EQ(editor.dayMode[9][3], 0);
    editor.station = 100;
    EXPECT_EQ(RefreshTimetableEditorModes(editor, &table), 0);
}

TEST_F(TimetableEditTest, PointCommandSetsAndClearsWholeDaysOfTheSelectedTrains)
{
    CPointTable points;
    ASSERT_TRUE(points.Construct());
    ResetPointTable(&points);
    ASSERT_TRUE(AddPointRecord(&points, 10, 20, 2, 3));
    PointRecord* point = FindPointRecord(&points, 10, 20, 2);
    ASSERT_NE(point, nullptr);
    uint8_t trains[POINT_TRAINS] = {};
    trains[0] = trains[59] = 1;
    // Counts the set minutes of one slot over all bytes of its map.
    const auto bits = [&](int slot) {
        size_t n = 0;
        for (BYTE b : point->minutes[slot]) n += std::bitset<8>(b).count();
        return n;
    };
    EXPECT_EQ(SetPointTrainsAllDay(point, trains, 1), 2);
    EXPECT_EQ(bits(0), size_t(MINUTES_PER_DAY));
    EXPECT_EQ(bits(59), size_t(MINUTES_PER_DAY));
    // The test takes slot, minute, hour, in that order, so this asks for 23:59 in slot 59.
    EXPECT_EQ(TestPointMinute(59, 59, 23, point), 1);
    EXPECT_EQ(bits(1), 0u);
    // Gives slot 1 a single minute at 12:00, so the clearing below meets a partly filled map as
    // well as two full ones.
    SetPointMinutes(12, 1, point, 0, 1);
    trains[1] = 1;
    EXPECT_EQ(SetPointTrainsAllDay(point, trains, 0), 3);
    for (int slot : {0, 1, 59}) EXPECT_EQ(bits(slot), 0u) << slot;
    // Refusals: no record, a free record, no selection list.
    EXPECT_EQ(SetPointTrainsAllDay(nullptr, trains, 1), 0);
    EXPECT_EQ(SetPointTrainsAllDay(point, nullptr, 1), 0);
    PointRecord* free = &points.m_pRecords[POINT_RECORD_COUNT - 1];
    // Bit 0 of flags marks a record in use. One record was added to a reset table, so the last one
    // must still be free for the refusal to mean anything.
    ASSERT_EQ(free->flags & 1, 0);
    EXPECT_EQ(SetPointTrainsAllDay(free, trains, 1), 0);
    EXPECT_EQ(std::bitset<8>(free->minutes[0][0]).count(), 0u);
}

}  // namespace
