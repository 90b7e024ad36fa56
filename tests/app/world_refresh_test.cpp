#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/world_refresh.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "core/options.h"
#include "mapview/map_view.h"
#include "mapview/sky_weather.h"
#include "saveload/save_file.h"
#include "tests/support/window_selections.h"
#include "ui/window_save.h"
#include "world/structure_records.h"
#include "world/land.h"
#include "world/scenario_identity.h"
#include "world/scenario_start.h"
#include "world/world_hooks.h"

namespace {

TEST(WorldRefresh, ALoadBringsBackTheSavedViewRotationAtTheDefaultZoom)
{
    ResetOptionBlock();
    ResetGameClock();
    // Chunk 2 of a file saved in rotation 2 with the map centre at page
    // point (6400, 3000).
    std::vector<BYTE> chunk(1432, 0);
    const int32_t values[][2] = {{32, 2005}, {36, 12}, {40, 24}, {44, 14}, {56, 6}, {324, 6400}, {328, 3000}, {332, 2}};
    for (const auto& v : values) std::memcpy(&chunk[size_t(v[0])], &v[1], 4);
    ASSERT_TRUE(ReadSaveSection(2, chunk.data(), chunk.size()));
    EXPECT_EQ(g_iLoadedViewRotation, 2);
    EXPECT_EQ(g_Calendar.day, 24);

    CLand land;
    CMapView view;
    view.Init(&land);
    view.SetViewport(0, 0, 800, 600);
    CMapView* saved = g_MapView;
    g_MapView = &view;
    view.SetZoom(0.5f);
    view.CenterOnCell(0, 10, 10);
    g_FallingPictures.active[17] = 1;
    g_FallingPictures.fade = 900;
    static int developmentResets;
    developmentResets = 0;
    GetWorldHooks().resetStationDevelopmentAfterLoad = [] { ++developmentResets; };
    RefreshWorldAfterLoad();
    GetWorldHooks().resetStationDevelopmentAfterLoad = nullptr;
    EXPECT_EQ(view.m_iRotation, 2);
    EXPECT_FLOAT_EQ(view.m_fZoom, 1.0f) << "options 28 and 29 off: zoom step 28 is 1.0";
    EXPECT_EQ(view.m_MainView.scrollX, 6000) << "the saved centre is in the middle of the 800 x 600 view";
    EXPECT_EQ(view.m_MainView.scrollY, 2700);
    EXPECT_EQ(developmentResets, 1);
    EXPECT_EQ(g_FallingPictures.active[17], 0);
    EXPECT_EQ(g_FallingPictures.fade, 0);

    // The next save takes the centre the view shows then.
    SetMapViewCentre(5000, 2000);
    PrepareWorldForSave();
    std::vector<BYTE> written(1432, 0);
    ASSERT_TRUE(WriteSaveSection(2, written.data(), written.size()));
    int32_t centre[2] = {};
    std::memcpy(centre, &written[324], sizeof centre);
    EXPECT_EQ(centre[0], 5000);
    EXPECT_EQ(centre[1], 2000);
    g_MapView = saved;

    // A calendar the clock cannot step from is refused.
    const int32_t month = 13;
    std::memcpy(&chunk[36], &month, 4);
    EXPECT_FALSE(ReadSaveSection(2, chunk.data(), chunk.size()));
    EXPECT_EQ(g_Calendar.month, 12);
}

TEST(ScenarioStart, RowsDatesAndHolidays)
{
    ResetOptionBlock();
    struct Case {
        int index, row, month, day, hour, holiday;
    } const cases[] = {{7, 3, 4, 1, 7, 0}, {2, 2, 12, 24, 14, 1}, {0, 0, 10, 10, 7, 1}, {-1, 0, 10, 10, 7, 1}};
    for (const Case& c : cases) {
        StartScenario(c.index);
        EXPECT_EQ(g_nScenarioNumber, c.row) << c.index;
        EXPECT_EQ(g_bNewGame, 1);
        EXPECT_EQ(g_Calendar.year, 2005);
        EXPECT_EQ(g_Calendar.month, c.month);
        EXPECT_EQ(g_Calendar.day, c.day);
        EXPECT_EQ(g_Calendar.holiday, c.holiday) << "2005-12-24 is a Saturday, 2005-10-10 the sports day";
        EXPECT_EQ(g_nGameTimeMs, ((int64_t(c.day) - 1) * 24 + c.hour) * 3600000);
        EXPECT_STREQ(g_szScenarioName, g_ScenarioTable[c.row].title);
        // The row's weather is the shown one and the history's entry eight
        // hours old; the hold is over and the precipitation field restarts.
        EXPECT_EQ(g_WeatherKind, g_ScenarioTable[c.row].weatherKind);
        EXPECT_EQ(g_WeatherHistory.kind[8], g_ScenarioTable[c.row].weatherKind);
        EXPECT_EQ(g_nWeatherHoldMs, 0);
        EXPECT_EQ(g_PrecipTiming.restart, 1);
    }
    PrepareWorldForSave();
    EXPECT_EQ(g_bNewGame, 0);
}

// A new game's window state: the selections (the palettes' items, the rail
// palette's variant and mode and the shop's sort mode among them), tabs and
// their scroll positions, the followed train and its smoothed point and the
// structure search's wanted category at 0, the market window's amounts at
// 1,000,000, 1,000,000 and 100,000,000, and so in the chunk the scenario
// file holds.
TEST(ScenarioStart, TheWindowsStartWithTheirNewGameSelectionsAndAmounts)
{
    ResetOptionBlock();
    WindowSelectionGuard guard;
    SetWindowSelections();
    g_iFollowTrainSlot = 12;
    g_StructureSearch.wantedCategory = 4;
    StartScenario(1);
    const struct {
        const char* name;
        int64_t value;
        int64_t expected;
    } cases[] = {
        {"g_iShopTrainType", g_iShopTrainType, 0},
        {"g_iPickedCars", g_iPickedCars, 0},
        {"g_iAmountSelected", g_iAmountSelected, 0},
        {"g_iStationChoiceColumn", g_iStationChoiceColumn, 0},
        {"g_iStationChoiceValue", g_iStationChoiceValue, 0},
        {"g_iPointChoice", g_iPointChoice, 0},
        {"g_iSectionView", g_iSectionView, 0},
        {"g_iRailTab", g_iRailTab, 0},
        {"g_iBuildTab", g_iBuildTab, 0},
        {"g_iMarketTab", g_iMarketTab, 0},
        {"g_iReportTab", g_iReportTab, 0},
        {"g_iRailPaletteItem", g_iRailPaletteItem, 0},
        {"g_iRailPaletteVariant", g_iRailPaletteVariant, 0},
        {"g_iRailPaletteMode", g_iRailPaletteMode, 0},
        {"g_iBuildPaletteItem", g_iBuildPaletteItem, 0},
        {"g_iTrainShopSortMode", g_iTrainShopSortMode, 0},
        {"g_RailTabScroll[1]", g_RailTabScroll[1], 0},
        {"g_BuildTabScroll[2]", g_BuildTabScroll[2], 0},
        {"g_ItemSelection[0]", g_ItemSelection[0], 1},
        {"g_ItemSelection[7]", g_ItemSelection[7], 0},
        {"g_ItemGridSelection[9][4]", g_ItemGridSelection[9][4], 0},
        {"g_iFollowTrainSlot", g_iFollowTrainSlot, 0},
        {"g_FollowCentre x", g_FollowCentre[0], 0},
        {"wanted category", g_StructureSearch.wantedCategory, 0},
        {"g_iStockBuyAmount", g_iStockBuyAmount, 1000000},
        {"g_iStockSellAmount", g_iStockSellAmount, 1000000},
        {"g_nLoanAmount", g_nLoanAmount, 100000000},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;

    ConnectWindowSaveFields();
    std::vector<BYTE> chunk(CHUNK3_BYTES);
    ASSERT_TRUE(WriteSaveSection(3, chunk.data(), chunk.size()));
    SetWindowChunkFields(nullptr);
    int32_t amounts[2] = {};
    int64_t loan = 0;
    std::memcpy(amounts, &chunk[13896], sizeof amounts);
    std::memcpy(&loan, &chunk[13904], sizeof loan);
    EXPECT_EQ(amounts[0], 1000000);
    EXPECT_EQ(amounts[1], 1000000);
    EXPECT_EQ(loan, 100000000);
    // The palettes' items, the rail palette's variant and mode and the
    // shop's sort mode, written as 0.
    for (size_t at : {size_t(13796), size_t(13800), size_t(14064), size_t(14068), size_t(14072)}) {
        int32_t v = -7;
        std::memcpy(&v, &chunk[at], 4);
        EXPECT_EQ(v, 0) << at;
    }
}

}  // namespace
