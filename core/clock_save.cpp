// The game clock's fields of chunk 2: the real-time counter (written only),
// the game time and its step, the calendar with the clock minute and
// second, the date the calendar window shows (set when the window opens and
// by the clock as the month turns), the speed gauge level, the window-pause
// and game-time hold flags, the game-time quantum and the frame times.
//
//   0 real time (written only), 8 game time, 16 game time of the previous
//   frame, 24 step, 32 year, month, day, hour, 48 minute, 52 second,
//   56 weekday, holiday, 72 g_CalendarViewDate, 348 speed gauge level, 364 window pause,
//   368 frame ms, 372 average frame ms, 376 game time held, 380 quantum.
#include <cstddef>
#include <cstring>

#include "core/chunk_fields.h"
#include "core/game_clock.h"

namespace {

static_assert(offsetof(CalendarRecord, hour) == 12 && offsetof(CalendarRecord, weekday) == 16);

const ChunkField kFields[] = {
    {2, 0, 8, &g_nRealTimeMs, CHUNK_FIELD_WRITE_ONLY, "g_nRealTimeMs"},
    {2, 8, 8, &g_nGameTimeMs, CHUNK_FIELD_SAVED, "g_nGameTimeMs"},
    {2, 16, 8, &g_nLastGameTimeMs, CHUNK_FIELD_SAVED, "g_nLastGameTimeMs"},
    {2, 24, 8, &g_nGameStepMs, CHUNK_FIELD_SAVED, "g_nGameStepMs"},
    {2, 32, 16, &g_Calendar.year, CHUNK_FIELD_SAVED, "g_Calendar year, month, day, hour"},
    {2, 48, 4, &g_iGameMinute, CHUNK_FIELD_SAVED, "g_iGameMinute"},
    {2, 52, 4, &g_iGameSecond, CHUNK_FIELD_SAVED, "g_iGameSecond"},
    {2, 56, 8, &g_Calendar.weekday, CHUNK_FIELD_SAVED, "g_Calendar weekday, holiday"},
    {2, 72, 12, &g_CalendarViewDate, CHUNK_FIELD_SAVED, "g_CalendarViewDate"},
    {2, 348, 4, &g_iSpeedGauge, CHUNK_FIELD_SAVED, "g_iSpeedGauge"},
    {2, 364, 4, &g_bEventPause, CHUNK_FIELD_SAVED, "g_bEventPause"},
    {2, 368, 4, &g_iFrameMs, CHUNK_FIELD_SAVED, "g_iFrameMs"},
    {2, 372, 4, &g_fAvgFrameMs, CHUNK_FIELD_SAVED, "g_fAvgFrameMs"},
    {2, 376, 4, &g_bGameTimeHeld, CHUNK_FIELD_SAVED, "g_bGameTimeHeld"},
    {2, 380, 4, &g_iGameTimeQuantum, CHUNK_FIELD_SAVED, "g_iGameTimeQuantum"},
};

int32_t Int(const BYTE* s, size_t offset)
{
    int32_t v = 0;
    std::memcpy(&v, s + offset, 4);
    return v;
}

// A calendar the clock cannot step from, a speed level the gauge does not
// have or a negative quantum is refused.
BOOL Check(int chunk, const BYTE* s)
{
    if (chunk != 2) return TRUE;
    const int32_t month = Int(s, 36), day = Int(s, 40), hour = Int(s, 44), minute = Int(s, 48),
                  second = Int(s, 52), weekday = Int(s, 56), level = Int(s, 348), quantum = Int(s, 380);
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 && hour <= 23 && minute >= 0 &&
           minute <= 59 && second >= 0 && second <= 59 && weekday >= 0 && weekday <= 6 && level >= 0 &&
           level <= 90 && quantum >= 0;
}

}  // namespace

const ChunkFieldTable& GetClockChunkFields()
{
    static const ChunkFieldTable table = MakeChunkFieldTable("game clock", kFields, Check);
    return table;
}
