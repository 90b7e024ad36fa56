#include "app/world_refresh.h"

#include "app/game_main.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "core/options.h"
#include "graphics/d3d_device.h"
#include "graphics/time_of_day.h"
#include "mapview/map_view.h"
#include "platform/afxwin.h"
#include "saveload/save_file.h"
#include "sim/train_roster.h"
#include "sim/train_speed_table.h"
#include "ui/window_control.h"
#include "ui/window_tables.h"
#include "world/cell_queries.h"
#include "world/city_statistics.h"
#include "world/land.h"
#include "world/overview_map.h"
#include "world/structure_records.h"

namespace {

constexpr int kDefaultZoomStep = 28;
constexpr int kSlowClockOption = 19;

}  // namespace

void RefreshWorldAfterLoad()
{
    g_bModalWindowOpen = 0;
    for (int id : {90, 78})
        if (IsWindowOpen(id)) SetWindowOpen(id, 0, g_BenchResultPanel);
    if (g_MapView) g_MapView->UpdateVisibleArea();
    if (g_Land) UpdateLandRegion(0, 0, 256, g_Land, 256, OVERVIEW_GROUND | OVERVIEW_STRUCTURES | OVERVIEW_RAILWAYS);
    if (g_pTimeOfDayPalette) {
        const int32_t wanted = GetPaletteSetForMonth(g_Calendar.month);
        if (wanted != g_pTimeOfDayPalette->m_iCurrentSet) {
            g_pTimeOfDayPalette->RecolourAll(wanted);
            g_pTimeOfDayPalette->m_iCurrentSet = wanted;
        }
    }
    g_iZoomStep = kDefaultZoomStep;
    const float zoom = CGameMain::ClampZoom(ZoomLevelToScale(g_iZoomStep));
    if (g_pGameMain) g_pGameMain->SetZoom(zoom);
    const int rotation = GetLoadedViewRotation();
    if (g_MapView) {
        g_MapView->SetZoom(zoom);
        g_MapView->SetRotation(rotation);
    }
    if (g_pGameMain) g_pGameMain->m_iViewRotation = rotation;
    RunFullRollUp();
    UpdateAllLandValues();
    RestartStructureSearch();
    for (int id = 0; id < WINDOW_COUNT; ++id) FindWindowPartRange(id);
    SortTrainTypeRoster(0);
    ApplyTrainSpeedClasses(g_OptionBlock[kSlowClockOption].value);
}

void UpdateScreenLayout()
{
    CWnd* main = AfxGetMainWnd();
    if (!main) return;
    RECT rc{};
    main->GetClientRect(&rc);
    if (g_pD3DDevice && g_pD3DDevice->m_pDevice && rc.right > 0 && rc.bottom > 0) {
        D3DVIEWPORT9 viewport{0, 0, DWORD(rc.right), DWORD(rc.bottom), 0.0f, 1.0f};
        g_pD3DDevice->m_pDevice->SetViewport(&viewport);
    }
    g_bMeasurePaused = 0;
}

void ConnectWorldRefreshHooks()
{
    EngineHooks& hooks = GetEngineHooks();
    hooks.refreshWorldAfterLoad = RefreshWorldAfterLoad;
    hooks.updateScreenLayout = UpdateScreenLayout;
}
