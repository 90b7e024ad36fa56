/*
 * Edits and tests the minute bitmaps and the condition, day and month flags that each station
 * record keeps per track and train. Callers fetch a record with GetTimetableRecord and pass it to
 * the set, clear and test functions, which find their entry through four small lookup helpers; a
 * null from a helper makes an edit do nothing and a test return 0. Construct has to succeed before
 * a record can be fetched, and ResetAllTimetables then fills in the starting entries. The section
 * and file functions pass the whole table on as one raw block.
 */
#include "world/station_timetables.h"

#include <cstring>
#include <new>

#include "world/raw_image.h"

// Shared by every record. Changing it moves no data: flags written for track 3 while it is set sit
// in column 0, and once it is 0 track 3 reads its own column 2.
int32_t g_TimetableSingleTrack = 1;

namespace {

// Track 5 gives 4 and track 6 gives -1, so callers must test for a negative index before using it.
int MinuteTrackIndex(int track) { return track <= 0 ? 0 : track > TIMETABLE_TRACKS ? -1 : track - 1; }

// In single-track mode even track 9 maps to 0, so a flag operation accepts a track that a minute
// operation refuses.
int FlagTrackIndex(int track) { return g_TimetableSingleTrack ? 0 : MinuteTrackIndex(track); }

bool ValidTrain(int train) { return train >= 0 && train < TIMETABLE_TRAINS; }

BYTE* MinuteMap(TimetableRecord* r, int track, int train)
{
    const int i = MinuteTrackIndex(track);
    return r && i >= 0 && ValidTrain(train) ? r->minutes[i][train] : nullptr;
}

uint16_t* Conditions(TimetableRecord* r, int track, int train)
{
    const int i = FlagTrackIndex(track);
    return r && i >= 0 && ValidTrain(train) ? &r->conditions[train][i] : nullptr;
}

BYTE* Days(TimetableRecord* r, int track, int train)
{
    const int i = FlagTrackIndex(track);
    return r && i >= 0 && ValidTrain(train) ? &r->days[train][i] : nullptr;
}

uint16_t* Months(TimetableRecord* r, int track, int train)
{
    const int i = FlagTrackIndex(track);
    return r && i >= 0 && ValidTrain(train) ? &r->months[train][i] : nullptr;
}

// The group bits the editing commands write as one value.
constexpr uint16_t kStopModeBits[7] = {0x0200, 0x0001, 0x0010, 0x0020, 0x0400, 0x0000, 0x0040};
// The union of the table above, 0x0671. A new mode bit must be added here too, or switching modes
// would leave it set. Mode 5 has no bit and just clears the group.
constexpr uint16_t kStopModeGroup = 0x0200 | 0x0001 | 0x0010 | 0x0020 | 0x0400 | 0x0040;
constexpr uint16_t kArrivalDepartureBits[4] = {0x0000, 0x0008, 0x0004, 0x000C};
constexpr uint16_t kDayModeBits[3] = {0x0000, 0x0100, 0x0080};
// Seven days, Monday to Friday (bits 0..4), then Saturday and Sunday (bits 5 and 6), in the same
// mode order as kDayModeBits.
constexpr BYTE kDayModeDays[3] = {0x7F, 0x1F, 0x60};

// The bits must lie inside the group, since they are ORed in without masking.
void WriteGroup(uint16_t* flags, uint16_t group, uint16_t bits)
{
    if (flags)
        *flags = uint16_t((*flags & ~group) | bits);
}

}  // namespace

// Minute 485 (08:05) is byte 60, mask 0x80 >> 5 = 0x04. A zero or negative count changes nothing.
void SetMinuteRun(BYTE* map, int first, int count, bool set)
{
    if (!map)
        return;
    for (int k = 0; k < count; ++k) {
        const int b = first + k;
        // Minutes before midnight are skipped but still use up the count: first -2 with count 5
        // touches minutes 0, 1 and 2.
        if (b < 0)
            continue;
        // There is no wrap into the next day: first 1438 with count 5 touches 1438 and 1439.
        if (b >= MINUTES_PER_DAY)
            break;
        const BYTE mask = BYTE(0x80 >> (b % 8));
        if (set)
            map[b / 8] |= mask;
        else
            map[b / 8] &= BYTE(~mask);
    }
}

CStationTimetables::~CStationTimetables() { Destroy(); }

BOOL CStationTimetables::Construct()
{
    // A repeated call keeps the existing records. The trailing () zeroes a new table, and nothrow
    // turns a failed allocation into a FALSE result instead of an exception.
    if (!m_pRecords)
        m_pRecords = new (std::nothrow) TimetableRecord[TIMETABLE_COUNT]();
    return m_pRecords != nullptr;
}

void CStationTimetables::Destroy()
{
    // Clearing the pointer lets the destructor run after an explicit Destroy, and lets Construct
    // allocate again.
    delete[] m_pRecords;
    m_pRecords = nullptr;
}

TimetableRecord* GetTimetableRecord(CStationTimetables* table, int station)
{
    if (!table || !table->m_pRecords || station < 0 || station >= TIMETABLE_COUNT)
        return nullptr;
    return &table->m_pRecords[station];
}

void ResetStationTimetable(TimetableRecord* record)
{
    if (!record)
        return;
    for (int track = 1; track <= TIMETABLE_TRACKS; ++track) {
        for (int train = 0; train < TIMETABLE_TRAINS; ++train) {
            std::memset(record->minutes[track - 1][train], 0, MINUTE_MAP_BYTES);
            // Each cleared map gets minute 0 back, so after a reset every train has a single entry
            // at 00:00 (first byte 0x80).
            SetTimetableMinutes(0, 0, track, record, train, 1);
        }
    }
    std::memset(record->reserved, 0, sizeof record->reserved);
    for (int train = 0; train < TIMETABLE_TRAINS; ++train) {
        for (int i = 0; i < TIMETABLE_TRACKS; ++i) {
            // Written straight into all five columns, because the flag setters would reach just
            // column 0 in single-track mode. 0x020C is stop mode 0 together with arrival/departure
            // value 3.
            record->conditions[train][i] = TT_RESET_CONDITIONS;
            record->days[train][i] = 0x7F;
            record->months[train][i] = 0x0FFF;
        }
    }
}

void ResetAllTimetables(CStationTimetables* table)
{
    // Done before the table check, so the mode returns to single track even without a table.
    g_TimetableSingleTrack = 1;
    if (!table || !table->m_pRecords)
        return;
    for (int i = 0; i < TIMETABLE_COUNT; ++i)
        ResetStationTimetable(&table->m_pRecords[i]);
}

void SetTimetableMinutes(int hour, int minute, int track, TimetableRecord* record, int train, int count)
{
    SetMinuteRun(MinuteMap(record, track, train), hour * 60 + minute, count, true);
}

void ClearTimetableMinutes(int hour, int minute, int track, TimetableRecord* record, int train, int count)
{
    SetMinuteRun(MinuteMap(record, track, train), hour * 60 + minute, count, false);
}

int TestTimetableMinute(int track, int hour, int minute, const TimetableRecord* record, int train)
{
    const BYTE* map = MinuteMap(const_cast<TimetableRecord*>(record), track, train);
    return map ? TestMinuteBit(map, hour * 60 + minute) : 0;
}

void SetTimetableMaskBits(int track, TimetableRecord* record, int train, uint16_t mask)
{
    if (uint16_t* m = Months(record, track, train))
        *m |= mask;
}

void ClearTimetableMaskBits(int track, TimetableRecord* record, int train, uint16_t mask)
{
    if (uint16_t* m = Months(record, track, train))
        *m &= uint16_t(~mask);
}

int TestTimetableMaskBits(int track, const TimetableRecord* record, int train, uint16_t mask)
{
    // The result is 1 as soon as one bit of the mask is set: mask 0x0003 matches an entry that has
    // January but not February.
    const uint16_t* m = Months(const_cast<TimetableRecord*>(record), track, train);
    return m && (*m & mask) ? 1 : 0;
}

void SetTimetableDayBits(int track, TimetableRecord* record, int train, BYTE bits)
{
    if (BYTE* d = Days(record, track, train))
        *d |= bits;
}

void ClearTimetableDayBits(int track, TimetableRecord* record, int train, BYTE bits)
{
    if (BYTE* d = Days(record, track, train))
        *d &= BYTE(~bits);
}

int TestTimetableDayBits(int track, const TimetableRecord* record, int train, BYTE bits)
{
    const BYTE* d = Days(const_cast<TimetableRecord*>(record), track, train);
    return d && (*d & bits) ? 1 : 0;
}

void SetTimetableCondition(int track, TimetableRecord* record, int train, uint16_t bit)
{
    if (uint16_t* c = Conditions(record, track, train))
        *c |= bit;
}

void ClearTimetableCondition(int track, TimetableRecord* record, int train, uint16_t bit)
{
    if (uint16_t* c = Conditions(record, track, train))
        *c &= uint16_t(~bit);
}

int TestTimetableCondition(int track, const TimetableRecord* record, int train, uint16_t bit)
{
    const uint16_t* c = Conditions(const_cast<TimetableRecord*>(record), track, train);
    return c && (*c & bit) ? 1 : 0;
}

void SetTimetableStopMode(int track, TimetableRecord* record, int train, int mode)
{
    if (mode < 0 || mode > 6)
        return;
    // Flags outside the group survive: 0x020C with mode 2 becomes 0x000C | 0x0010 = 0x001C.
    WriteGroup(Conditions(record, track, train), kStopModeGroup, kStopModeBits[mode]);
}

void SetTimetableArrivalDeparture(int track, TimetableRecord* record, int train, int value)
{
    if (value < 0 || value > 3)
        return;
    // The group is TT_DEPARTURE | TT_ARRIVAL: value 1 sets arrival, 2 departure, 3 both and 0
    // neither.
    WriteGroup(Conditions(record, track, train), 0x000C, kArrivalDepartureBits[value]);
}

void SetTimetableDayMode(int track, TimetableRecord* record, int train, int mode)
{
    if (mode < 0 || mode > 2)
        return;
    WriteGroup(Conditions(record, track, train), 0x0180, kDayModeBits[mode]);
    // The flags and the day set change together so that they agree. Bit 7 is no weekday and is
    // kept: 0xFF with mode 1 becomes 0x9F.
    if (BYTE* d = Days(record, track, train))
        *d = BYTE((*d & 0x80) | kDayModeDays[mode]);
}

size_t GetTimetableSectionSize() { return TIMETABLE_TABLE_BYTES; }

BOOL WriteTimetableSection(const CStationTimetables* table, BYTE* dest, size_t size)
{
    return table ? WriteRawSection(table->m_pRecords, TIMETABLE_TABLE_BYTES, dest, size) : FALSE;
}

const BYTE* TimetableSectionBlock(const CStationTimetables* table, size_t size)
{
    return table ? RawSectionBlock(table->m_pRecords, TIMETABLE_TABLE_BYTES, size) : nullptr;
}

BYTE* TimetableSectionTarget(CStationTimetables* table, size_t size)
{
    return table ? RawSectionTarget(table->m_pRecords, TIMETABLE_TABLE_BYTES, size) : nullptr;
}

BOOL ReadTimetableSection(CStationTimetables* table, const BYTE* source, size_t size)
{
    return table ? ReadRawSection(table->m_pRecords, TIMETABLE_TABLE_BYTES, source, size) : FALSE;
}

BOOL SaveTimetablesFile(const CStationTimetables* table, const char* path)
{
    return table ? SaveRawImageFile(path, table->m_pRecords, TIMETABLE_TABLE_BYTES) : FALSE;
}

BOOL LoadTimetablesFile(CStationTimetables* table, const char* path)
{
    return table ? LoadRawImageFile(path, table->m_pRecords, TIMETABLE_TABLE_BYTES) : FALSE;
}
