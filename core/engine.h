// The engine pointer table: one global pointer per long-lived object of the
// engine, null while the object does not exist. The services are created by
// CGameMain::Init, the world objects by CGameMain::CreateWorld on the loader
// thread, and all of them are released by CGameMain::Release, each pointer
// being reset to null.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/bench_holder.h"
#include "platform/wintypes.h"

class CGameMain;
class CD3DDevice;
class CDeviceStateSnapshot;
class CDXInput;
class CTextRendererSet;
class CSoundManager;
class CCellMap;
class CPieceTypeTable;
class CIsoView;
class CTrainManager;
class CTrainSpeedTable;
class CTrackGeometry;
class CTextEditBox;
class CScaledCapture;
class CSaveLoad;
class CTimeOfDayPalette;
class CRoadTraffic;
class CShipManager;
class CAmbientManager;
class CMeshCache;
class CTextureCache;
class CTimeOfDayColour;
class CSystemMonitor;
class CTrainModelTable;
class CTrainCatalogue;
class CCraneTargets;
class CFireworksManager;
class CPointTable;
class CStationTable;
class CStationTimetables;
class CFactoryGrowthGrid;
class CEnvLayer;
class CEdgeLines;
class CLand;
class CMapView;
class CStationDevelopment;

// Defined with their classes: g_pD3DDevice, g_pDeviceStateSnapshot,
// g_pDXInput, g_pMeshCache, g_pTextureCache.
extern CD3DDevice* g_pD3DDevice;
extern CDeviceStateSnapshot* g_pDeviceStateSnapshot;
extern CDXInput* g_pDXInput;
extern CMeshCache* g_pMeshCache;
extern CTextureCache* g_pTextureCache;

extern CGameMain* g_pGameMain;
extern CTextRendererSet* g_pTextRenderers;
extern CSoundManager* g_SoundManager;
extern BenchResultPanelHolder* g_BenchResultPanel;
extern CCellMap* g_pCellMap;
extern CPieceTypeTable* g_PieceTypeTable;
extern CIsoView* g_IsoView;
extern CTrainManager* g_TrainManager;
extern CTrainSpeedTable* g_TrainSpeedTable;
extern CTrackGeometry* g_TrackGeometry;
extern CTextEditBox* g_pTextEditBox;
extern CScaledCapture* g_pScaledCapture;
extern CSaveLoad* g_pSaveLoad;
extern CTimeOfDayPalette* g_pTimeOfDayPalette;
extern CRoadTraffic* g_RoadTraffic;
extern CShipManager* g_ShipManager;
extern CAmbientManager* g_AmbientManager;
extern CTimeOfDayColour* g_pTimeOfDayColour;
extern CSystemMonitor* g_SystemMonitor;
extern CTrainModelTable* g_TrainModelTable;
extern CTrainCatalogue* g_TrainCatalogue;
extern CCraneTargets* g_CraneTargets;
extern CFireworksManager* g_FireworksManager;
extern CPointTable* g_PointTable;
extern CStationTable* g_StationTable;
extern CStationTimetables* g_StationTimetables;
extern CFactoryGrowthGrid* g_FactoryGrowthGrid;
extern CEnvLayer* g_EnvLayer;
extern CEdgeLines* g_EdgeLines;
extern CLand* g_Land;
extern CMapView* g_MapView;
extern CStationDevelopment* g_StationDevelopment;

// 1 while the loader thread runs. The loader clears it (release) as its
// very last action; the main thread reads it (acquire) and touches the
// world only after it has seen 0.
extern std::atomic<int32_t> g_bLoaderRunning;

// Benchmark flag: the map is hidden while the scenes switch.
extern int32_t g_bSceneSwitching;
// Aspect ratio of the graphics layer, 4/3 from CGameMain::Init on.
extern float g_AspectRatio;

// The 2,600-byte record of system texts filled from the diagnostic data;
// the engine controller owns it, and lower folders read it through the
// systemRecord hook.
struct BenchSystemRecord {
    char text[2600];
};
static_assert(sizeof(BenchSystemRecord) == 2600);

struct CDialogModeState;
struct DXInputState;

// Operations of upper layers that the lower ones and the controller call.
// Each owner sets its entry when it joins the program; an empty entry is
// skipped (for the BOOL ones: counts as failure).
struct EngineHooks {
    // The per-frame UI step with the result-panel holder.
    void (*updateFrameUI)(BenchResultPanelHolder* holder) = nullptr;
    // The running world into the hidden working file; TRUE when saved.
    BOOL (*saveWorkingState)() = nullptr;
    // The working file back (and deleted); TRUE when restored.
    BOOL (*restoreWorkingState)() = nullptr;
    void (*refreshWorldAfterLoad)() = nullptr;
    void (*updateScreenLayout)() = nullptr;
    // The engine controller's system record; null while there is none.
    const BenchSystemRecord* (*systemRecord)() = nullptr;
    // The render dialog's dialog mode around a system message box (the
    // shell sets these); without them a box is shown over the frame as is.
    BOOL (*enterDialogMode)(CDialogModeState* state, int hudMode, float zoom) = nullptr;
    void (*leaveDialogMode)(CDialogModeState* state) = nullptr;
    // The engine controller's phase (-1 without a controller) and zoom,
    // for the subsystems below the shell (the sound manager).
    int32_t (*controllerPhase)() = nullptr;
    float (*controllerZoom)() = nullptr;
    // The clock-paused flag as the sound sees it: while the frame window's
    // paint handler runs its own frame, the value from before that frame.
    int32_t (*clockPausedForSound)() = nullptr;
    // TRUE when the engine controller exists and no device reload is
    // pending: the device may draw now (the save's thumbnail).
    BOOL (*deviceReady)() = nullptr;
    // The input state polled this frame; null while there is no input.
    const DXInputState* (*inputState)() = nullptr;
};
EngineHooks& GetEngineHooks();
