// The engine pointer table, world creation on the loader thread and the
// release of every engine object.
#include <new>

#include "app/ambient_wiring.h"
#include "app/draw_warmup.h"
#include "app/dx_input.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "app/game_main.h"
#include "app/ship_wiring.h"
#include "app/world_train_hooks.h"
#include "bench/result_panel.h"
#include "platform/window/afxwin.h"
#include "saveload/save_file.h"
#include "bench/system_monitor.h"
#include "graphics/loading_screen.h"
#include "graphics/d3d_device.h"
#include "graphics/device_state_snapshot.h"
#include "graphics/mesh_cache.h"
#include "graphics/render_target.h"
#include "graphics/text_edit_box.h"
#include "graphics/texture_cache.h"
#include "graphics/text_renderer.h"
#include "graphics/time_of_day.h"
#include "graphics/ui_pictures.h"
#include "graphics/weather_state.h"
#include "mapview/fireworks.h"
#include "mapview/iso_view.h"
#include "mapview/map_draw_hooks.h"
#include "mapview/map_view.h"
#include "mapview/sky_weather.h"
#include "sim/train_model_table.h"
#include "sim/train_catalogue.h"
#include "sim/train_speed_table.h"
#include "sim/train_manager.h"
#include "sim/edge_lines.h"
#include "sim/road_traffic.h"
#include "sim/road_traffic_wiring.h"
#include "sim/station_development.h"
#include "sim/train_world_hooks.h"
#include "sound/sound_manager.h"
#include "ui/window_control.h"
#include "world/cell_flag_map.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/crane_targets.h"
#include "world/env_layer.h"
#include "world/factory_growth.h"
#include "world/land.h"
#include "world/piece_type_table.h"
#include "world/point_table.h"
#include "world/overview_map.h"
#include "world/station_table.h"
#include "world/station_timetables.h"
#include "world/track_geometry.h"
#include "world/world_clock_events.h"
#include "ui/ui_draw.h"
#include "world/world_data_files.h"
#include "world/world_hooks.h"

// Each entry pairs the variable's name as text with the address of the pointer variable, not of
// the object. A reader of the table therefore sees the present value, null before creation and
// after Release, and the table needs no update when objects come and go.
#define TB_POINTER(p) {#p, reinterpret_cast<void* const*>(&p)}
const EnginePointer g_EnginePointers[ENGINE_POINTER_COUNT] = {
    TB_POINTER(g_pGameMain),          TB_POINTER(g_pD3DDevice),        TB_POINTER(g_pDeviceStateSnapshot),
    TB_POINTER(g_pDXInput),           TB_POINTER(g_pTextRenderers),    TB_POINTER(g_SoundManager),
    TB_POINTER(g_BenchResultPanel),   TB_POINTER(g_pCellMap),          TB_POINTER(g_PieceTypeTable),
    TB_POINTER(g_IsoView),            TB_POINTER(g_TrainManager),      TB_POINTER(g_TrainSpeedTable),
    TB_POINTER(g_TrackGeometry),      TB_POINTER(g_pTextEditBox),      TB_POINTER(g_pScaledCapture),
    TB_POINTER(g_pSaveLoad),          TB_POINTER(g_pTimeOfDayPalette), TB_POINTER(g_RoadTraffic),
    TB_POINTER(g_ShipManager),        TB_POINTER(g_AmbientManager),    TB_POINTER(g_pMeshCache),
    TB_POINTER(g_pTextureCache),      TB_POINTER(g_pTimeOfDayColour),  TB_POINTER(g_SystemMonitor),
    TB_POINTER(g_TrainModelTable),    TB_POINTER(g_TrainCatalogue),    TB_POINTER(g_CraneTargets),
    TB_POINTER(g_FireworksManager),   TB_POINTER(g_PointTable),        TB_POINTER(g_StationTable),
    TB_POINTER(g_StationTimetables),  TB_POINTER(g_FactoryGrowthGrid), TB_POINTER(g_EnvLayer),
    TB_POINTER(g_EdgeLines),          TB_POINTER(g_Land),              TB_POINTER(g_MapView),
    TB_POINTER(g_StationDevelopment),
};
#undef TB_POINTER

namespace {

// Takes the pointer by reference so that the global itself becomes null. Release and several of
// the handlers below test for null to learn whether an object exists.
template <typename T>
void DeleteAndClear(T*& p)
{
    delete p;
    p = nullptr;
}

// ---- World steps ---------------------------------------------------------------------

BOOL CreateTimeOfDayPalette()
{
    // The Direct3D device must exist before the world is created, because this first step reads
    // its pointer and its alpha texture format. As in the other steps here, the nothrow form turns
    // a lack of memory into a null pointer, which the step reports as FALSE instead of throwing on
    // the loader thread.
    g_pTimeOfDayPalette = new (std::nothrow)
        CTimeOfDayPalette(g_pD3DDevice->m_pDevice, g_pD3DDevice->m_AlphaTextureFormat);
    return g_pTimeOfDayPalette != nullptr;
}

BOOL CreateTrainCatalogue()
{
    // Loads the catalogue; a missing type file leaves it empty.
    g_TrainCatalogue = new (std::nothrow) CTrainCatalogue();
    return g_TrainCatalogue != nullptr;
}

BOOL CreateResultPanelHolder()
{
    g_BenchResultPanel = new (std::nothrow) BenchResultPanelHolder();
    if (!g_BenchResultPanel)
        return FALSE;
    InitGameData(g_BenchResultPanel);
    return TRUE;
}

BOOL CreatePieceTypeTable()
{
    g_PieceTypeTable = new (std::nothrow) CPieceTypeTable();
    if (!g_PieceTypeTable)
        return FALSE;
    g_PieceTypeTable->Load();
    return TRUE;
}

BOOL CreateCellMap()
{
    g_pCellMap = new (std::nothrow) CCellMap();
    if (!g_pCellMap)
        return FALSE;
    ClearCellFlagMap();
    // When the allocation fails the CCellMap object stays behind and the step answers FALSE. This
    // is why Release tests m_pCells as well as g_pCellMap before it removes the cell objects.
    return AllocCellMap(g_pCellMap);
}

BOOL CreateIsoView()
{
    g_IsoView = new (std::nothrow) CIsoView();
    if (!g_IsoView)
        return FALSE;
    return g_IsoView->Init();
}

BOOL CreateTrackGeometry()
{
    g_TrackGeometry = new (std::nothrow) CTrackGeometry();
    if (!g_TrackGeometry)
        return FALSE;
    g_TrackGeometry->Build();
    return TRUE;
}

BOOL CreatePointTable()
{
    g_PointTable = new (std::nothrow) CPointTable();
    if (!g_PointTable)
        return FALSE;
    // A failed Construct leaves the table object in place for Release to destroy, and the reset is
    // skipped because it is meant for a constructed table. The station table and the timetables
    // follow the same pattern.
    if (!g_PointTable->Construct())
        return FALSE;
    ResetPointTable(g_PointTable);
    return TRUE;
}

BOOL CreateStationTable()
{
    g_StationTable = new (std::nothrow) CStationTable();
    if (!g_StationTable)
        return FALSE;
    if (!g_StationTable->Construct())
        return FALSE;
    ResetStationTable(g_StationTable);
    // The stations' upkeep and the economy's timed work run with the world.
    InstallWorldClockHandlers();
    // Set only once the table is constructed and reset. Release takes this pointer and the clock
    // handlers out again before it destroys the table.
    g_pfnOverviewStations = &ListOverviewStations;
    return TRUE;
}

BOOL CreateStationTimetables()
{
    g_StationTimetables = new (std::nothrow) CStationTimetables();
    if (!g_StationTimetables)
        return FALSE;
    if (!g_StationTimetables->Construct())
        return FALSE;
    ResetAllTimetables(g_StationTimetables);
    return TRUE;
}

BOOL CreateFactoryGrowthGrid()
{
    g_FactoryGrowthGrid = new (std::nothrow) CFactoryGrowthGrid();
    if (!g_FactoryGrowthGrid)
        return FALSE;
    ResetFactoryGrowthGrid(g_FactoryGrowthGrid);
    // The lambda captures nothing and reads the global when the clock calls it, without a null
    // test. Release must therefore clear this handler before it deletes the grid.
    GetClockEventHandlers().growFactoryMaterials = [] { GrowFactoryMaterials(g_FactoryGrowthGrid); };
    return TRUE;
}

BOOL CreateCraneTargets()
{
    g_CraneTargets = new (std::nothrow) CCraneTargets();
    return g_CraneTargets != nullptr;
}

// The fireworks: launched by the hourly tick, their sites kept by the cell
// placement, drawn between the map view's cell rows.
BOOL CreateFireworksManager()
{
    g_FireworksManager = new (std::nothrow) CFireworksManager();
    if (!g_FireworksManager)
        return FALSE;
    // The clock and the cell placement may call these handlers at any time while they are
    // installed, so each tests the manager first. Of the values the hourly event passes, only the
    // hour is used.
    GetClockEventHandlers().fireworksOnHour = [](int hour, int, int) {
        if (g_FireworksManager)
            g_FireworksManager->OnHour(hour);
    };
    CellObjectMirrors& mirrors = GetCellObjectMirrors();
    mirrors.addLaunchSite = [](int x, int y, int layer) {
        if (g_FireworksManager)
            g_FireworksManager->AddLaunchSite(x, y, layer);
    };
    mirrors.removeLaunchSite = [](int x, int y, int layer) {
        if (g_FireworksManager)
            g_FireworksManager->RemoveLaunchSite(x, y, layer);
    };
    RegisterFireworksDrawHook();
    return TRUE;
}

// The reduced copy of the visible picture for the capture panels, an eighth
// of the back buffer in each side. A device that cannot make the texture
// leaves an empty capture, which captures and draws nothing.
BOOL CreateScaledCapture()
{
    g_pScaledCapture = new (std::nothrow) CScaledCapture();
    if (!g_pScaledCapture)
        return FALSE;
    // The result is not part of the step's answer, so a device that cannot make the texture does
    // not mark the world as failed.
    g_pScaledCapture->Create(0.125f);
    return TRUE;
}

BOOL CreateEnvLayer()
{
    g_EnvLayer = new (std::nothrow) CEnvLayer();
    if (!g_EnvLayer)
        return FALSE;
    // The globals are set up and the layer is reset before the clock handlers go in, so a tick
    // cannot step a layer that is not ready. The entry handler passes g_EnvLayer on unchecked, and
    // Release clears it before the layer goes.
    InitEnvLayerGlobals(g_EnvLayer);
    ResetEnvLayer(g_EnvLayer);
    ClockEventHandlers& clock = GetClockEventHandlers();
    clock.setEnvWorkingHours = [](bool on) { SetEnvWorkingHours(on ? 1 : 0); };
    clock.stepEnvEntries = [] { StepEnvEntries(g_EnvLayer); };
    clock.stepCraneCycle = [] { StepCraneCycle(); };
    return TRUE;
}

BOOL CreateSaveLoad()
{
    g_pSaveLoad = new (std::nothrow) CSaveLoad();
    if (!g_pSaveLoad)
        return FALSE;
    g_pSaveLoad->Init(AfxGetMainWnd());
    return TRUE;
}

BOOL CreateTrainSpeedTable()
{
    g_TrainSpeedTable = new (std::nothrow) CTrainSpeedTable();
    if (!g_TrainSpeedTable)
        return FALSE;
    g_TrainSpeedTable->Init();
    return TRUE;
}

BOOL CreateTrainManager()
{
    g_TrainManager = new (std::nothrow) CTrainManager();
    if (!g_TrainManager)
        return FALSE;
    // The hooks are registered before the car tables are allocated, and the allocation alone
    // decides the result. After a failure the manager and its hooks are thus still in place, and
    // Release undoes the car images and the billing handler.
    RegisterTrainFollowTarget();
    RegisterTrainCarImages(true);
    RegisterTrainRotationRelink();
    InstallWorldTrainHooks();
    GetClockEventHandlers().billTrainRunningCosts = &BillTrainRunningCosts;
    return g_TrainManager->AllocCarTables();
}

BOOL CreateStationDevelopment()
{
    g_StationDevelopment = new (std::nothrow) CStationDevelopment();
    if (!g_StationDevelopment)
        return FALSE;
    // Paired with DisconnectStationDevelopment, which Release calls before it deletes the object.
    ConnectStationDevelopment(g_StationDevelopment);
    return TRUE;
}

BOOL CreateLand()
{
    g_Land = new (std::nothrow) CLand();
    if (!g_Land)
        return FALSE;
    g_Land->LoadTextures();
    return TRUE;
}

BOOL CreateTimeOfDayColour()
{
    g_pTimeOfDayColour = new (std::nothrow) CTimeOfDayColour();
    if (!g_pTimeOfDayColour)
        return FALSE;
    // Starts from the weather kind in force at this moment, so g_WeatherKind has to be set before
    // the world is created.
    g_pTimeOfDayColour->Init(g_WeatherKind);
    return TRUE;
}

BOOL CreateMapView()
{
    g_MapView = new (std::nothrow) CMapView();
    if (!g_MapView)
        return FALSE;
    // The view is given the land here, so the land step has to come earlier in g_WorldSteps, and
    // Release deletes the view before the land.
    g_MapView->Init(g_Land);
    GetClockEventHandlers().updateWeather = &UpdateWeather;
    // The shown weather holds while the title card (window 110) shows.
    GetSkyServices().isTitleCardShowing = [] { return IsWindowOpen(110); };
    GetWorldHooks().getViewCornerCells = [](int x[4], int y[4]) { GetViewCornerCells(x, y); };
    GetWorldHooks().getMapViewCentreCell = [](int* x, int* y) { GetMapViewCentreCell(x, y); };
    return TRUE;
}

BOOL CreateRoadTraffic()
{
    g_RoadTraffic = new (std::nothrow) CRoadTraffic();
    if (!g_RoadTraffic)
        return FALSE;
    ConnectRoadTraffic();
    return TRUE;
}

BOOL CreateTrainModelTable()
{
    g_TrainModelTable = new (std::nothrow) CTrainModelTable();
    if (!g_TrainModelTable)
        return FALSE;
    g_TrainModelTable->Init();
    return TRUE;
}

BOOL CreateEdgeLines()
{
    g_EdgeLines = new (std::nothrow) CEdgeLines();
    if (!g_EdgeLines)
        return FALSE;
    g_EdgeLines->Init();
    RegisterEdgeLineWorldHooks();
    // Installed after Init, so the clock extends lines only on a prepared object.
    GetClockEventHandlers().extendEdgeLines = [] {
        if (g_EdgeLines)
            g_EdgeLines->ExtendLines();
    };
    return TRUE;
}

}  // namespace

// CreateWorld runs these from top to bottom, so the order carries the dependencies: the land
// stands before the map view, which takes it in Init. A new step goes after what it reads, and
// WORLD_STEP_COUNT has to grow with it, since a missing entry would leave an empty step for
// CreateWorld to call. The name is what m_pszFailedStep reports.
const WorldStep g_WorldSteps[WORLD_STEP_COUNT] = {
    {"time-of-day palette", &CreateTimeOfDayPalette},
    {"train catalogue", &CreateTrainCatalogue},
    {"result-panel holder", &CreateResultPanelHolder},
    {"piece-type table", &CreatePieceTypeTable},
    {"cell map", &CreateCellMap},
    {"isometric view", &CreateIsoView},
    {"track geometry", &CreateTrackGeometry},
    {"track-point table", &CreatePointTable},
    {"station table", &CreateStationTable},
    {"station timetables", &CreateStationTimetables},
    {"factory growth grid", &CreateFactoryGrowthGrid},
    {"train speed table", &CreateTrainSpeedTable},
    {"train manager", &CreateTrainManager},
    {"station development", &CreateStationDevelopment},
    {"land", &CreateLand},
    {"time-of-day colour", &CreateTimeOfDayColour},
    {"map view", &CreateMapView},
    {"road traffic", &CreateRoadTraffic},
    {"ship manager", &CreateShipManager},
    {"ambient manager", &CreateAmbientManager},
    {"train model table", &CreateTrainModelTable},
    {"crane targets", &CreateCraneTargets},
    {"fireworks manager", &CreateFireworksManager},
    {"scaled capture", &CreateScaledCapture},
    {"environment layer", &CreateEnvLayer},
    {"edge lines", &CreateEdgeLines},
    {"save/load state", &CreateSaveLoad},
};

// FALSE means that the device is missing or not ready, and the remaining steps were not run. A
// step that fails does not stop the loop or change the result, so a caller learns of it from
// m_bWorldFailed. If the cell map and later the land fail, the answer is still TRUE and
// m_pszFailedStep stays at "cell map".
BOOL CGameMain::CreateWorld()
{
    m_iViewRotation = 0;
    m_fZoom = 1.0f;
    m_bUiStep = 1;
    for (const WorldStep& step : g_WorldSteps) {
        // create() has to stand first in the condition: with the flag tested first, no step after
        // a failure would run at all.
        if (!step.create() && !m_bWorldFailed) {
            m_bWorldFailed = 1;
            m_pszFailedStep = step.name;
        }
        // Tested after every step because the device can be lost while the world is being built.
        // Both a lost device and one waiting for a reset give something other than D3D_OK.
        if (!g_pD3DDevice || !g_pD3DDevice->m_pDevice || g_pD3DDevice->m_pDevice->TestCooperativeLevel() != D3D_OK)
            return FALSE;
    }
    if (g_MapView)
        g_MapView->m_bGridLine = 0;
    return TRUE;
}

// Builds the world away from the thread that started it, then decides whether a saved run goes on.
// With a reload requested and a state saved, a successful restore keeps m_bStateSaved at 1 and
// leaves the scene and run flags alone. A first load, a failed creation or a failed restore ends
// with it at 0, which also clears g_bSceneSwitching and g_bBenchStarted.
UINT LoaderThreadProc(LPVOID)
{
    CGameMain* game = g_pGameMain;
    if (game) {
        BOOL created = game->CreateWorld();
        EngineHooks& hooks = GetEngineHooks();
        if (created && game->m_bReloadRequested == 1 && game->m_bStateSaved == 1) {
            if (hooks.restoreWorkingState && hooks.restoreWorkingState()) {
                if (hooks.refreshWorldAfterLoad)
                    hooks.refreshWorldAfterLoad();
            } else {
                game->m_bStateSaved = 0;
            }
        } else {
            game->m_bStateSaved = 0;
        }
        if (hooks.updateScreenLayout)
            hooks.updateScreenLayout();
        game->m_bReloadRequested = 0;
        if (game->m_bStateSaved == 0) {
            g_bSceneSwitching = 0;
            g_bBenchStarted = 0;
        }
    }
    // Must stay the last write. The release order makes everything written above visible to a
    // thread that reads the 0 with acquire order. It lies outside the test for game, so a waiting
    // thread is let go even when there is no game object.
    g_bLoaderRunning.store(0, std::memory_order_release);
    return 0;
}

// Takes the world and then the engine down to the device. The pattern for each object is to clear
// the handlers that reach it, let it free what it holds, then delete it and null the global. It
// copes with a world only partly created, since each object is tested first.
void CGameMain::Release()
{
    // Comes first because ending the warm-up releases its render targets and calls into the
    // device, which must still exist.
    CancelDrawWarmup();
    m_bRestoreWarmup = 0;
    // An object whose creation failed is null, and its steps are skipped.
    if (g_TrainManager) {
        // Only the slots are emptied here, while the cell map, the views and the edge lines still
        // stand. The manager itself is deleted further down.
        for (int slot = 0; slot < TRAIN_SLOTS; ++slot)
            if (g_TrainManager->IsSlotValid(slot))
                g_TrainManager->ResetSlot(slot);
    }
    if (g_IsoView)
        g_IsoView->ClearDrawLists();
    ReleaseShipManager();
    // The cell objects go while the launch-site mirrors are still installed and the fireworks
    // manager is still alive.
    if (g_pCellMap && g_pCellMap->m_pCells)
        RemoveAllCellObjects(g_pCellMap);
    if (g_EnvLayer) {
        // The handlers go before the layer, so that no later clock tick can step entries that have
        // been freed.
        ClockEventHandlers& clock = GetClockEventHandlers();
        clock.setEnvWorkingHours = nullptr;
        clock.stepEnvEntries = nullptr;
        clock.stepCraneCycle = nullptr;
        ClearEnvLayer(g_EnvLayer);
        FreeEnvEntries(g_EnvLayer);
        DeleteAndClear(g_EnvLayer);
    }
    if (g_EdgeLines) {
        GetClockEventHandlers().extendEdgeLines = nullptr;
        GetWorldHooks().edgeLineSlot = nullptr;
        // The lines let go of their trains while g_TrainManager still exists.
        g_EdgeLines->ReleaseTrains();
        DeleteAndClear(g_EdgeLines);
    }
    if (g_RoadTraffic) {
        DisconnectRoadTraffic();
        DeleteAndClear(g_RoadTraffic);
    }
    if (g_pTimeOfDayColour)
        DeleteAndClear(g_pTimeOfDayColour);
    if (g_StationDevelopment) {
        DisconnectStationDevelopment();
        DeleteAndClear(g_StationDevelopment);
    }
    if (g_TrainModelTable)
        DeleteAndClear(g_TrainModelTable);
    ReleaseAmbientManager();
    if (g_CraneTargets)
        DeleteAndClear(g_CraneTargets);
    if (g_FireworksManager) {
        // All four entries lead to the fireworks manager from elsewhere: the clock, the cell
        // placement and the map drawing. They are cleared before it frees anything.
        GetClockEventHandlers().fireworksOnHour = nullptr;
        GetCellObjectMirrors().addLaunchSite = nullptr;
        GetCellObjectMirrors().removeLaunchSite = nullptr;
        GetMapDrawHooks().drawFireworksIfDue = nullptr;
        g_FireworksManager->Release();
        DeleteAndClear(g_FireworksManager);
    }
    if (g_MapView) {
        GetClockEventHandlers().updateWeather = nullptr;
        GetSkyServices().isTitleCardShowing = nullptr;
        DeleteAndClear(g_MapView);
    }
    if (g_Land) {
        g_Land->Release();
        DeleteAndClear(g_Land);
    }
    if (g_FactoryGrowthGrid) {
        GetClockEventHandlers().growFactoryMaterials = nullptr;
        DeleteAndClear(g_FactoryGrowthGrid);
    }
    if (g_StationTimetables) {
        g_StationTimetables->Destroy();
        DeleteAndClear(g_StationTimetables);
    }
    if (g_StationTable) {
        // The clock handlers and the overview's station list are taken out before Destroy empties
        // the table they work with.
        RemoveWorldClockHandlers();
        g_pfnOverviewStations = nullptr;
        g_StationTable->Destroy();
        DeleteAndClear(g_StationTable);
    }
    if (g_PointTable) {
        g_PointTable->Destroy();
        DeleteAndClear(g_PointTable);
    }
    if (g_TrackGeometry)
        DeleteAndClear(g_TrackGeometry);
    if (g_TrainSpeedTable) {
        g_TrainSpeedTable->Release();
        DeleteAndClear(g_TrainSpeedTable);
    }
    if (g_TrainManager) {
        RegisterTrainCarImages(false);
        GetClockEventHandlers().billTrainRunningCosts = nullptr;
        // The draw nodes are released while the isometric view, deleted next, is still there, and
        // before the car screen is deleted. The manager may have no car screen, hence the test.
        if (g_TrainManager->m_pCarScreen) {
            g_TrainManager->ReleaseDrawNodes();
            DeleteAndClear(g_TrainManager->m_pCarScreen);
        }
        DeleteAndClear(g_TrainManager);
    }
    if (g_IsoView) {
        g_IsoView->Release();
        DeleteAndClear(g_IsoView);
    }
    if (g_pCellMap) {
        // The cells are freed separately from the object that points to them, the reverse of the
        // two stages in CreateCellMap.
        FreeCellMap(g_pCellMap);
        DeleteAndClear(g_pCellMap);
    }
    if (g_PieceTypeTable) {
        g_PieceTypeTable->Release();
        DeleteAndClear(g_PieceTypeTable);
    }
    if (g_pSaveLoad) {
        g_pSaveLoad->Shutdown();
        DeleteAndClear(g_pSaveLoad);
    }
    if (g_BenchResultPanel) {
        ReleaseResultPanel(g_BenchResultPanel);
        DeleteAndClear(g_BenchResultPanel);
    }
    // From here on come objects for which g_WorldSteps has no entry, such as the sound manager,
    // the caches, the text renderers and the input, mixed with the last of the world's own.
    // CreateWorld alone does not bring those back.
    if (g_SoundManager)
        DeleteAndClear(g_SoundManager);
    if (g_pTimeOfDayPalette)
        DeleteAndClear(g_pTimeOfDayPalette);
    if (g_pScaledCapture) {
        g_pScaledCapture->Release();
        DeleteAndClear(g_pScaledCapture);
    }
    if (g_TrainCatalogue)
        DeleteAndClear(g_TrainCatalogue);
    if (g_pMeshCache)
        DeleteAndClear(g_pMeshCache);
    if (g_pTextureCache)
        DeleteAndClear(g_pTextureCache);
    if (g_pTextEditBox)
        DeleteAndClear(g_pTextEditBox);
    if (g_SystemMonitor)
        DeleteAndClear(g_SystemMonitor);
    if (g_pTextRenderers)
        DeleteAndClear(g_pTextRenderers);
    if (g_pDeviceStateSnapshot)
        DeleteAndClear(g_pDeviceStateSnapshot);
    if (g_pDXInput) {
        // The destructor calls Release again, which does nothing the second time because the first
        // call nulled each pointer.
        g_pDXInput->Release();
        DeleteAndClear(g_pDXInput);
    }
    if (m_pLoadingScreen) {
        m_pLoadingScreen->ReleaseTextures();
        DeleteAndClear(m_pLoadingScreen);
    }
    // The device goes after the objects above, as some were built on it, such as the time-of-day
    // palette, which was given m_pDevice.
    if (g_pD3DDevice) {
        g_pD3DDevice->Release();
        DeleteAndClear(g_pD3DDevice);
    }
    // CreateWorld records a failure only while this flag is 0, so a flag left set would hide the
    // failed step of the next world and make it look failed from the start.
    m_bWorldFailed = 0;
    m_pszFailedStep = nullptr;
}
