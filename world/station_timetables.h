// Station timetables: one record per station (same index as the station
// table) with, for each of five tracks and 60 train slots, the minutes of
// the day at which the train is scheduled there, and per train and track
// the condition flags, the weekdays and the months the entry applies on.
// Owned by the engine pointer table (g_StationTimetables), made and reset by
// world creation. The 100 records are save section 16 byte for byte.
//
// Track arguments are 1..5 (index t - 1; 0 and below read index 0). While
// g_TimetableSingleTrack is set the condition, day and month operations use
// track index 0 whatever track they are given; the minute operations never
// do. A minute map holds 1,440 bits, bit hour * 60 + minute, most
// significant bit of each byte first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wintypes.h"

constexpr int TIMETABLE_TRACKS = 5;
constexpr int TIMETABLE_TRAINS = 60;
constexpr int MINUTE_MAP_BYTES = 180;
constexpr int MINUTES_PER_DAY = 1440;

struct TimetableRecord {
    BYTE minutes[TIMETABLE_TRACKS][TIMETABLE_TRAINS][MINUTE_MAP_BYTES];
    uint16_t conditions[TIMETABLE_TRAINS][TIMETABLE_TRACKS];
    BYTE days[TIMETABLE_TRAINS][TIMETABLE_TRACKS];    // bit 0 Monday .. bit 6 Sunday
    uint16_t months[TIMETABLE_TRAINS][TIMETABLE_TRACKS];  // bit m - 1 for month m
    BYTE reserved[2400];
};
static_assert(sizeof(TimetableRecord) == 57900);
static_assert(offsetof(TimetableRecord, conditions) == 54000);
static_assert(offsetof(TimetableRecord, days) == 54600);
static_assert(offsetof(TimetableRecord, months) == 54900);
static_assert(offsetof(TimetableRecord, reserved) == 55500);

constexpr int TIMETABLE_COUNT = 100;
constexpr size_t TIMETABLE_TABLE_BYTES = sizeof(TimetableRecord) * TIMETABLE_COUNT;  // 5,790,000

// Condition flag bits.
constexpr uint16_t TT_STOP_1 = 0x0001;
constexpr uint16_t TT_ON_OFF = 0x0002;
constexpr uint16_t TT_DEPARTURE = 0x0004;
constexpr uint16_t TT_ARRIVAL = 0x0008;
constexpr uint16_t TT_STOP_2 = 0x0010;
constexpr uint16_t TT_STOP_3 = 0x0020;
constexpr uint16_t TT_STOP_6 = 0x0040;
constexpr uint16_t TT_REST_DAYS = 0x0080;
constexpr uint16_t TT_WORKING_DAYS = 0x0100;
constexpr uint16_t TT_STOP_0 = 0x0200;
constexpr uint16_t TT_STOP_4 = 0x0400;
constexpr uint16_t TT_RESET_CONDITIONS = 0x020C;

extern int32_t g_TimetableSingleTrack;

class CStationTimetables {
public:
    CStationTimetables() = default;
    ~CStationTimetables();
    CStationTimetables(const CStationTimetables&) = delete;
    CStationTimetables& operator=(const CStationTimetables&) = delete;

    BOOL Construct();
    void Destroy();

    TimetableRecord* m_pRecords = nullptr;  // TIMETABLE_COUNT, owned
};

// Record of station 0..99, nullptr for any other index.
TimetableRecord* GetTimetableRecord(CStationTimetables* table, int station);

void ResetStationTimetable(TimetableRecord* record);
void ResetAllTimetables(CStationTimetables* table);

// Runs of minutes from hour:minute; the run stops at the end of the day.
void SetTimetableMinutes(int hour, int minute, int track, TimetableRecord* record, int train, int count);
void ClearTimetableMinutes(int hour, int minute, int track, TimetableRecord* record, int train, int count);
int TestTimetableMinute(int track, int hour, int minute, const TimetableRecord* record, int train);

void SetTimetableMaskBits(int track, TimetableRecord* record, int train, uint16_t mask);
void ClearTimetableMaskBits(int track, TimetableRecord* record, int train, uint16_t mask);
int TestTimetableMaskBits(int track, const TimetableRecord* record, int train, uint16_t mask);
void SetTimetableDayBits(int track, TimetableRecord* record, int train, BYTE bits);
void ClearTimetableDayBits(int track, TimetableRecord* record, int train, BYTE bits);
int TestTimetableDayBits(int track, const TimetableRecord* record, int train, BYTE bits);

// The condition flags of (train, track): one set, clear and test per bit.
void SetTimetableCondition(int track, TimetableRecord* record, int train, uint16_t bit);
void ClearTimetableCondition(int track, TimetableRecord* record, int train, uint16_t bit);
int TestTimetableCondition(int track, const TimetableRecord* record, int train, uint16_t bit);

#define TB_TIMETABLE_CONDITION(suffix, bit)                                                                  \
    inline void SetTimetableCondition_##suffix(int t, TimetableRecord* r, int n) { SetTimetableCondition(t, r, n, bit); } \
    inline void ClearTimetableCondition_##suffix(int t, TimetableRecord* r, int n) { ClearTimetableCondition(t, r, n, bit); } \
    inline int TestTimetableCondition_##suffix(int t, const TimetableRecord* r, int n) { return TestTimetableCondition(t, r, n, bit); }
TB_TIMETABLE_CONDITION(0x01, 0x0001)
TB_TIMETABLE_CONDITION(0x02, 0x0002)
TB_TIMETABLE_CONDITION(0x04, 0x0004)
TB_TIMETABLE_CONDITION(0x08, 0x0008)
TB_TIMETABLE_CONDITION(0x10, 0x0010)
TB_TIMETABLE_CONDITION(0x20, 0x0020)
TB_TIMETABLE_CONDITION(0x40, 0x0040)
TB_TIMETABLE_CONDITION(0x80, 0x0080)
TB_TIMETABLE_CONDITION(0x100, 0x0100)
TB_TIMETABLE_CONDITION(0x200, 0x0200)
TB_TIMETABLE_CONDITION(0x400, 0x0400)
#undef TB_TIMETABLE_CONDITION

// Group writers of the editing commands: each writes its group's bits and
// clears the group's others. Stop mode 0..6, arrival/departure 0..3, day
// mode 0 every day, 1 working days, 2 rest days (also sets the day set).
void SetTimetableStopMode(int track, TimetableRecord* record, int train, int mode);
void SetTimetableArrivalDeparture(int track, TimetableRecord* record, int train, int value);
void SetTimetableDayMode(int track, TimetableRecord* record, int train, int mode);

// Day-of-week bit of a calendar weekday (0 Sunday .. 6 Saturday).
inline BYTE TimetableWeekdayBit(int weekday) { return BYTE(1u << ((weekday + 6) % 7)); }

// Save section 16: the raw table; Read refuses any other size.
size_t GetTimetableSectionSize();
BOOL WriteTimetableSection(const CStationTimetables* table, BYTE* dest, size_t size);
const BYTE* TimetableSectionBlock(const CStationTimetables* table, size_t size);  // the records (null for another size)
BYTE* TimetableSectionTarget(CStationTimetables* table, size_t size);  // the same, for a load to read in place
BOOL ReadTimetableSection(CStationTimetables* table, const BYTE* source, size_t size);
BOOL SaveTimetablesFile(const CStationTimetables* table, const char* path);
BOOL LoadTimetablesFile(CStationTimetables* table, const char* path);

// Minute-of-day bitmaps shared with the track-point table.
void SetMinuteRun(BYTE* map, int first, int count, bool set);
inline int TestMinuteBit(const BYTE* map, int m)
{
    return (m >= 0 && m < MINUTES_PER_DAY && (map[m / 8] & (0x80 >> (m % 8)))) ? 1 : 0;
}
