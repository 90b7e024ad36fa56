// The editing commands of the station timetable editor and of the track-point
// editor: the editor's selection (a station, its trains and tracks), the
// start minute and interval of each of its entries with the minute maps
// rebuilt from them, the stop mode and the arrival and departure bits of the
// selected entries, and every minute of the selected trains at a point. The
// editor's table of modes mirrors the timetable's condition words.
//
// Each command answers the number of timetable entries (or point trains) it
// wrote; 0 when it refuses: no record for the selected station, nothing
// selected, or a value outside its range. A refusal changes nothing.
#pragma once

#include <cstdint>

#include "world/point_table.h"
#include "world/station_timetables.h"

// An entry is one (train, track) of the selected station's timetable.
// With one timetable for all tracks (g_TimetableSingleTrack set) only track 1
// is edited, whichever tracks are selected.
struct TimetableEditor {
    int32_t station = -1;                           // 0..99, -1 none
    uint8_t trains[TIMETABLE_TRAINS] = {};          // 1: selected
    uint8_t tracks[TIMETABLE_TRACKS] = {};          // 1: selected
    int16_t start[TIMETABLE_TRAINS][TIMETABLE_TRACKS] = {};     // minute of the day 0..1439
    int16_t interval[TIMETABLE_TRAINS][TIMETABLE_TRACKS] = {};  // minutes, 0: once a day
    // What the condition words of each entry say (RefreshTimetableEditorModes).
    int8_t stopMode[TIMETABLE_TRAINS][TIMETABLE_TRACKS] = {};   // 0..6, -1 no group value
    int8_t arrivalDeparture[TIMETABLE_TRAINS][TIMETABLE_TRACKS] = {};  // 0..3
    int8_t dayMode[TIMETABLE_TRAINS][TIMETABLE_TRACKS] = {};    // 0..2, -1 no group value
};

// Stop modes as the editor offers them, and their count.
constexpr int TIMETABLE_STOP_MODES = 7;
constexpr int TIMETABLE_MAX_INTERVAL = MINUTES_PER_DAY;

int SetEditorStopMode(TimetableEditor& editor, CStationTimetables* table, int mode);
// Arrival and departure: 0 neither, 1 arrival, 2 departure, 3 both.
int SetEditorArrivalDeparture(TimetableEditor& editor, CStationTimetables* table, int value);
// The start minute of the selected entries, wrapped into the day (a minute
// of -1 is 23:59, 1440 is 0:00); their minute maps are rebuilt.
int SetEditorStartMinute(TimetableEditor& editor, CStationTimetables* table, int minute);
// The interval of the selected entries, 0..1440 minutes; their minute maps
// are rebuilt.
int SetEditorInterval(TimetableEditor& editor, CStationTimetables* table, int minutes);
// The minute maps of the selected entries from their start and interval: a
// minute is set when it is the start or lies a whole number of intervals
// after it (before midnight); an interval of 0 sets the start alone.
int RebuildEditorMinutes(TimetableEditor& editor, CStationTimetables* table);
// The editor's modes of every entry of the selected station read back from
// the condition words; answers the entries read.
int RefreshTimetableEditorModes(TimetableEditor& editor, CStationTimetables* table);

// Sets (set != 0) or clears every minute of the day of the selected trains
// (`trains`, 60 flags) in a track point's record; answers the trains written,
// 0 for no record or a free one.
int SetPointTrainsAllDay(PointRecord* record, const uint8_t* trains, int set);
