// The program's own wiring: after start-up and a world built to the idle
// phase, every hook and service entry through which a lower folder reaches
// an upper one is set. The test empties them all first and sets none
// itself, so an entry that only a test sets shows up here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/camera_script.h"
#include "app/view_controls.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "core/positional_sound.h"
#include "graphics/render_target.h"
#include "graphics/test_scenes.h"
#include "graphics/ui_pictures.h"
#include "mapview/ambient_objects.h"
#include "mapview/map_draw_hooks.h"
#include "mapview/piece_draw.h"
#include "mapview/sky_weather.h"
#include "platform/audio/dsound_test.h"
#include "platform/system/kernel.h"
#include "shell_fixture.h"
#include "sim/road_traffic.h"
#include "sim/train_sound_hooks.h"
#include "sound/sound_manager.h"
#include "ui/monitor_panel.h"
#include "ui/ui_draw.h"
#include "ui/window_control.h"
#include "world/cell_placement.h"
#include "world/land.h"
#include "world/overview_draw.h"
#include "world/overview_map.h"
#include "world/station_table.h"
#include "world/view_link.h"
#include "world/world_hooks.h"

namespace {

// Pairs a printable name with a check that reads the entry when called. The tables below are built
// before any test runs, so storing the entry's value instead would freeze whatever it held at that
// moment.
struct HookEntry {
    // The source text of the entry as the macros stringise it, for example
    // "GetWorldHooks().isWindowOpen", so a failure names the exact entry.
    const char* name;
    // A plain function pointer. The macros' lambdas convert to it because they capture nothing,
    // which also means that an entry can refer only to globals and functions, not to locals or
    // fixture members.
    bool (*set)();
};

// The access expression is evaluated again inside the lambda on each call, so the check sees the
// hooks as they are then. The cast asks for an explicit conversion to bool, which works for a raw
// function pointer and for a callable wrapper alike.
#define HOOK(access, member) {#access "." #member, [] { return static_cast<bool>(access.member); }}
// The same kind of entry for a single global pointer or handle that is no member of a hook struct.
// The name is the variable's own.
#define POINTER(pointer) {#pointer, [] { return pointer != nullptr; }}

// Nothing enumerates the members of the hook structs, so a new hook is checked only once it has a
// line here. The order matters only for the order of the names in a failure message.
const HookEntry kHooks[] = {
    HOOK(GetWorldHooks(), isWindowOpen),
    HOOK(GetWorldHooks(), getShownAdvisorMessage),
    HOOK(GetWorldHooks(), stationDevelopmentValue),
    HOOK(GetWorldHooks(), registerStation),
    HOOK(GetWorldHooks(), unregisterStation),
    HOOK(GetWorldHooks(), resetStationDevelopmentAfterLoad),
    HOOK(GetWorldHooks(), getTrainSlot),
    HOOK(GetWorldHooks(), trainSlotEntry),
    HOOK(GetWorldHooks(), trainAtCell),
    HOOK(GetWorldHooks(), edgeLineSlot),
    HOOK(GetWorldHooks(), getViewCornerCells),
    HOOK(GetWorldHooks(), getMapViewCentreCell),
    HOOK(GetWorldHooks(), subsidiaryWindowFollowsView),
    HOOK(GetWorldHooks(), setStatisticsYear),
    HOOK(GetWorldHooks(), refreshAmbientTerrain),
    HOOK(GetWorldHooks(), refreshShipWater),
    HOOK(GetSkyServices(), isTitleCardShowing),
    HOOK(GetSkyServices(), playSound),
    HOOK(GetEngineHooks(), updateFrameUI),
    HOOK(GetEngineHooks(), saveWorkingState),
    HOOK(GetEngineHooks(), restoreWorkingState),
    HOOK(GetEngineHooks(), refreshWorldAfterLoad),
    HOOK(GetEngineHooks(), updateScreenLayout),
    HOOK(GetEngineHooks(), systemRecord),
    HOOK(GetEngineHooks(), enterDialogMode),
    HOOK(GetEngineHooks(), leaveDialogMode),
    HOOK(GetEngineHooks(), controllerPhase),
    HOOK(GetEngineHooks(), controllerZoom),
    HOOK(GetEngineHooks(), clockPausedForSound),
    HOOK(GetEngineHooks(), deviceReady),
    HOOK(GetEngineHooks(), inputState),
    HOOK(GetRoadTrafficHooks(), getStationCarCells),
    HOOK(GetWindowControlHooks(), setFullScreen),
    HOOK(GetWindowControlHooks(), setFramed),
    HOOK(GetWindowControlHooks(), setTopMost),
    HOOK(GetWindowControlHooks(), setControllerZoom),
    HOOK(GetWindowControlHooks(), setZoomStep),
    HOOK(GetWindowControlHooks(), drawLoadingScreen),
    HOOK(GetWindowControlHooks(), engineTitle),
    HOOK(GetWindowControlHooks(), drawWindowContents),
    HOOK(GetWindowControlHooks(), startDrawWarmup),
    HOOK(GetWindowControlHooks(), drawWarmupPending),
    HOOK(GetWindowControlHooks(), beginScenarioLoad),
    HOOK(GetWindowControlHooks(), endScenarioLoad),
    HOOK(g_UiPictureServices, trainTypeCount),
    HOOK(g_UiPictureServices, trainTypeInUse),
    HOOK(g_UiPictureServices, loadTrainTypeIcon),
    HOOK(g_UiPictureServices, visibleTrainTypes),
    HOOK(g_UiPictureServices, initAdvisorQueues),
    HOOK(g_UiPictureServices, refreshNewGameList),
    HOOK(g_UiPictureServices, releaseNewGameList),
    HOOK(g_UiPictureServices, newGameEntryHeaderCheck),
    HOOK(GetPieceDrawServices(), updateCarImage),
    HOOK(GetPieceDrawServices(), drawCarNode),
    HOOK(GetPieceDrawServices(), drawRoadCell),
    HOOK(GetPieceDrawServices(), cellHasShips),
    HOOK(GetPieceDrawServices(), drawCellShips),
    HOOK(GetPieceDrawServices(), cellHasAmbient),
    HOOK(GetPieceDrawServices(), drawCellAmbient),
    HOOK(GetAmbientServices(), rankStations),
    HOOK(GetAmbientServices(), findTopStation),
    HOOK(GetAmbientServices(), clearShipFollow),
    HOOK(GetAmbientServices(), pickShip),
    HOOK(GetMapDrawHooks(), drawCellContents),
    HOOK(GetMapDrawHooks(), drawCellContentsWithAmbient),
    HOOK(GetMapDrawHooks(), drawFireworksIfDue),
    HOOK(GetMapDrawHooks(), drawAmbientObjects),
    HOOK(GetMapDrawHooks(), updateRainEvent),
    HOOK(GetMapDrawHooks(), drawPrecipitation),
    HOOK(GetTrainSoundHooks(), addCrossing),
    HOOK(GetTrainSoundHooks(), removeCrossing),
    HOOK(GetTrainSoundHooks(), playTrainSound),
    HOOK(GetTrainSoundHooks(), playStationSound),
    HOOK(GetPositionalSoundHooks(), playAt),
    HOOK(GetPositionalSoundHooks(), findSourceAt),
    HOOK(GetPositionalSoundHooks(), findSourceKind),
    HOOK(GetPositionalSoundHooks(), setSourcePosition),
    HOOK(GetPositionalSoundHooks(), stopSource),
    HOOK(GetCameraScriptHooks(), playBgm),
    HOOK(GetCameraScriptHooks(), isAmbientActive),
    HOOK(GetCameraScriptHooks(), startAmbient),
    HOOK(GetCameraScriptHooks(), stopAmbient),
    HOOK(GetCameraScriptHooks(), clearAmbientEffects),
    HOOK(GetCameraScriptHooks(), clearAmbientFollow),
    HOOK(GetCameraScriptHooks(), followAmbientKind),
    HOOK(GetCameraScriptHooks(), clearShipFollow),
    HOOK(GetViewTurnHooks(), turnAmbientObjects),
    HOOK(GetViewTurnHooks(), turnShips),
    HOOK(GetWorldViewLink(), rotation),
    HOOK(GetWorldViewLink(), pickedCell),
    HOOK(GetWorldViewLink(), updateCursor),
    HOOK(GetClockEventHandlers(), recordFinanceHistory),
    HOOK(GetClockEventHandlers(), billTrainRunningCosts),
    HOOK(GetClockEventHandlers(), rollUpCityStatistics),
    HOOK(GetClockEventHandlers(), smoothDemandGrids),
    HOOK(GetClockEventHandlers(), stepEconomyIndex),
    HOOK(GetClockEventHandlers(), updateWeather),
    HOOK(GetClockEventHandlers(), stepStructureRevenue),
    HOOK(GetClockEventHandlers(), stepStructureSearch),
    HOOK(GetClockEventHandlers(), stepLandValues),
    HOOK(GetClockEventHandlers(), stepCraneCycle),
    HOOK(GetClockEventHandlers(), bookStationUpkeep),
    HOOK(GetClockEventHandlers(), setEnvWorkingHours),
    HOOK(GetClockEventHandlers(), growFactoryMaterials),
    HOOK(GetClockEventHandlers(), stepEnvEntries),
    HOOK(GetClockEventHandlers(), extendEdgeLines),
    HOOK(GetClockEventHandlers(), flipRoadSignals),
    HOOK(GetClockEventHandlers(), shipHourlySchedule),
    HOOK(GetClockEventHandlers(), fireworksOnHour),
    HOOK(GetClockEventHandlers(), checkFundsMilestones),
    HOOK(GetClockEventHandlers(), playBgm),
    HOOK(GetClockEventHandlers(), closeMonth),
    HOOK(GetClockEventHandlers(), takeStopTimer),
    HOOK(GetClockEventHandlers(), updateMarketValues),
    HOOK(GetClockEventHandlers(), settleDueContracts),
    HOOK(GetClockEventHandlers(), checkContractsDue),
    HOOK(GetClockEventHandlers(), updateEconomyRate),
    HOOK(GetClockEventHandlers(), bookPendingIncome),
    HOOK(GetClockEventHandlers(), setAmbientAppearanceDay),
    HOOK(GetClockEventHandlers(), shiftYearlyHistory),
    HOOK(GetClockEventHandlers(), clearAmbientMonthWords),
    HOOK(GetClockEventHandlers(), clearShipMonthWords),
    HOOK(GetClockEventHandlers(), postAdvisorMessage),
    HOOK(GetClockEventHandlers(), resetTitleCardTimer),
    HOOK(GetCellObjectMirrors(), setRoadCell),
    HOOK(GetCellObjectMirrors(), clearRoadCell),
    HOOK(GetCellObjectMirrors(), roadTrafficClass),
    HOOK(GetCellObjectMirrors(), spawnDeliveryVehicles),
    HOOK(GetCellObjectMirrors(), stationDevelopmentAdded),
    HOOK(GetCellObjectMirrors(), stationDevelopmentRemoved),
    HOOK(GetCellObjectMirrors(), shipGridAdded),
    HOOK(GetCellObjectMirrors(), shipGridRemoved),
    HOOK(GetCellObjectMirrors(), markObstacle),
    HOOK(GetCellObjectMirrors(), unmarkObstacle),
    HOOK(GetCellObjectMirrors(), addLaunchSite),
    HOOK(GetCellObjectMirrors(), removeLaunchSite),
    HOOK(GetOverviewMarkerSources(), containerShips),
    HOOK(GetOverviewMarkerSources(), trains),
    HOOK(GetOverviewMarkerSources(), jets),
    HOOK(GetOverviewMarkerSources(), edgeTrains),
    HOOK(GetTestSceneServices(), trainTypeName),
    POINTER(g_pfnOverviewStations),
    POINTER(g_pfnMonitorMemoryStatus),
    POINTER(g_pfnGuideEntries),
    POINTER(g_hMainFrameWnd),
};

// Entries that nothing in the program sets, on purpose.
const HookEntry kUnsetByDesign[] = {
    // The debug text goes to standard error; the hook is where a test
    // catches it instead.
    POINTER(g_pfnDebugOutput),
};

#undef HOOK
#undef POINTER

// Assigning a fresh struct puts its members back to their defaults at once, so a member added to
// one of these structs needs no change here, while a new struct or loose pointer needs its own
// line. A hook left out could keep a value from an earlier test in the same process and pass
// without the program having set it.
void EmptyEveryHook()
{
    GetWorldHooks() = WorldHooks{};
    GetSkyServices() = SkyServices{};
    GetEngineHooks() = EngineHooks{};
    GetRoadTrafficHooks() = RoadTrafficHooks{};
    GetWindowControlHooks() = WindowControlHooks{};
    g_UiPictureServices = UiPictureServices{};
    GetPieceDrawServices() = PieceDrawServices{};
    GetAmbientServices() = AmbientServices{};
    // The map view's own passes are there from the start; the rest joins.
    const MapDrawHooks own = GetMapDrawHooks();
    // The saved hooks are a copy and not a reference, so this reset does not wipe them. Four
    // entries go back below; drawFireworksIfDue and drawAmbientObjects stay empty and have to be
    // set again before the check in the test passes.
    GetMapDrawHooks() = MapDrawHooks{};
    GetMapDrawHooks().drawCellContents = own.drawCellContents;
    GetMapDrawHooks().drawCellContentsWithAmbient = own.drawCellContentsWithAmbient;
    GetMapDrawHooks().updateRainEvent = own.updateRainEvent;
    GetMapDrawHooks().drawPrecipitation = own.drawPrecipitation;
    GetTrainSoundHooks() = TrainSoundHooks{};
    GetPositionalSoundHooks() = PositionalSoundHooks{};
    GetCameraScriptHooks() = CameraScriptHooks{};
    GetViewTurnHooks() = ViewTurnHooks{};
    GetWorldViewLink() = WorldViewLink{};
    GetClockEventHandlers() = ClockEventHandlers{};
    GetCellObjectMirrors() = CellObjectMirrors{};
    GetOverviewMarkerSources() = OverviewMarkerSources{};
    GetTestSceneServices() = TestSceneServices{};
    g_pfnOverviewStations = nullptr;
    g_pfnMonitorMemoryStatus = nullptr;
    g_pfnGuideEntries = nullptr;
    // Cleared as well although nothing is expected to set it: the by-design check then shows that
    // start-up leaves it null, whatever an earlier test put there.
    g_pfnDebugOutput = nullptr;
    g_hMainFrameWnd = nullptr;
}

// The sound manager answers its hooks once it has started, which takes the
// sound data (the whole data tree is there); its device mixes by hand, so
// that no sound device is needed.
class HookWiringTest : public ShellFixture {
protected:
    // The hooks are emptied before the base set-up, since the other order would wipe what that
    // set-up wires. Manual sound output is also switched on first, so that it is in force for
    // everything the base does.
    void SetUp() override
    {
        EmptyEveryHook();
        DirectSoundTestUseManualOutput(true);
        ShellFixture::SetUp();
    }
    void TearDown() override
    {
        // Removes the observer that the rain test installs, before the base tears down, so that no
        // sound requested from here on is added to the list.
        GetSoundRequestObservers() = SoundRequestObservers{};
        g_PrecipStartState = savedStart;
        g_PrecipSoundState = savedSound;
        g_nGameTimeMs = savedTime;
        ShellFixture::TearDown();
        // Comes after the base tear-down, the reverse of SetUp, so that the base finishes with
        // manual output still in force.
        DirectSoundTestUseManualOutput(false);
    }
    // Replaces the base version without calling it, so the linked tree is all the data this step
    // supplies.
    void AddData(const std::filesystem::path& from, const std::filesystem::path& to) override
    {
        LinkWholeDataTree(from, to);
    }

    // These three initialisers run when the fixture object is constructed, ahead of SetUp, and the
    // framework constructs a new object for each test. They therefore hold the values from before
    // start-up and before the rain test overwrites them.
    int32_t savedStart = g_PrecipStartState;
    int32_t savedSound = g_PrecipSoundState;
    int64_t savedTime = g_nGameTimeMs;
};

// At namespace scope so that the observer lambda can reach it without a capture. It outlives each
// test, so a test that uses it has to clear it first.
std::vector<int> g_heard;

// Collects the names of the null entries in [begin, end) in table order; an empty range gives an
// empty list. Returning names instead of stopping at the first null lets one failure list every
// missing hook.
std::vector<std::string> Unset(const HookEntry* begin, const HookEntry* end)
{
    std::vector<std::string> names;
    for (const HookEntry* e = begin; e != end; ++e)
        if (!e->set())
            names.push_back(e->name);
    return names;
}

TEST_F(HookWiringTest, StartUpAndTheWorldSetEveryHook)
{
    // An assertion that ends the test, because short of the idle phase the lists below would
    // report entries that had not had their turn yet.
    ASSERT_TRUE(FramesUntilPhase(PHASE_IDLE));
    EXPECT_EQ(Unset(std::begin(kHooks), std::end(kHooks)), std::vector<std::string>{});
    // Here the entries are expected to be null, so the count of unset ones must equal the table's
    // size. If the program starts to set one, it belongs in kHooks instead.
    EXPECT_EQ(Unset(std::begin(kUnsetByDesign), std::end(kUnsetByDesign)).size(), std::size(kUnsetByDesign));
    // The table shows only that the handle is not null; this shows that it is the window of this
    // test's own frame.
    EXPECT_EQ(g_hMainFrameWnd, frame->m_hWnd);
}

// The rainy season asks the sound manager for its start sound once the
// season has begun and for its end sound once it is over.
TEST_F(HookWiringTest, TheRainySeasonIsHeardThroughTheSoundManager)
{
    ASSERT_TRUE(FramesUntilPhase(PHASE_IDLE));
    g_heard.clear();
    // Installed after the idle phase is reached, so sounds requested while the world is built are
    // not in the list. Only the id is kept; the float argument is ignored.
    GetSoundRequestObservers().uiSound = [](int id, float) { g_heard.push_back(id); };
    g_nGameTimeMs = 1000;
    // Both states are set by hand so that the next update begins a season at the game time chosen
    // above.
    g_PrecipStartState = 1;
    g_PrecipSoundState = 1;
    UpdateRainEvent();  // the season begins
    EXPECT_EQ(g_heard, std::vector<int>{});
    UpdateRainEvent();
    UpdateRainEvent();
    // The start sound has been asked for once although two updates followed the beginning: a
    // repeat on the third call would make the list two entries long.
    EXPECT_EQ(g_heard, std::vector<int>{WEATHER_RAIN_EVENT_SOUND_START});
    // One millisecond past the end that the running season holds, read here instead of computed,
    // so the test does not depend on the season's length.
    g_nGameTimeMs = g_nRainEventEndMs + 1;
    UpdateRainEvent();
    UpdateRainEvent();
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    // Comparing the whole list also checks the order and that neither sound came twice.
    EXPECT_EQ(g_heard, (std::vector<int>{WEATHER_RAIN_EVENT_SOUND_START, WEATHER_RAIN_EVENT_SOUND_END}));
}

// The overview map of the running program shows each station of the world
// in its style's colour: the building line in the station colour, the
// platforms in its blend with the rail colour, the shadow beside them.
TEST_F(HookWiringTest, TheOverviewShowsTheWorldsStationsInTheirColours)
{
    ASSERT_TRUE(FramesUntilPhase(PHASE_IDLE));
    ASSERT_NE(g_Land, nullptr);
    ASSERT_NE(g_Land->m_pOverviewTexture, nullptr);
    const OverviewColours& c = g_OverviewColours;
    struct Case {
        int style;
        int x, y;
        uint32_t building;
    } cases[] = {
        {STATION_STYLE_COUNTRY, 40, 40, c.countryStation},
        {STATION_STYLE_CITY, 80, 60, c.cityStation},
        {STATION_STYLE_UNDERGROUND, 120, 80, c.undergroundStation},
        {STATION_STYLE_YARD, 160, 100, c.yardStation},
    };
    int stations[4];
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The sites lie 40 cells apart in x and 20 in y, which keeps the four small stations and
        // their shadows clear of each other.
        stations[i] = CreateStationOnMap(g_StationTable, g_StationTimetables, g_pCellMap, cases[i].style, 2, 0,
                                         cases[i].x, cases[i].y, 2, 0, 0, 5);
        // The index subscripts the station records further down, so a negative one must end the
        // test here.
        ASSERT_GE(stations[i], 0);
    }
    // What opening the overview window does: the whole map again.
    CallLandRectFill(OVERVIEW_GROUND | OVERVIEW_STRUCTURES | OVERVIEW_RAILWAYS, g_Land);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(g_Land->m_pOverviewTexture->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Pitch is the length of a row in bytes and may exceed the width times four, so the row is
    // found in bytes before the pointer is read as pixels: at(3, 2) reads the DWORD at byte 2 x
    // Pitch + 12. The coordinates are not checked against the texture.
    const auto at = [&](int x, int y) {
        return reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(lr.pBits) + size_t(y) * lr.Pitch)[x];
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(testing::Message() << "style " << k.style);
        // The orientation starts at -1 so that a call that leaves it untouched fails the check for
        // 0.
        int o = -1, x0 = 0, y0 = 0, w = 0, h = 0;
        GetPlatformCorners(g_pCellMap, &g_StationTable->m_pRecords[stations[i]], &o, &x0, &y0, &w, &h);
        ASSERT_EQ(o, 0);  // the building line is the last row
        // With a single row the building line and the first platform row would be the same pixels,
        // and the two colour checks below would contradict each other.
        ASSERT_GT(h, 1);
        EXPECT_EQ(at(x0, y0 + h - 1), k.building);
        EXPECT_EQ(at(x0 + w - 1, y0 + h - 1), k.building);
        EXPECT_EQ(at(x0, y0), g_Land->m_StationBlend[k.style]);
        // Were the blend equal to the plain rail colour, the check above could not tell a platform
        // from ordinary track.
        EXPECT_NE(g_Land->m_StationBlend[k.style], c.rail);
        // The pixel diagonally outside the bottom-right corner. For a station 5 wide and 3 high at
        // (40, 40) the building line is row 42 from x 40 to 44, and the shadow is read at (45,
        // 43).
        EXPECT_EQ(at(x0 + w, y0 + h), c.railShadow);
    }
    // The pixel pointer is valid only while the texture is locked, so the reads through the lambda
    // all come before this.
    g_Land->m_pOverviewTexture->UnlockRect(0);
}

}  // namespace
