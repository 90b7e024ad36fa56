// The engine pointer table's pointers (those not defined with their classes)
// and the engine hooks.
#include "core/engine.h"

// These are null before any constructor of a global object runs, so start-up code in other files
// can already test them.
CGameMain* g_pGameMain = nullptr;
CSoundManager* g_SoundManager = nullptr;
BenchResultPanelHolder* g_BenchResultPanel = nullptr;
CCellMap* g_pCellMap = nullptr;
CPieceTypeTable* g_PieceTypeTable = nullptr;
CIsoView* g_IsoView = nullptr;
CTrainManager* g_TrainManager = nullptr;
CTrainSpeedTable* g_TrainSpeedTable = nullptr;
CTrackGeometry* g_TrackGeometry = nullptr;
CTextEditBox* g_pTextEditBox = nullptr;
CScaledCapture* g_pScaledCapture = nullptr;
CSaveLoad* g_pSaveLoad = nullptr;
CRoadTraffic* g_RoadTraffic = nullptr;
CShipManager* g_ShipManager = nullptr;
CAmbientManager* g_AmbientManager = nullptr;
CSystemMonitor* g_SystemMonitor = nullptr;
CTrainModelTable* g_TrainModelTable = nullptr;
CTrainCatalogue* g_TrainCatalogue = nullptr;
CCraneTargets* g_CraneTargets = nullptr;
CFireworksManager* g_FireworksManager = nullptr;
CPointTable* g_PointTable = nullptr;
CStationTable* g_StationTable = nullptr;
CStationTimetables* g_StationTimetables = nullptr;
CFactoryGrowthGrid* g_FactoryGrowthGrid = nullptr;
CEnvLayer* g_EnvLayer = nullptr;
CEdgeLines* g_EdgeLines = nullptr;
CLand* g_Land = nullptr;
CMapView* g_MapView = nullptr;
CStationDevelopment* g_StationDevelopment = nullptr;
std::atomic<int32_t> g_bLoaderRunning{0};
// Stops the build on a platform where the loader's hand-over flag would need a hidden lock.
static_assert(std::atomic<int32_t>::is_always_lock_free);

int32_t g_bSceneSwitching = 0;
float g_AspectRatio = 4.0f / 3.0f;

// The table is built on the first call, so an owner may register during static initialisation
// whatever the order of the files. Every caller gets the same writable table, and a later
// assignment to an entry replaces the earlier one.
EngineHooks& GetEngineHooks()
{
    static EngineHooks hooks;
    return hooks;
}
