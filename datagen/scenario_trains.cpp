/*
 * Fills the running world's global tables for a scenario and then drives the simulation by hand.
 * Timetables, train slots and edge lines are written straight into the records the simulation
 * reads, so the world objects must already exist; a missing train manager or edge-line object
 * gives FALSE or 0. RunScenarioWorld then advances clock and world together on a made-up frame
 * time, independent of the real clock.
 */
#include "datagen/scenario_trains.h"

#include "app/game_main.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "sim/edge_lines.h"
#include "sim/train_manager.h"
#include "sim/train_model_table.h"
#include "world/station_table.h"
#include "world/station_timetables.h"

namespace {

// One bit per weekday (seven) and per month (twelve).
constexpr BYTE kAllWeekdays = 0x7F;
constexpr uint16_t kAllMonths = 0x0FFF;

}  // namespace

void WriteScenarioTimetables(const std::vector<int>& stations, const std::vector<int>& trains, int every)
{
    // An interval of 0 would divide by zero in the stagger and never advance the minute loop.
    if (every < 1)
        every = 1;
    for (int s : stations) {
        TimetableRecord* t = GetTimetableRecord(g_StationTimetables, s);
        const StationRecord* station = GetStationRecord(g_StationTable, s);
        if (!t || !station)
            continue;
        for (int train : trains) {
            // Tracks are numbered from 1, so the last one is included.
            for (int track = 1; track <= station->tracks; ++track) {
                ClearTimetableCondition(track, t, train, TT_STOP_0);
                SetTimetableDayBits(track, t, train, kAllWeekdays);
                SetTimetableMaskBits(track, t, train, kAllMonths);
                // With every = 10, train 4 starts at 12 % 10 = 2 and leaves at 0:02, 0:12 and so
                // on, 144 times a day. Trains 0 and 10 share the same minutes.
                const int first = (train * 3) % every;
                for (int m = first; m < MINUTES_PER_DAY; m += every)
                    SetTimetableMinutes(m / 60, m % 60, track, t, train, 1);
            }
        }
    }
}

BOOL SeatScenarioTrain(int slot, int typeId, int cars, const TrackRun& run, int index)
{
    CTrainManager* manager = g_TrainManager;
    // The train stretches back from the lead car, so six cars need an index of at least 5.
    if (!manager || slot < 0 || slot >= TRAIN_SLOTS || cars < 1 || cars > TRAIN_SLOT_CARS || index < cars - 1 ||
        index >= int(run.cells.size()))
        return FALSE;
    manager->ResetSlot(slot);
    manager->m_byType[slot] = uint8_t(typeId);
    manager->m_byInService[slot] = 1;
    manager->m_byCarsMode[slot] = uint8_t(cars);
    for (int c = 0; c < cars; ++c) {
        const POINT cell = run.cells[size_t(index - c)];
        TrainCar& car = manager->m_Cars[slot][c];
        car.heading = run.heading;
        // The 16 seats the car mid-cell, with 32 units to a cell as the track pen counts them: x
        // 56 becomes 1808.
        car.SeatOnCell(cell.x * TRAIN_UNITS_PER_CELL + 16, cell.y * TRAIN_UNITS_PER_CELL + 16,
                       run.layer * TRAIN_UNITS_PER_CELL);
    }
    manager->m_byLeadCar[slot] = 0;
    manager->m_byStatus[slot] = TRAIN_RUNNING;
    manager->BuildSpeedRamp(slot);
    if (g_TrainModelTable)
        g_TrainModelTable->LoadRow(slot, typeId, cars);
    return TRUE;
}

int OpenEdgeLines(int row, int column)
{
    CEdgeLines* lines = g_EdgeLines;
    if (!lines)
        return 0;
    const int fixed[EDGE_LINES] = {row, column};
    for (int line = 0; line < EDGE_LINES; ++line) {
        if (fixed[line] < 0 || fixed[line] > EDGE_LINE_CELLS - 2)
            continue;
        EdgeLineRecord& l = lines->m_Lines[line];
        l.m_iFixed = fixed[line];
        l.m_iOrientation = line == 0 ? 1 : 0;
        l.m_iProgress = 1;
        g_EdgeLineConstruction[line] = EdgeLineConstruction{EDGE_LINE_BUILD_STEPS, 0, 0, 0, 0};
    }
    // Runs the daily extension once per build step right away, without moving the game clock.
    for (int day = 0; day < EDGE_LINE_BUILD_STEPS; ++day)
        lines->ExtendLines();
    int open = 0;
    for (int line = 0; line < EDGE_LINES; ++line)
        open += fixed[line] >= 0 && lines->m_Lines[line].m_iProgress == EDGE_LINE_OPEN ? 1 : 0;
    return open;
}

void RunScenarioWorld(CGameMain* game, int minutes, int frameMs, const std::function<void()>& eachFrame)
{
    if (!game || frameMs < 1)
        return;
    // The flag is forced on for the run and put back at the end.
    const int32_t started = g_bBenchStarted;
    g_bBenchStarted = 1;
    RestartFrameClock();
    DWORD now = 1000;
    StepGameClockAt(g_BenchResultPanel, now);
    // Taken after the first clock step. The last frame may overshoot it by part of a frame.
    const int64_t end = g_nGameTimeMs + int64_t(minutes) * 60000;
    while (g_nGameTimeMs < end) {
        // The clock moves before the world, so StepWorld and the callback see the new time.
        now += DWORD(frameMs);
        StepGameClockAt(g_BenchResultPanel, now);
        game->StepWorld();
        if (eachFrame)
            eachFrame();
    }
    g_bBenchStarted = started;
}
