/*
 * Brings computed and run-time state into line with the world after a load or at the start of a
 * scenario. Both paths reset the zoom, run the full roll-up before the land values, restart the
 * structure search and clear the unsaved run state. The refresh, reached through the engine hooks,
 * reads the month, rotation and map centre from globals, so the load must have filled them first.
 * PrepareWorldForSave stores the centre that the refresh returns to and clears the new-game mark
 * that StartScenario sets.
 */
#include "app/world_refresh.h"

#include <cstdio>
#include <cstring>

#include "app/frame_ui.h"
#include "app/game_main.h"
#include "app/view_controls.h"
#include "core/view_zoom.h"
#include "core/bench_state.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "core/options.h"
#include "graphics/d3d_device.h"
#include "graphics/time_of_day.h"
#include "mapview/map_view.h"
#include "platform/window/afxwin.h"
#include "saveload/save_file.h"
#include "sim/edge_lines.h"
#include "sim/train_roster.h"
#include "sim/train_speed_table.h"
#include "ui/window_control.h"
#include "ui/window_state.h"
#include "ui/window_tables.h"
#include "world/cell_queries.h"
#include "world/city_statistics.h"
#include "world/land.h"
#include "world/overview_map.h"
#include "world/structure_records.h"
#include "world/scenario_identity.h"
#include "world/scenario_start.h"
#include "world/economy_climate.h"
#include "world/finances.h"
#include "world/stock_market.h"
#include "world/world_data_files.h"
#include "world/world_hooks.h"
#include "core/calendar_rules.h"
#include "graphics/weather_state.h"
#include "mapview/sky_weather.h"
#include "ui/advisor.h"
#include "ui/full_windows.h"

namespace {

// Index into g_OptionBlock. The option's value chooses the game speed at a scenario start and is
// handed to the train speed classes after a load.
constexpr int kSlowClockOption = 19;

}  // namespace

// Run state that no section of the file holds: the load clears it, as the
// scenario start does, so nothing of the world before reaches the next.
void ResetUnsavedRunState()
{
    // Only the pending event is cleared; the other milestone fields, such as fundsLevel, keep
    // their values.
    g_FundsMilestones.pendingEvent = 0;
    std::memset(g_ProjectRecords, 0, sizeof g_ProjectRecords);
    g_iEventKind = 0;
    ClearNoticeQueue();
    g_NoticeShown = NoticeRequest{};
    ClearCellEventList();
    for (EdgeLineConstruction& c : g_EdgeLineConstruction) c = EdgeLineConstruction{};
}

// Steps that need the map view, the land, the palette or the controller are skipped while that
// object is absent, as is an unset world hook. The remaining steps work on globals and run
// regardless.
void RefreshWorldAfterLoad()
{
    g_bModalWindowOpen = 0;
    for (int id : {90, 78})
        if (IsWindowOpen(id)) SetWindowOpen(id, 0, g_BenchResultPanel);
    if (g_MapView) g_MapView->UpdateVisibleArea();
    if (g_Land) UpdateLandRegion(0, 0, 256, g_Land, 256, OVERVIEW_GROUND | OVERVIEW_STRUCTURES | OVERVIEW_RAILWAYS);
    if (g_pTimeOfDayPalette) {
        // The loaded world's month chooses the palette set; the textures
        // still show the set of whatever was shown before the load.
        CTimeOfDayPalette& palette = *g_pTimeOfDayPalette;
        palette.SetTarget(GetPaletteSetForMonth(g_Calendar.month));
        // Recolouring is skipped if the wanted set is already showing. The current set is recorded
        // after the recolour, so the next load compares against what is on screen.
        if (palette.GetTarget() != palette.m_iCurrentSet) {
            palette.RecolourAll(palette.GetTarget());
            palette.m_iCurrentSet = palette.GetTarget();
        }
    }
    if (GetWorldHooks().resetStationDevelopmentAfterLoad) GetWorldHooks().resetStationDevelopmentAfterLoad();
    SetZoomStep(ZOOM_STEP_DEFAULT);
    const int rotation = g_iLoadedViewRotation;
    if (g_MapView) g_MapView->SetRotation(rotation);
    // The controller counts quarter turns from its own copy, so it must match the map view. With a
    // loaded rotation of 2 and a stale 0 here, the next right turn would go to 1 instead of 3.
    if (g_pGameMain) g_pGameMain->m_iViewRotation = rotation;
    SetMapViewCentre(g_RememberedMapCentre[0], g_RememberedMapCentre[1]);
    ClearRollUpPass();
    RunFullRollUp();
    UpdateAllLandValues();
    RestartStructureSearch();
    ResetFallingSprites();
    for (int id = 0; id < WINDOW_COUNT; ++id) FindWindowPartRange(id);
    // The train-type shop starts again from the roster's first order: its
    // sort mode and its selected type go back to 0 as the roster is built
    // in that mode.
    g_iTrainShopSortMode = TRAIN_ROSTER_BY_CATEGORY;
    g_iShopTrainType = 0;
    SortTrainTypeRoster(TRAIN_ROSTER_BY_CATEGORY);
    ApplyTrainSpeedClasses(g_OptionBlock[kSlowClockOption].value);
    ResetUnsavedRunState();
}

void UpdateScreenLayout()
{
    TakeMainWindowLayout();
    g_bMeasurePaused = 0;
    g_bTitlePending = 0;
}

// General resets come before the row's own values, which have to stand at the end: ResetFinances
// precedes the starting funds, and InitWeather precedes the row's weather.
void StartScenario(int index)
{
    const int row = ScenarioRowOf(index);
    const ScenarioRow& r = g_ScenarioTable[row];
    g_bModalWindowOpen = 0;
    // Window 0 and the windows from 105 up are not closed here.
    for (int id = 1; id <= 104; ++id)
        if (IsWindowOpen(id)) SetWindowOpen(id, 0, g_BenchResultPanel);
    g_nCardTimerMs = 0;
    g_nScenarioNumber = row;
    g_bNewGame = 1;
    // snprintf cuts a text that is too long for its buffer and still terminates it. The "%s" keeps
    // a percent sign in the text from being read as a format.
    std::snprintf(g_szScenarioName, sizeof g_szScenarioName, "%s", r.title);
    std::snprintf(g_szCityName, sizeof g_szCityName, "%s", r.city);
    std::snprintf(g_szCompanyName, sizeof g_szCompanyName, "%s", r.company);
    std::snprintf(g_szScenarioText, sizeof g_szScenarioText, "%s", r.description);

    ResetGameClock();
    g_Calendar.year = r.year;
    g_Calendar.month = r.month;
    g_Calendar.day = r.day;
    g_Calendar.hour = r.hour;
    // Milliseconds since the start of the month. Day 2 at 03:00:00 gives (1 * 24 + 3) = 27 hours,
    // or 97,200,000 ms. The sum is 64-bit because a 31-day month reaches 2,678,400,000 ms, beyond
    // a 32-bit signed int.
    const int64_t ms =
        ((((int64_t(r.day) - 1) * 24 + r.hour) * 60 + g_iGameMinute) * 60 + g_iGameSecond) * int64_t{1000};
    g_nGameTimeMs = g_nLastGameTimeMs = ms;
    g_nGameStepMs = 0;
    // Weekdays run from 0 for Sunday to 6 for Saturday. A day count of 3 gives (3 + 4) % 7 = 0, a
    // Sunday. The weekday must be set first, as the holiday test below reads it.
    g_Calendar.weekday = (GetDaysSince2004(r.year, r.month, r.day) + 4) % 7;
    g_Calendar.holiday =
        (g_Calendar.weekday == 0 || g_Calendar.weekday == 6 ||
         GetHolidayCode(r.year, r.month, r.day, g_Calendar.weekday) != 0)
            ? 1
            : 0;
    g_iSpeedGauge = 10;
    g_iGameSpeed = g_OptionBlock[kSlowClockOption].value ? GAME_SPEED_SLOW : GAME_SPEED_NORMAL;
    g_bGamePaused = 0;
    SetZoomStep(ZOOM_STEP_DEFAULT);
    RememberMapViewCentre();

    ClearKeyedTable();
    InitClimate();
    InitWeather();
    ClearRollUpPass();
    RunFullRollUp();
    UpdateAllLandValues();
    InitEconomyRateHistory();
    InitStocks();
    InitAllStructureRecords();
    RestartStructureSearch();
    ResetFinances();
    g_CalendarViewDate = CalendarViewDate{r.year, r.month, r.day};
    g_Funds = r.funds;
    g_FinanceLedger[0][LV_CAPITAL] = r.funds;
    // The row's weather is shown at once and stays until the history brings
    // the weather of eight hours later; the rain or snow field fills anew.
    g_WeatherKind = r.weatherKind;
    g_WeatherHistory.kind[WEATHER_SHOWN_AGE] = r.weatherKind;
    g_nWeatherHoldMs = 0;
    g_PrecipTiming.restart = 1;
    ResetFallingSprites();
    g_FundsMilestones = FundsMilestones{};
    // Has to follow the assignment above, which replaces the whole record. ResetUnsavedRunState
    // then touches only pendingEvent, so this level survives it.
    g_FundsMilestones.fundsLevel = 100000000;
    ResetUnsavedRunState();
    ClearKeptChunkFields();
    g_iFollowTrainSlot = 0;
    g_bFollowTrain = 0;
    g_FollowCentre[0] = g_FollowCentre[1] = 0;
    g_StructureSearch.wantedCategory = 0;
    ResetWindowSelections();
    ClearItemGridSelection();
    g_ItemGridAnchor = 0;
    std::memset(g_AdvisorCooldown, 0, sizeof g_AdvisorCooldown);
    ClearItemSelection();
    g_ItemSelection[0] = 1;
    for (int id = 0; id < WINDOW_COUNT; ++id) CopyWindowTemplateFields(id);
}

void PrepareWorldForSave()
{
    g_bNewGame = 0;
    RememberMapViewCentre();
    if (GetWorldHooks().setStatisticsYear) GetWorldHooks().setStatisticsYear(g_Calendar.year);
}

void ConnectWorldRefreshHooks()
{
    EngineHooks& hooks = GetEngineHooks();
    hooks.refreshWorldAfterLoad = RefreshWorldAfterLoad;
    hooks.updateScreenLayout = UpdateScreenLayout;
}
