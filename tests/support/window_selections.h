// The state the windows keep between frames that a save must carry: the
// full game's windows' selections, tabs, tab scroll positions and amount
// inputs, the item selections, the calendar window's date and the follow
// camera's smoothed point. A table of the fields with values no new game
// has (and that a load takes), a way to set and to disturb them, and a
// guard that puts every field back when it goes. The refresh after a load
// puts the train-type shop back to its first order and type: those two
// come back from the file and are 0 once the world is refreshed.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/bench_state.h"
#include "core/game_clock.h"
#include "ui/full_windows.h"
#include "ui/window_state.h"
#include "world/cell_queries.h"

struct WindowSelectionField {
    const char* name;
    void* live;
    size_t size;     // 4 or 8 bytes, or 1 for a flag byte
    int64_t value;   // what the test sets
    bool refreshClears = false;
};

// What the field holds after a load and the refresh that follows it.
inline int64_t ValueAfterRefresh(const WindowSelectionField& f) { return f.refreshClears ? 0 : f.value; }

inline std::vector<WindowSelectionField> WindowSelectionFields()
{
    return {
        {"g_iShopTrainType", &g_iShopTrainType, 4, 1003, true},
        {"g_iTrainShopSortMode", &g_iTrainShopSortMode, 4, 2, true},
        {"g_iPickedCars", &g_iPickedCars, 4, 5},
        {"g_iAmountSelected", &g_iAmountSelected, 4, 4},
        {"g_iStationChoiceColumn", &g_iStationChoiceColumn, 4, 2},
        {"g_iStationChoiceValue", &g_iStationChoiceValue, 4, 1},
        {"g_iPointChoice", &g_iPointChoice, 4, 1},
        {"g_iSectionView", &g_iSectionView, 4, 1},
        {"g_iRailTab", &g_iRailTab, 4, 2},
        {"g_iBuildTab", &g_iBuildTab, 4, 1},
        {"g_iMarketTab", &g_iMarketTab, 4, 2},
        {"g_iReportTab", &g_iReportTab, 4, 1},
        {"g_iAmountLimit", &g_iAmountLimit, 4, 6000000},
        {"g_bAmountLimited", &g_bAmountLimited, 4, 1},
        // Item 4 of rail tab 2 is a piece group of 16 variants; building
        // tab 1 holds 10 items.
        {"g_iRailPaletteItem", &g_iRailPaletteItem, 4, 4},
        {"g_iRailPaletteVariant", &g_iRailPaletteVariant, 4, 9},
        {"g_iRailPaletteMode", &g_iRailPaletteMode, 4, 2},
        {"g_iBuildPaletteItem", &g_iBuildPaletteItem, 4, 7},
        {"g_iStockBuyAmount", &g_iStockBuyAmount, 4, 4000000},
        {"g_iStockSellAmount", &g_iStockSellAmount, 4, 7000000},
        {"g_nLoanAmount", &g_nLoanAmount, 8, 500000000},
        {"g_RailTabScroll[1]", &g_RailTabScroll[1], 4, 54},
        {"g_BuildTabScroll[2]", &g_BuildTabScroll[2], 4, 108},
        {"g_iMenuWindow", &g_iMenuWindow, 4, 81},
        {"g_ItemSelection[7]", &g_ItemSelection[7], 1, 1},
        {"g_ItemGridSelection[9][4]", &g_ItemGridSelection[9][4], 1, 1},
        {"g_ItemGridAnchor", &g_ItemGridAnchor, 4, 9},
        {"g_CalendarViewDate year", &g_CalendarViewDate.year, 4, 2007},
        {"g_CalendarViewDate month", &g_CalendarViewDate.month, 4, 11},
        {"g_FollowCentre x", &g_FollowCentre[0], 4, 1234},
        {"g_FollowCentre y", &g_FollowCentre[1], 4, 4321},
    };
}

inline int64_t WindowSelectionValue(const WindowSelectionField& f)
{
    int64_t v = 0;
    std::memcpy(&v, f.live, f.size);
    if (f.size == 4) v = int32_t(v);
    return v;
}

// Every field takes its table value, or the value plus `offset` (a value
// of the same kind no test expects).
inline void SetWindowSelections(int64_t offset = 0)
{
    for (const WindowSelectionField& f : WindowSelectionFields()) {
        const int64_t v = f.size == 1 ? (offset ? 0 : f.value) : f.value + offset;
        std::memcpy(f.live, &v, f.size);
    }
}

// Puts every field of the table back as it was when the guard was made.
class WindowSelectionGuard {
public:
    WindowSelectionGuard()
    {
        for (const WindowSelectionField& f : WindowSelectionFields()) m_Saved.push_back(WindowSelectionValue(f));
    }
    ~WindowSelectionGuard()
    {
        size_t i = 0;
        for (const WindowSelectionField& f : WindowSelectionFields()) std::memcpy(f.live, &m_Saved[i++], f.size);
    }
    WindowSelectionGuard(const WindowSelectionGuard&) = delete;
    WindowSelectionGuard& operator=(const WindowSelectionGuard&) = delete;

private:
    std::vector<int64_t> m_Saved;
};
