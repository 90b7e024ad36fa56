/*
 * Connects the game clock to the world's periodic work by filling a shared handler table with
 * function pointers, and supplies one of those handlers itself, the station upkeep. That handler
 * walks the station records, derives each station's size from the cell map and the land, books its
 * cost and at midnight shifts its daily counters. Removal empties the same entries, so the clock
 * no longer reaches the world through them.
 */
#include "world/world_clock_events.h"

#include "core/engine.h"
#include "core/game_clock.h"
#include "world/bookings.h"
#include "world/cell_map.h"
#include "world/city_statistics.h"
#include "world/finances.h"
#include "world/land.h"
#include "world/station_table.h"
#include "world/stock_market.h"
#include "world/structure_records.h"
#include "world/world_data_files.h"

namespace {

void PushDailyCounter(int32_t& counter, int32_t (&history)[3])
{
    // The oldest day is overwritten first; the reverse order would spread the new count over all
    // three days. A counter of 5 over history 4, 3, 2 leaves 5, 4, 3 and a counter of 0.
    history[2] = history[1];
    history[1] = history[0];
    history[0] = counter;
    counter = 0;
}

// Tracks across the station: the anchor cell's subtype + 1, the record's
// count when the map has no station part there.
int64_t StationWidth(const StationRecord& s)
{
    // The range checks must pass before the cell address is taken.
    if (g_pCellMap && g_pCellMap->m_pCells && s.x >= 0 && s.y >= 0 && s.layer >= 0 && s.x < CELLMAP_SIZE &&
        s.y < CELLMAP_SIZE && s.layer < CELLMAP_LEVELS) {
        const BYTE* cell = GetCellAddress(g_pCellMap, s.layer, s.x, s.y);
        if (cell[0] == CELL_STATION)
            return cell[1] + 1;
    }
    return s.tracks;
}

int64_t StationHeight(const StationRecord& s)
{
    // Without land data, or off the 256 by 256 grid, the ground counts as level 0. A station on
    // layer 3 over ground level 1 is 3 high, since both end levels count.
    const int ground = g_Land && s.x >= 0 && s.y >= 0 && s.x < 256 && s.y < 256 ? g_Land->m_Grid.Cell(s.x, s.y)[LC_LEVEL]
                                                                                  : 0;
    return int64_t(s.layer) - ground + 1;
}

}  // namespace

void BookStationUpkeep(bool midnight)
{
    if (!g_StationTable || !g_StationTable->m_pRecords)
        return;
    for (int i = 0; i < STATION_COUNT; ++i) {
        StationRecord& s = g_StationTable->m_pRecords[i];
        if (!(s.flags & 1))
            continue;
        // Booked on each call, midnight or not; only the counters wait for midnight.
        BookConstructionCost(s.style, 1, s.state.platformLength, StationWidth(s), StationHeight(s));
        if (midnight) {
            PushDailyCounter(s.state.dailyA, s.state.historyA);
            PushDailyCounter(s.state.dailyB, s.state.historyB);
        }
    }
}

void InstallWorldClockHandlers()
{
    ClockEventHandlers& h = GetClockEventHandlers();
    h.recordFinanceHistory = &RecordFinanceHistory;
    h.rollUpCityStatistics = &RollUpCityStatistics;
    h.smoothDemandGrids = &SmoothDemandGrids;
    h.stepEconomyIndex = &StepEconomyIndex;
    h.stepStructureRevenue = &StepStructureRevenue;
    h.stepStructureSearch = &StepStructureSearch;
    h.stepLandValues = &StepLandValues;
    h.bookStationUpkeep = &BookStationUpkeep;
    h.checkFundsMilestones = &CheckFundsMilestones;
    h.closeMonth = &CloseMonth;
    h.takeStopTimer = &TakeStopTimer;
    h.updateMarketValues = &UpdateMarketValues;
    h.settleDueContracts = &SettleDueContracts;
    h.checkContractsDue = &CheckContractsDue;
    h.updateEconomyRate = &UpdateEconomyRate;
    h.bookPendingIncome = &BookPendingIncome;
    h.shiftYearlyHistory = &ShiftYearlyHistory;
}

void RemoveWorldClockHandlers()
{
    // Must clear what InstallWorldClockHandlers sets, so a new handler needs a line in both.
    // Neither touches the postAdvisorMessage entry.
    ClockEventHandlers& h = GetClockEventHandlers();
    h.recordFinanceHistory = nullptr;
    h.rollUpCityStatistics = nullptr;
    h.smoothDemandGrids = nullptr;
    h.stepEconomyIndex = nullptr;
    h.stepStructureRevenue = nullptr;
    h.stepStructureSearch = nullptr;
    h.stepLandValues = nullptr;
    h.bookStationUpkeep = nullptr;
    h.checkFundsMilestones = nullptr;
    h.closeMonth = nullptr;
    h.takeStopTimer = nullptr;
    h.updateMarketValues = nullptr;
    h.settleDueContracts = nullptr;
    h.checkContractsDue = nullptr;
    h.updateEconomyRate = nullptr;
    h.bookPendingIncome = nullptr;
    h.shiftYearlyHistory = nullptr;
}
