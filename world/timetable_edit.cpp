/*
 * Applies the timetable editor's commands to the selected entries of one station, keeping the
 * station's record and the editor's own tables in step. The setters check or wrap their value,
 * then go through ForSelectedEntries, which visits the selected pairs of train and track and
 * counts them. Start and interval live in the editor, and a change to either rebuilds the minute
 * map from both. RefreshTimetableEditorModes goes the other way, from condition words to editor,
 * and SetPointTrainsAllDay works on a track point's record without the editor.
 */
#include "world/timetable_edit.h"

#include <cstring>

namespace {

// The index is the stop mode. Mode 5 has no bit of its own: it is the state in which the whole
// group is clear, so DecodeStopMode answers 5 for a word without stop bits.
constexpr uint16_t kStopModeBits[TIMETABLE_STOP_MODES] = {TT_STOP_0, TT_STOP_1, TT_STOP_2, TT_STOP_3,
                                                          TT_STOP_4, 0,         TT_STOP_6};
constexpr uint16_t kStopModeGroup = TT_STOP_0 | TT_STOP_1 | TT_STOP_2 | TT_STOP_3 | TT_STOP_4 | TT_STOP_6;

// Runs `edit` (record, train, track index) over the selected entries of the
// selected station; answers how many.
template <typename Edit>
int ForSelectedEntries(const TimetableEditor& editor, CStationTimetables* table, Edit edit)
{
    TimetableRecord* record = GetTimetableRecord(table, editor.station);
    if (!record)
        return 0;
    int written = 0;
    for (int train = 0; train < TIMETABLE_TRAINS; ++train) {
        if (!editor.trains[train])
            continue;
        for (int track = 0; track < TIMETABLE_TRACKS; ++track) {
            // In single-track mode track 0 is edited even when no track is selected, and the other
            // tracks are skipped.
            const bool edited = g_TimetableSingleTrack ? track == 0 : editor.tracks[track] != 0;
            if (!edited)
                continue;
            edit(record, train, track);
            ++written;
        }
    }
    return written;
}

void RebuildEntry(const TimetableEditor& editor, TimetableRecord* record, int train, int track)
{
    BYTE* map = record->minutes[track][train];
    // The map is emptied first, so minutes of an earlier start or interval do not remain; a start
    // outside the day then leaves the entry with no minutes at all.
    std::memset(map, 0, MINUTE_MAP_BYTES);
    const int start = editor.start[train][track];
    const int interval = editor.interval[train][track];
    if (start < 0 || start >= MINUTES_PER_DAY)
        return;
    // Without an interval the start is the only minute.
    const int step = interval > 0 ? interval : MINUTES_PER_DAY;
    // The run stops at midnight and does not carry over: start 1430 with interval 5 sets 1430 and
    // 1435 only.
    for (int minute = start; minute < MINUTES_PER_DAY; minute += step)
        SetMinuteRun(map, minute, 1, true);
}

int DecodeStopMode(uint16_t word)
{
    const uint16_t bits = word & kStopModeGroup;
    for (int mode = 0; mode < TIMETABLE_STOP_MODES; ++mode)
        if (bits == kStopModeBits[mode])
            return mode;
    return -1;
}

int DecodeDayMode(uint16_t word)
{
    const uint16_t bits = word & (TT_WORKING_DAYS | TT_REST_DAYS);
    return bits == 0 ? 0 : bits == TT_WORKING_DAYS ? 1 : bits == TT_REST_DAYS ? 2 : -1;
}

}  // namespace

int SetEditorStopMode(TimetableEditor& editor, CStationTimetables* table, int mode)
{
    if (mode < 0 || mode >= TIMETABLE_STOP_MODES)
        return 0;
    return ForSelectedEntries(editor, table, [&](TimetableRecord* record, int train, int track) {
        // The record functions count tracks from 1, the editor's arrays from 0.
        SetTimetableStopMode(track + 1, record, train, mode);
        editor.stopMode[train][track] = static_cast<int8_t>(mode);
    });
}

int SetEditorArrivalDeparture(TimetableEditor& editor, CStationTimetables* table, int value)
{
    if (value < 0 || value > 3)
        return 0;
    return ForSelectedEntries(editor, table, [&](TimetableRecord* record, int train, int track) {
        SetTimetableArrivalDeparture(track + 1, record, train, value);
        editor.arrivalDeparture[train][track] = static_cast<int8_t>(value);
    });
}

int SetEditorStartMinute(TimetableEditor& editor, CStationTimetables* table, int minute)
{
    // The remainder of a negative number is negative in C++, hence the second step: -1 gives -1,
    // then 1439.
    const int wrapped = (minute % MINUTES_PER_DAY + MINUTES_PER_DAY) % MINUTES_PER_DAY;
    return ForSelectedEntries(editor, table, [&](TimetableRecord* record, int train, int track) {
        // The new start has to be stored before RebuildEntry, which reads it from the editor.
        editor.start[train][track] = static_cast<int16_t>(wrapped);
        RebuildEntry(editor, record, train, track);
    });
}

int SetEditorInterval(TimetableEditor& editor, CStationTimetables* table, int minutes)
{
    if (minutes < 0 || minutes > TIMETABLE_MAX_INTERVAL)
        return 0;
    return ForSelectedEntries(editor, table, [&](TimetableRecord* record, int train, int track) {
        editor.interval[train][track] = static_cast<int16_t>(minutes);
        RebuildEntry(editor, record, train, track);
    });
}

int RebuildEditorMinutes(TimetableEditor& editor, CStationTimetables* table)
{
    return ForSelectedEntries(editor, table, [&](TimetableRecord* record, int train, int track) {
        RebuildEntry(editor, record, train, track);
    });
}

int RefreshTimetableEditorModes(TimetableEditor& editor, CStationTimetables* table)
{
    // Reads all trains and tracks, whatever is selected. Start and interval are left as they are,
    // since the condition words do not hold them.
    const TimetableRecord* record = GetTimetableRecord(table, editor.station);
    if (!record)
        return 0;
    for (int train = 0; train < TIMETABLE_TRAINS; ++train)
        for (int track = 0; track < TIMETABLE_TRACKS; ++track) {
            // The condition word as the train reads it (track 1's while one
            // timetable serves all tracks).
            const uint16_t word = record->conditions[train][g_TimetableSingleTrack ? 0 : track];
            editor.stopMode[train][track] = static_cast<int8_t>(DecodeStopMode(word));
            const bool arrival = (word & TT_ARRIVAL) != 0, departure = (word & TT_DEPARTURE) != 0;
            editor.arrivalDeparture[train][track] = static_cast<int8_t>((arrival ? 1 : 0) + (departure ? 2 : 0));
            editor.dayMode[train][track] = static_cast<int8_t>(DecodeDayMode(word));
        }
    return TIMETABLE_TRAINS * TIMETABLE_TRACKS;
}

int SetPointTrainsAllDay(PointRecord* record, const uint8_t* trains, int set)
{
    // Bit 0 of the flags must be set for the record to be written.
    if (!record || !(record->flags & 1) || !trains)
        return 0;
    int written = 0;
    for (int train = 0; train < POINT_TRAINS; ++train) {
        if (!trains[train])
            continue;
        std::memset(record->minutes[train], set ? 0xFF : 0x00, sizeof record->minutes[train]);
        ++written;
    }
    return written;
}
